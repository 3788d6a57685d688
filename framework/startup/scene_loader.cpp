#include "framework/startup/scene_loader.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/services/files.h"

namespace {
// Shared by every loader for the whole run; a new run (engine reset) starts with none.
struct LoadedScenes {
    std::vector<std::string> names;
};
std::vector<std::string>& Names() { return platform::ResettingState<LoadedScenes>().names; }
}  // namespace

void SceneLoader::Describe(platform::TypeBuilder<SceneLoader>& t) {
    t.Field("levelName", &SceneLoader::levelName)
        .Field("assetbundle", &SceneLoader::assetbundle)
        .Field("forceLoadIfAlreadyLoaded", &SceneLoader::forceLoadIfAlreadyLoaded)
        .Field("loadAdditively", &SceneLoader::loadAdditively)
        .Field("loadAsync", &SceneLoader::loadAsync)
        .Field("_isClearResourcesOnLoadComplete", &SceneLoader::_isClearResourcesOnLoadComplete)
        .Field("_dontDestroyOnLoad", &SceneLoader::_dontDestroyOnLoad);
}

const std::vector<std::string>& SceneLoader::_pLoadedSceneNames() { return Names(); }

std::string SceneLoader::_pLastLoadedSceneName() { return Names().empty() ? std::string() : Names().back(); }

bool SceneLoader::IsSceneLoaded(std::string_view sceneName) {
    const auto& names = Names();
    return std::find(names.begin(), names.end(), sceneName) != names.end();
}

bool SceneLoader::IsSceneLoadedLast(std::string_view sceneName) {
    return !Names().empty() && Names().back() == sceneName;
}

void SceneLoader::OnCreate() {
    if (_dontDestroyOnLoad) platform::DontDestroyOnLoad(&sceneObject());
}

void SceneLoader::OnStartInitialising() {
    _initialisationState = InitialisationState::INITIALISING;
    platform::Ref<SceneLoader> self(this);
    const bool started = AttemptLoadLevel([self](bool) {
        if (self) self->_initialisationState = InitialisationState::FINISHED;
    });
    if (!started) _initialisationState = InitialisationState::FINISHED;
}

bool SceneLoader::AttemptLoadLevel(LoadCompleteAction onLoadComplete) {
    DebugLog("Attempting to load level [" + levelName + "]");
    _delayFrames = DELAY_FRAMES;
    // A request that is overtaken is told so; the load already running goes on and
    // completes the newest request instead.
    CallPendingCompletion(false);
    _onLoadCompleteAction = std::move(onLoadComplete);

    if (IsSceneLoaded(levelName) && !forceLoadIfAlreadyLoaded) {
        DebugLog("Level loading not required.");
        CallPendingCompletion(true);
        return false;
    }
    if (assetbundle) return AttemptLoadFromBundle();

    if (!platform::SceneManager::CanLoad(levelName)) {
        platform::Log::Error(std::string(LOG_TAG) + "Cannot load level [" + levelName +
                             "]: it is not a scene of this project");
        CallPendingCompletion(false);
        return false;
    }
    DebugLog("Loading level.");
    if (loadAsync) StartRoutine(LoadLevelAsync());
    else LoadLevelNow();
    return true;
}

std::string SceneLoader::StreamingBundlePath(const std::string& sceneName) {
    return platform::Files::AssetsPath() + "/" + GetPlatformFolder() + "/" + sceneName + BUNDLE_EXTENSION;
}

std::string SceneLoader::PersistentBundlePath(const std::string& sceneName) {
    return platform::Files::PersistentDataPath() + "/" + GetPlatformFolder() + "/" + sceneName + BUNDLE_EXTENSION;
}

