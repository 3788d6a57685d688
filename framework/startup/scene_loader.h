#pragma once
// Loads one named scene, replacing the loaded scenes or added to them, at once or over
// several frames, and tells its caller when the scene is in. Every scene loaded through
// any loader is recorded, so that a request for one already present can be skipped.
//
// Placed in a scene, with an InitialisationProxy pointing at it, it runs as a start-up job
// that loads its scene; DefaultSceneLoader keeps one that the rest of the app shares.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/startup/initialisation_proxy.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace platform {
class ContentBundle;
}

class SceneLoader : public platform::Component, public InitialisationProxy::ITarget {
public:
    static constexpr const char* LOG_TAG = "[SceneLoader] ";
    // The debug lines go nowhere unless this is switched on (and the log function says so).
    static inline bool DO_DEBUG = true;
    // End-of-frame waits before an asynchronous load starts, so that the frame that asked
    // for the load (a button, a transition's end) is finished and drawn first.
    static constexpr int DELAY_FRAMES = 2;
    // Where scene bundle files sit under the packaged and the persistent folders.
    static constexpr const char* PLATFORM_FOLDER = "Android";
    static constexpr const char* BUNDLE_EXTENSION = ".assetbundle";

    using LoadCompleteAction = std::function<void(bool success)>;

    // ---- settings (authored, or set by DefaultSceneLoader for each request)
    std::string levelName;
    bool assetbundle = false;
    bool forceLoadIfAlreadyLoaded = false;
    bool loadAdditively = false;
    bool loadAsync = true;

    // An asynchronous load is running.
    bool isLoading() const { return levelLoader && !levelLoader->isDone(); }
    float _pLoadingProgress() const { return levelLoader ? levelLoader->progress() : 0.0f; }

    // The scenes loaded through any loader, in load order (the last is the most recent).
    static const std::vector<std::string>& _pLoadedSceneNames();
    // The last loaded scene's name, or empty when none has been loaded through a loader.
    static std::string _pLastLoadedSceneName();
    static bool IsSceneLoaded(std::string_view sceneName);
    static bool IsSceneLoadedLast(std::string_view sceneName);

    // Starts a load with the current settings: true when one was started. False when the
    // scene is already loaded and not forced (onLoadComplete has then been called with true)
    // or when the load could not start (it has then been called with false). A completion
    // still pending from an earlier attempt is called with false first. A load from a scene
    // bundle that cannot be read (or holds no such scene) completes with false.
    bool AttemptLoadLevel(LoadCompleteAction onLoadComplete);

    static std::string GetPlatformFolder() { return PLATFORM_FOLDER; }
    // Where a scene bundle of `sceneName` would be: packaged with the app, or downloaded.
    // The packaged one is taken when both are there.
    static std::string StreamingBundlePath(const std::string& sceneName);
    static std::string PersistentBundlePath(const std::string& sceneName);

    // Loading feedback for subclasses; the loader shows none itself.
    virtual void UpdateLoadingFeedback() {}

    // ---- InitialisationProxy::ITarget
    InitialisationState _pInitialisationState() const override { return _initialisationState; }
    void _pInitialisationState(InitialisationState state) override { _initialisationState = state; }
    void OnStartInitialising() override;
    InitialisationState OnUpdateInitialising() override { return _initialisationState; }

    void OnCreate() override;

    static void Describe(platform::TypeBuilder<SceneLoader>& t);

private:
    friend class DefaultSceneLoader;

    bool AttemptLoadFromBundle();
    // Reads the scene's bundle file through a local-only download, then loads the scene
    // from the mounted bundle.
    platform::Routine LoadLevelFromBundle(std::string bundlePath);
    // Loads levelName as it is after the delay frames, or, with a bundle, the bundle's scene
    // `bundleScene`; the bundle is unloaded once the scene is in.
    platform::Routine LoadLevelAsync(std::shared_ptr<platform::ContentBundle> bundle = nullptr,
                                     std::string bundleScene = {});
    void LoadLevelNow();
    // Calls the pending completion with `success`.
    void FinishLoad(bool success);
    void CallPendingCompletion(bool success);
    static void RecordLoadedScene(const std::string& sceneName, bool additive);
    static void DebugLog(const std::string& message);

    bool _isClearResourcesOnLoadComplete = false;
    std::shared_ptr<platform::SceneLoadOperation> levelLoader;
    bool _dontDestroyOnLoad = true;
    int _delayFrames = DELAY_FRAMES;
    InitialisationState _initialisationState = InitialisationState::WAITING_TO_START;
    LoadCompleteAction _onLoadCompleteAction;
};
