#pragma once
// The component on each level root: which vehicle family is played there and its track.

#include "game/game_data.h"
#include "platform/path/track_path.h"
#include "platform/scene/component.h"

class Level : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[Level] ";

    GameData::EEvolutionType _pEvolutionType() const { return _evolutionType; }
    platform::TrackPath* _pTrackPath() const { return _trackPath.get(); }

    void OnEnable() override;

    static void Describe(platform::TypeBuilder<Level>& t);

    GameData::EEvolutionType _evolutionType = GameData::EEvolutionType::MAN;
    platform::Ref<platform::TrackPath> _trackPath;
};
