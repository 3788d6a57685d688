#include "framework/startup/scene_loader.h"

#include <algorithm>

#include "framework/net/download_request.h"
#include "framework/net/global_download_queue.h"
#include "framework/util/file_helper.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/services/content_bundle.h"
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
    const std::string streamingPath = StreamingBundlePath(levelName);
    const std::string persistentPath = PersistentBundlePath(levelName);
    const bool inStreaming = platform::Files::Exists(streamingPath);
    if (!inStreaming && !platform::Files::Exists(persistentPath)) {
        // Told at once: a caller left waiting would never hear of it.
        platform::Log::Error(std::string(LOG_TAG) + "Unable to find scene bundle at path [" + streamingPath + "] or [" +
                             persistentPath + "]: could not load level bundle [" + levelName + "]");
        CallPendingCompletion(false);
        return false;
    }
    DebugLog("Loading scene from file.");
    StartRoutine(LoadLevelFromBundle(inStreaming ? streamingPath : persistentPath));
    return true;
}

platform::Routine SceneLoader::LoadLevelFromBundle(std::string bundlePath) {
    const std::string sceneName = levelName;
    const std::string url = FileHelper::AddLocalFileUrlScheme(bundlePath);
    DebugLog("Retrieving [" + url + "]");
    // A request makes its local file names from its URL with every separator replaced, so
    // no URL names "<Scene>.assetbundle" itself: the request is named after the bundle's
    // place under the platform folder and pointed at the file.
    auto request =
        std::make_shared<DownloadRequest_LocalOnly>(GetPlatformFolder() + "/" + sceneName + BUNDLE_EXTENSION);
    request->localFilePath = bundlePath;
    request->streamingFilePath = bundlePath;
    // A bundle on the device has no stored response headers to read, and reading the same
    // file again gives the same bytes.
    request->doLocalHeaderInfo = false;
    request->maxAttempts = 0;
    request->SetAssetType(EDownloadAssetType::ASSET_BUNDLE);
    auto ended = std::make_shared<bool>(false);
    request->onSuccessCallBack.Add([ended](DownloadRequest&) { *ended = true; });
    request->onFailCallback.Add([ended](DownloadRequest&) { *ended = true; });

    auto fail = [&](const std::string& why) {
        platform::Log::Error(std::string(LOG_TAG) + "Unable to download: " + url + ": " + why +
                             ": could not load level bundle [" + sceneName + "]");
        CallPendingCompletion(false);
    };
    if (GlobalDownloadQueue::Download(request) < 0) {
        fail("there is no download queue");
        co_return;
    }
    // A named awaiter, as below: GCC 12 destroys a temporary one once too often.
    platform::WaitUntil untilEnded{[ended] { return *ended; }};
    co_await untilEnded;

    std::shared_ptr<platform::ContentBundle> bundle = request->_pAssetBundle();
    if (request->_pCurrentStatus() != DownloadStatus::SUCCEEDED || !bundle) {
        const std::string error = request->_pErrorString();
        fail(error.empty() ? "the file could not be read" : error);
        co_return;
    }
    const std::vector<std::string> scenes = bundle->GetAllScenePaths();
    if (std::find(scenes.begin(), scenes.end(), sceneName) == scenes.end()) {
        bundle->Unload();
        fail("the bundle holds no scene [" + sceneName + "]");
        co_return;
    }
    co_await LoadLevelAsync(std::move(bundle), sceneName);
}

platform::Routine SceneLoader::LoadLevelAsync(std::shared_ptr<platform::ContentBundle> bundle,
                                              std::string bundleScene) {
    while (_delayFrames >= 1) {
        --_delayFrames;
        co_await platform::WaitForEndOfFrame{};
    }
    // A request made while this one runs may change the settings: this load keeps its own.
    const std::string sceneName = bundle ? bundleScene : levelName;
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
    if (bundle) {
        co_await platform::WaitForEndOfFrame{};
        // What the scene loaded from the bundle stays; the bundle's files go.
        bundle->Unload();
    }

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
