#include "framework/startup/load_scene_when_initialised.h"

#include "framework/startup/initialisation_facade.h"
#include "platform/core/log.h"
#include "platform/scene/scene.h"

EVOLVE_REGISTER_COMPONENT(LoadSceneWhenInitialised);

void LoadSceneWhenInitialised::OnStart() {
    InitialisationFacade* facade = InitialisationFacade::_pInstance();
    // The facade starts its jobs in its own first frame, so they are queued (and unfinished)
    // by now; with none there is nothing to wait for.
    if (!facade || facade->_pHasFinished()) {
        Load();
        return;
    }
    platform::Ref<LoadSceneWhenInitialised> self(this);
    facade->_pOnFinished().Add([self] {
        if (self) self->Load();
    });
}

void LoadSceneWhenInitialised::Load() {
    if (_loaded) return;
    _loaded = true;
    if (_sceneName.empty()) {
        platform::Log::Error(std::string(LOG_TAG) + "No scene to load has been set");
        return;
    }
    platform::Log::Info(std::string(LOG_TAG) + "Start-up finished: loading " + _sceneName);
    if (!platform::SceneManager::LoadScene(_sceneName))
        platform::Log::Error(std::string(LOG_TAG) + "Cannot load scene '" + _sceneName + "'");
}
