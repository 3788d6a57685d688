#pragma once
// A real sound facade for tests that are about something else: made at once (no mixer, no
// clips) with one effect group per id, and a record of every group whose sound started, in
// order. The record comes from a spawn behaviour registered under the default name, so the
// plays it sees are the ones the facade really made.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/audio/sound_facade.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene_object.h"

namespace testsupport {

class SoundFacadeRecorder {
public:
    ~SoundFacadeRecorder() { SoundSpawnBehaviourBase::Register(); }

    // Makes the facade (it survives scene loads) with the game's ids unless told others.
    SoundFacade* Install(std::vector<std::string> ids = {"POWER_UP", "LAUNCH", "EXPLODE", "CROWD_CHEER", "WALL_BREAK",
                                                         "REMOVE_POINT", "IMPACT", "EVOLVE"}) {
        platform::SceneObject* object = platform::SceneObject::Create("SoundFacade");
        auto* facade = object->AddComponent<SoundFacade>();
        platform::Json groups = platform::Json::array();
        for (const std::string& id : ids) groups.push_back({{"soundGroupName", id}});
        std::string error;
        if (!platform::SetField(*facade, "_soundEffectGroups", groups, error)) ADD_FAILURE() << error;
        facade->startInitialising();
        SoundSpawnBehaviourBase::Add(std::make_shared<Recorder>(&played));
        return facade;
    }

    int Count(std::string_view id) const {
        return static_cast<int>(std::count(played.begin(), played.end(), std::string(id)));
    }

    std::vector<std::string> played;

private:
    class Recorder : public SoundSpawnBehaviourBase {
    public:
        explicit Recorder(std::vector<std::string>* into) : _into(into) {}
        void OnSoundPlay(platform::AudioSource& source) override {
            auto* element = source.GetComponent<SoundFacadePooledElement>();
            if (element && element->_pSoundEffectInfo()) _into->push_back(element->_pSoundEffectInfo()->soundGroupName);
        }

    private:
        std::vector<std::string>* _into;
    };
};

}  // namespace testsupport
