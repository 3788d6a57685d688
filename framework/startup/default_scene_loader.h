#pragma once
// The one way the app loads scenes: a shared SceneLoader on an object that survives scene
// loads, set up afresh for each request. It can keep the new scene's first screen from
// being shown (the caller shows its own) and can wait for the new scene's start-up jobs
// before it reports the load complete.

#include <functional>
#include <string>

#include "framework/startup/scene_loader.h"

class DefaultSceneLoader {
public:
    static constexpr const char* LOG_TAG = "[DefaultSceneLoader] ";
    static constexpr const char* EMPTY_SCENE = "Empty";
    static constexpr const char* OBJECT_NAME = "DefaultSceneLoader";

    using CompleteAction = std::function<void(bool success)>;

    // False when the scene name is empty (onComplete is not called) or when no load was
    // started (the scene is present and this is no reload, or it cannot be loaded:
    // onComplete has then been called with the outcome).
    static bool LoadLevel(const std::string& sceneName, bool isAsync, bool isAdditive, bool isReload,
                          CompleteAction onComplete = {}, bool isWaitForSceneInit = false,
                          bool isIgnoreScreenFlowInit = false);
    // Replaces the loaded scenes with the scene "Empty".
    static void ClearScene(bool isAsync, CompleteAction onComplete = {});
    // Loads the last loaded scene again, over several frames.
    static void ReloadLevel(CompleteAction onComplete = {}, bool isWaitForSceneInit = false,
                            bool isIgnoreScreenFlowInit = false);

    static void CheckCreateInstance();
    // The shared loader, or null before the first request.
    static SceneLoader* _pInstance();
};
