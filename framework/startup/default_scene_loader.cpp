/*
 * Fills the fields of one shared SceneLoader for each request and wraps the caller's completion in
 * two layers. The inner layer lifts the first-screen block and reports to the caller; the outer
 * one runs when the load ends and may hold the report back until the InitialisationFacade has
 * finished. ClearScene and ReloadLevel are LoadLevel with some arguments fixed.
 */
#include "framework/startup/default_scene_loader.h"

#include "framework/screens/screen_flow_init.h"
#include "framework/startup/initialisation_facade.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace {
struct Shared {
    platform::Ref<SceneLoader> instance;
};
platform::Ref<SceneLoader>& Instance() { return platform::ResettingState<Shared>().instance; }
}  // namespace

SceneLoader* DefaultSceneLoader::_pInstance() { return Instance().get(); }

void DefaultSceneLoader::CheckCreateInstance() {
    if (Instance()) return;
    platform::SceneObject* holder = platform::SceneObject::Create(OBJECT_NAME);
    // A load that replaces the scenes would otherwise destroy the loader in the middle of its own
    // work.
    platform::DontDestroyOnLoad(holder);
    Instance() = holder->AddComponent<SceneLoader>();
}

bool DefaultSceneLoader::LoadLevel(const std::string& sceneName, bool isAsync, bool isAdditive, bool isReload,
                                   CompleteAction onComplete, bool isWaitForSceneInit, bool isIgnoreScreenFlowInit) {
    if (sceneName.empty()) {
        platform::Log::Error(std::string(LOG_TAG) + "LoadLevel: no scene name given");
        return false;
    }
    CheckCreateInstance();
    SceneLoader* loader = Instance().get();
    // The loader is shared between requests, so an option left out here would carry over from the
    // previous one.
    loader->levelName = sceneName;
    loader->assetbundle = false;
    loader->forceLoadIfAlreadyLoaded = isReload;
    loader->loadAdditively = isAdditive;
    loader->loadAsync = isAsync;

    // The new scene's first-screen jobs stay quiet until the load is reported: the caller
    // decides what is on screen meanwhile.
    if (isIgnoreScreenFlowInit) ScreenFlowInit::DisableAll(loader);
    platform::Ref<SceneLoader> requester(loader);
    auto complete = [onComplete = std::move(onComplete), isIgnoreScreenFlowInit, requester](bool success) {
        // A loader that is gone has taken its request with it.
        if (isIgnoreScreenFlowInit && requester) ScreenFlowInit::ReenableAll(requester.get());
        if (onComplete) onComplete(success);
    };
    return loader->AttemptLoadLevel([complete = std::move(complete), isWaitForSceneInit](bool success) {
        InitialisationFacade* facade = InitialisationFacade::_pExists() ? InitialisationFacade::_pInstance() : nullptr;
        if (!isWaitForSceneInit || !success || !facade || facade->_pHasFinished()) {
            complete(success);
            return;
        }
        // The facade drops its listener list after raising it, so this runs once and needs no
        // removal.
        facade->_pOnFinished().Add([complete] { complete(true); });
    });
}

void DefaultSceneLoader::ClearScene(bool isAsync, CompleteAction onComplete) {
    LoadLevel(EMPTY_SCENE, isAsync, false, false, std::move(onComplete), false, false);
}

void DefaultSceneLoader::ReloadLevel(CompleteAction onComplete, bool isWaitForSceneInit, bool isIgnoreScreenFlowInit) {
    // With an empty last scene name LoadLevel logs an error and onComplete is not called.
    LoadLevel(SceneLoader::_pLastLoadedSceneName(), true, false, true, std::move(onComplete), isWaitForSceneInit,
              isIgnoreScreenFlowInit);
}