bool SceneLoader::AttemptLoadFromBundle() {
    // Scene bundles arrive with the content downloads; until then a request for one is
    // refused, and its caller hears so at once rather than waiting for ever.
    const std::string streamingPath = StreamingBundlePath(levelName);
    const std::string persistentPath = PersistentBundlePath(levelName);
    if (!platform::Files::Exists(streamingPath) && !platform::Files::Exists(persistentPath)) {
        platform::Log::Error(std::string(LOG_TAG) + "Unable to find scene bundle at path [" + streamingPath +
                             "]: could not load level bundle [" + levelName + "]");
    } else {
        platform::Log::Error(std::string(LOG_TAG) + "Could not load level bundle [" + levelName +
                             "]: scene bundles cannot be loaded by this build");
    }
    CallPendingCompletion(false);
    return false;
}

platform::Routine SceneLoader::LoadLevelAsync() {
    while (_delayFrames >= 1) {
        --_delayFrames;
        co_await platform::WaitForEndOfFrame{};
    }
    // A request made while this one runs may change the settings: this load keeps its own.
    const std::string sceneName = levelName;
    const bool additive = loadAdditively;
    DebugLog((additive ? "Loading scene additively: " : "Loading scene now: ") + sceneName);
    auto op = platform::SceneManager::LoadSceneAsync(
        sceneName, additive ? platform::LoadSceneMode::Additive : platform::LoadSceneMode::Single);
    levelLoader = op;
    // Named awaiters, never temporaries: GCC 12 destroys a temporary awaiter that holds a
    // shared pointer once too often across the suspension, which frees the operation while
    // the wait still reads it.
    const platform::WaitForOperation loading{op};
    co_await loading;

    const bool success = !op->failed();
    if (success && _isClearResourcesOnLoadComplete) {
        DebugLog("Unloading unused assets");
        const platform::WaitForOperation unloading{platform::Assets::UnloadUnusedAssets()};
        co_await unloading;
        co_await platform::WaitForSeconds{0.1};
    }
    if (levelLoader == op) levelLoader.reset();
    if (success) RecordLoadedScene(sceneName, additive);
    else platform::Log::Error(std::string(LOG_TAG) + "Loading level [" + sceneName + "] failed");
    FinishLoad(success);
}

void SceneLoader::LoadLevelNow() {
    const bool additive = loadAdditively;
    DebugLog((additive ? "Loading scene additively: " : "Loading scene now: ") + levelName);
    // The engine carries the load out at the next frame boundary, so that the caller (a
    // button, a transition's end) is never torn down inside its own call.
    platform::SceneManager::LoadScene(levelName,
                                      additive ? platform::LoadSceneMode::Additive : platform::LoadSceneMode::Single);
    if (_isClearResourcesOnLoadComplete) {
        DebugLog("Unloading unused assets");
        platform::Assets::UnloadUnusedAssets();
    }
    RecordLoadedScene(levelName, additive);
    FinishLoad(true);
}

void SceneLoader::FinishLoad(bool success) {
    if (success) {
        platform::Scene* active = platform::SceneManager::GetActiveScene();
        DebugLog("Scene loading complete. Current level name [" + (active ? active->name() : std::string()) + "]");
    }
    CallPendingCompletion(success);
}

void SceneLoader::CallPendingCompletion(bool success) {
    // Taken off first: the completion may well start the next load.
    LoadCompleteAction action = std::move(_onLoadCompleteAction);
    _onLoadCompleteAction = nullptr;
    if (action) action(success);
}

void SceneLoader::RecordLoadedScene(const std::string& sceneName, bool additive) {
    auto& names = Names();
    if (!additive) {
        names.assign(1, sceneName);
        return;
    }
    auto it = std::find(names.begin(), names.end(), sceneName);
    if (it == names.end()) {
        names.push_back(sceneName);
    } else if (it + 1 != names.end()) {
        names.erase(it);
        names.push_back(sceneName);
    }
}

void SceneLoader::DebugLog(const std::string&) {
    // Quiet on purpose: the loader runs at every replay, and its failures are logged as
    // errors where they happen.
}
