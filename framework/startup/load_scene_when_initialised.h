#pragma once
// Loads a scene (replacing the loaded ones) once every start-up job of the InitialisationFacade
// has finished: how the main scene hands over to the game after its services are ready.
// Put it in the main scene; it loads its scene once per run.

#include <string>

#include "platform/scene/scene_object.h"

class LoadSceneWhenInitialised : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[LoadSceneWhenInitialised] ";

    void OnStart() override;

    static void Describe(platform::TypeBuilder<LoadSceneWhenInitialised>& t) {
        t.Field("_sceneName", &LoadSceneWhenInitialised::_sceneName);
    }

private:
    void Load();

    std::string _sceneName;
    bool _loaded = false;
};
