#pragma once
// Scenes: sets of root objects loaded from scene files, replacing the loaded scenes or
// added to them. Requests made during a frame take effect at the next frame boundary.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/time/routine.h"

namespace platform {

class SceneObject;

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    const std::string& name() const { return _name; }
    int handle() const { return _handle; }
    bool isLoaded() const { return _loaded; }
    // The set of objects that survive replacing loads.
    bool isPersistent() const { return _persistent; }
    const std::vector<SceneObject*>& rootObjects() const { return _roots; }
    int rootCount() const { return static_cast<int>(_roots.size()); }

private:
    friend class SceneManager;
    friend class SceneSystem;
    friend struct SceneInternals;
    friend class SceneObject;
    friend class Transform;

    std::string _name;
    int _handle = 0;
    bool _loaded = true;
    bool _persistent = false;
    std::vector<SceneObject*> _roots;  // in order; each root owns its subtree
};

// A scene load over several frames: progress climbs while the file is read and built,
// and the operation is done once the scene's objects have run their creation steps.
class SceneLoadOperation : public AsyncOperation {
public:
    const std::string& sceneName() const { return _sceneName; }
    bool failed() const { return _failed; }
    Scene* scene() const { return _scene; }

private:
    friend class SceneManager;
    std::string _sceneName;
    LoadSceneMode _mode = LoadSceneMode::Single;
    bool _failed = false;
    Scene* _scene = nullptr;
    int _stage = 0;
    std::shared_ptr<void> _parsed;
};

class SceneManager {
public:
    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(const std::string& name);
    // The scene that holds objects marked to survive loads.
    static Scene* PersistentScene();

    // An empty loaded scene (the runner and tests start from one).
    static Scene* CreateScene(const std::string& name);

    // Whether a scene of that name can be loaded (a file under assets/scenes/ or a
    // registered source).
    static bool CanLoad(const std::string& name);
    // Requests a load that takes effect at the next frame boundary. Returns false, with
    // an error logged, when there is no such scene.
    static bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // A load spread over the next frames; wait for it with `co_await op`.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name,
                                                              LoadSceneMode mode = LoadSceneMode::Single);
    // Loads now (before the first frame, and in tools and tests). Null on failure.
    // Loads of either kind keep the parsed text of the last two scene files they read, so
    // loading the same scene again reads nothing unless its file changed (size or time).
    static Scene* LoadSceneImmediate(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Unloads an additive scene at once, destroying its objects.
    static bool UnloadScene(Scene* scene);

    // Scenes listed by the project ("scenes" in project.json), in build order.
    static int sceneCountInBuildSettings();
    static std::string GetScenePathByBuildIndex(int index);

    // Extra places scenes come from (content bundles): name -> scene file path.
    static void RegisterSceneFile(const std::string& name, const std::string& path);
    static void UnregisterSceneFile(const std::string& name);

    static Event<Scene*, Scene*>& activeSceneChanged();
    static Event<Scene*, LoadSceneMode>& sceneLoaded();

    // Frame loop only: carries out the requests made during the last frame.
    static void ProcessPendingLoads();
    static bool HasPendingLoads();
    // Destroys every scene and object (shutdown, and between tests), and forgets the
    // parsed scene files.
    static void UnloadAll();
};

}  // namespace platform
