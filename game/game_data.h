#pragma once
// The game's tuning as a data asset: evolve thresholds, ramp power, the gauge, and the three
// vehicle templates of each evolution type.
//
// As data (assets/data/GameData.json):
//   {"type": "GameData", "_baseRampPower": 60, "_tapMultiplier": 0.1, "_numTapsForGaugeMax": 20,
//    "_evolvePoints": [0, 10, 25],
//    "_evolutionGroups": [{"_type": "MAN", "_vehicles": [{"asset": "templates/vehicles/MAN_0.json"}, ...]}]}

#include <cstdint>
#include <vector>

#include "platform/data/assets.h"
#include "platform/data/fields.h"
#include "platform/scene/scene_object.h"

class GameData : public platform::DataAsset {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[GameData] ";
    static constexpr int MAX_EVOLVE_INDEX = 2;

#define EVOLVE_GAME_DATA_EVOLUTION_TYPE_MEMBERS(X) \
    X(MAN, 0)                                      \
    X(UTE, 1)                                      \
    X(TRUCK, 2)                                    \
    X(CAR, 3)                                      \
    X(FORKLIFT, 4)                                 \
    X(COP_CAR, 5)                                  \
    X(DIRT_BIKE, 6)                                \
    X(PLANE, 7)
    EVOLVE_MEMBER_ENUM(EEvolutionType, std::int32_t, EVOLVE_GAME_DATA_EVOLUTION_TYPE_MEMBERS)

    // The vehicles of one evolution type; slot i is the vehicle of vehicle index i.
    struct EvolutionGroup {
        EEvolutionType _type = EEvolutionType::MAN;
        std::vector<platform::Ref<platform::SceneObject>> _vehicles =
            std::vector<platform::Ref<platform::SceneObject>>(3);

        EEvolutionType _pType() const { return _type; }
        const std::vector<platform::Ref<platform::SceneObject>>& _pVehicles() const { return _vehicles; }

        static void Describe(platform::TypeBuilder<EvolutionGroup>& t);
    };

    const std::vector<std::int32_t>& _pEvolvePoints() const { return _evolvePoints; }
    float _pBaseRampPower() const { return _baseRampPower; }
    std::int32_t _pNumTapsForGaugeMax() const { return _numTapsForGaugeMax; }
    float _pTapMultiplier() const { return _tapMultiplier; }
    const std::vector<EvolutionGroup>& _pEvolutionGroups() const { return _evolutionGroups; }

    // The template of vehicle `index` (clamped to 0..MAX_EVOLVE_INDEX) of the first group of
    // `type`; null when no group has that type.
    platform::SceneObject* GetVehicle(EEvolutionType type, int index) const;

    static void Describe(platform::TypeBuilder<GameData>& t);

    float _baseRampPower = 0;
    float _tapMultiplier = 0;
    std::int32_t _numTapsForGaugeMax = 0;
    std::vector<std::int32_t> _evolvePoints;
    std::vector<EvolutionGroup> _evolutionGroups;
};
