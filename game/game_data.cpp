/*
 * Looks up vehicle templates by evolution type and index, and binds the tuning fields to their
 * names in the data.
 */
#include "game/game_data.h"

#include <algorithm>

void GameData::EvolutionGroup::Describe(platform::TypeBuilder<EvolutionGroup>& t) {
    t.Field("_type", &EvolutionGroup::_type).Field("_vehicles", &EvolutionGroup::_vehicles);
}

platform::SceneObject* GameData::GetVehicle(EEvolutionType type, int index) const {
    // An index outside the range takes the nearest end: -1 becomes 0 and 7 becomes 2.
    index = std::clamp(index, 0, MAX_EVOLVE_INDEX);
    // The first group of the type decides, even when its slot is missing; a later duplicate is not
    // tried.
    for (const EvolutionGroup& group : _evolutionGroups) {
        if (group._type != type) continue;
        // A group authored with fewer slots than vehicle indices has no vehicle there.
        if (index >= static_cast<int>(group._vehicles.size())) return nullptr;
        // Null too when the slot exists but was left empty.
        return group._vehicles[static_cast<std::size_t>(index)].get();
    }
    return nullptr;
}

void GameData::Describe(platform::TypeBuilder<GameData>& t) {
    t.Field("_baseRampPower", &GameData::_baseRampPower)
        .Field("_tapMultiplier", &GameData::_tapMultiplier)
        .Field("_numTapsForGaugeMax", &GameData::_numTapsForGaugeMax)
        .Field("_evolvePoints", &GameData::_evolvePoints)
        .Field("_evolutionGroups", &GameData::_evolutionGroups);
}
