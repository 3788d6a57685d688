/*
 * Turns scene names into live scenes and keeps the list of loaded ones. A load passes through
 * Parse (file to JSON, possibly from the cache), Build (JSON to detached objects) and Install
 * (objects into a new scene, after a Single load has cleared the old ones), with a ParsedScene
 * carrying the result between them. LoadSceneImmediate runs all three at once, while LoadScene and
 * LoadSceneAsync queue a request that ProcessPendingLoads works off. The shared state sits in one
 * SceneState behind S(), which takes no lock, so calls have to come from one thread.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/scene/object_builder.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_system.h"

namespace platform {

namespace fs = std::filesystem;

struct SceneInternals {
    static std::unique_ptr<Scene> Make(const std::string& name, int handle, bool persistent) {
        auto scene = std::make_unique<Scene>();
        scene->_name = name;
        scene->_handle = handle;
        scene->_persistent = persistent;
        return scene;
    }
};

namespace {

struct Request {
    std::string name;
    LoadSceneMode mode;
    std::shared_ptr<SceneLoadOperation> op;  // null for loads at once
};

// Owns the detached roots between Build and Install. Install empties `roots` when the scene takes
// them over; a load dropped before that has its objects deleted by the destructor.
struct ParsedScene {
    std::shared_ptr<const Json> document;
    std::string file;
    std::vector<SceneObject*> roots;
    bool built = false;
    ~ParsedScene() {
        for (SceneObject* r : roots) detail::DeleteDetached(r);
    }
};

// A scene file's parsed text, kept for the next load of the same file: a replay reloads the
// same scene again and again, and reading the text again is a third of the reload. The
// file's size and time of writing tell whether it changed since.
struct CachedDocument {
    std::string path;
    std::uintmax_t size = 0;
    fs::file_time_type written;
    std::shared_ptr<const Json> document;
};
// The game's own scene and the one before it (the main scene, or a scene of tests).
constexpr std::size_t kCachedDocuments = 2;

struct SceneState {
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded, in load order
    // Kept out of `scenes`, so counts, lookups, Single loads and UnloadScene pass it over.
    std::unique_ptr<Scene> persistent;
    Scene* active = nullptr;
    int nextHandle = 1;
    std::vector<Request> requests;
    std::map<std::string, std::string> extraFiles;
    std::vector<CachedDocument> documents;  // most recently used last
    Event<Scene*, Scene*> activeChanged;
    Event<Scene*, LoadSceneMode> loaded;
};

// Constructed on the first call, so static initialisers elsewhere can already use it.
SceneState& S() {
    static SceneState s;
    return s;
}

// Registered files win over assets and skip the name check, so a registered name may contain a
// slash. Otherwise "level1" gives the full path of "scenes/level1.json", and a name that is empty
// or holds '/' or ".." gives an empty path, which callers treat as no such scene.
std::string SceneFile(const std::string& name) {
    if (auto it = S().extraFiles.find(name); it != S().extraFiles.end()) return it->second;
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
    return Assets::FullPath("scenes/" + name + ".json");
}

Scene* NewScene(const std::string& name) {
    auto& s = S();
    s.scenes.push_back(SceneInternals::Make(name, s.nextHandle++, false));
    return s.scenes.back().get();
}

void SetActive(Scene* scene) {
    auto& s = S();
    if (s.active == scene) return;
    Scene* previous = s.active;
    s.active = scene;
    s.activeChanged.Raise(previous, scene);
}

void DestroyRoots(Scene* scene) {
    // Copy: destroying a root edits the list.
    const std::vector<SceneObject*> roots = scene->rootObjects();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) SceneSystem::DestroySceneObjectNow(*it);
}

// Reads and parses the scene file; false with an error logged when it cannot be used.
bool Parse(const std::string& name, ParsedScene& out) {
    const std::string path = SceneFile(name);
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        Log::Error("[SceneManager] Scene '" + name + "' couldn't be loaded: no scene file " +
                   (path.empty() ? name : path));
        return false;
    }
    out.file = "scenes/" + name + ".json";
    // Size and time are taken before the text is read. If the file is rewritten in between, the
    // cache holds the older stamp and the next load reads the file again.
    const std::uintmax_t size = fs::file_size(path, ec);
    const fs::file_time_type written = ec ? fs::file_time_type() : fs::last_write_time(path, ec);
    const bool known = !ec;
    auto& cache = S().documents;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->path != path) continue;
        if (known && it->size == size && it->written == written) {
            // With entries [A, B], a hit on A leaves [B, A], so B is the next one dropped.
            out.document = it->document;
            // Most recently used last.
            std::rotate(it, it + 1, cache.end());
            return true;
        }
        // The outdated entry goes before the new one is added, which keeps each path in the cache
        // at most once.
        cache.erase(it);
        break;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // tellg gives -1 when the file could not be opened. The size then becomes 0, and parsing the
    // empty text fails below with a logged error.
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    try {
        out.document = std::make_shared<const Json>(Json::parse(text.data(), text.data() + text.size()));
    } catch (const Json::exception& e) {
        Log::Error("[SceneManager] " + path + ": not valid JSON: " + e.what());
        return false;
    }
    if (known) {
        if (cache.size() >= kCachedDocuments) cache.erase(cache.begin());
        // The document is shared, so dropping the entry later does not pull it from under an async
        // load that has yet to build from it.
        cache.push_back(CachedDocument{path, size, written, out.document});
    }
    return true;
}

bool Build(ParsedScene& parsed) {
    try {
        ObjectBuilder builder(parsed.file, false);
        parsed.roots = builder.BuildScene(*parsed.document);
        parsed.built = true;
        return true;
    } catch (const DataError& e) {
        Log::Error(std::string("[SceneManager] ") + e.what());
        return false;
    }
}

// Runs only after Parse and Build have succeeded, because a Single load destroys the current
// scenes here and cannot bring them back.
Scene* Install(const std::string& name, LoadSceneMode mode, ParsedScene& parsed) {
    auto& s = S();
    if (mode == LoadSceneMode::Single) {
        // Everything that does not survive loads goes first, with its destruction steps.
        std::vector<Scene*> old;
        for (auto& sc : s.scenes) old.push_back(sc.get());
        // The Scene objects stay in the list while their roots are destroyed, so destruction steps
        // can still reach them; they are freed only afterwards.
        for (Scene* sc : old) DestroyRoots(sc);
        s.scenes.clear();
        // Cleared directly, so the SetActive call below reports null as the previous scene rather
        // than a freed one.
        s.active = nullptr;
    }
    Scene* scene = NewScene(name);
    // Ownership leaves `parsed` before any creation step runs; otherwise its destructor would
    // delete objects that now belong to the scene.
    std::vector<SceneObject*> roots = std::move(parsed.roots);
    parsed.roots.clear();
    for (SceneObject* r : roots) SceneSystem::AttachAsRoot(r, scene);
    if (mode == LoadSceneMode::Single || !s.active) SetActive(scene);
    // All objects exist before any creation step runs.
    SceneSystem::RefreshActivation(roots.data(), roots.size());
    s.loaded.Raise(scene, mode);
    return scene;
}

}  // namespace

namespace detail {
// Active can be null at the start or after the last scene was unloaded. The oldest loaded scene is
// then chosen, or an empty "Untitled" one is made.
Scene* EnsureActiveScene() {
    auto& s = S();
    if (!s.active) {
        Scene* scene = s.scenes.empty() ? NewScene("Untitled") : s.scenes.front().get();
        SetActive(scene);
    }
    return s.active;
}
}  // namespace detail

Scene* SceneManager::GetActiveScene() { return detail::EnsureActiveScene(); }

// The pointer is only compared with the list, so null and the persistent scene give false and
// change nothing.
bool SceneManager::SetActiveScene(Scene* scene) {
    auto& s = S();
    for (auto& sc : s.scenes)
        if (sc.get() == scene) {
            SetActive(scene);
            return true;
        }
    return false;
}

int SceneManager::sceneCount() { return static_cast<int>(S().scenes.size()); }

Scene* SceneManager::GetSceneAt(int index) {
    auto& s = S();
    if (index < 0 || index >= static_cast<int>(s.scenes.size())) return nullptr;
    return s.scenes[static_cast<std::size_t>(index)].get();
}

// Names need not be unique, since the same scene can be added twice; the one loaded first is
// returned.
Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& sc : S().scenes)
        if (sc->name() == name) return sc.get();
    return nullptr;
}

Scene* SceneManager::PersistentScene() {
    auto& s = S();
    if (!s.persistent) {
        s.persistent = SceneInternals::Make("DontDestroyOnLoad", -1, true);
    }
    return s.persistent.get();
}

Scene* SceneManager::CreateScene(const std::string& name) {
    Scene* scene = NewScene(name);
    if (!S().active) SetActive(scene);
    return scene;
}

bool SceneManager::CanLoad(const std::string& name) {
    const std::string path = SceneFile(name);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// True means queued, not loaded. Only the file's existence is checked here, so bad JSON or bad
// object data shows up as a logged error when the request is carried out.
bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    if (!CanLoad(name)) {
        Log::Error("[SceneManager] Scene '" + name + "' couldn't be loaded: it is not a scene of this project");
        return false;
    }
    S().requests.push_back({name, mode, nullptr});
    return true;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->_sceneName = name;
    op->_mode = mode;
    // The caller gets an operation even for an unknown scene, already failed and completed, so
    // there is no null to test for.
    if (!CanLoad(name)) {
        Log::Error("[SceneManager] Scene '" + name + "' couldn't be loaded: it is not a scene of this project");
        op->_failed = true;
        op->Complete();
        return op;
    }
    S().requests.push_back({name, mode, op});
    return op;
}

Scene* SceneManager::LoadSceneImmediate(const std::string& name, LoadSceneMode mode) {
    ParsedScene parsed;
    if (!Parse(name, parsed) || !Build(parsed)) return nullptr;
    return Install(name, mode, parsed);
}

bool SceneManager::UnloadScene(Scene* scene) {
    auto& s = S();
    auto it = std::find_if(s.scenes.begin(), s.scenes.end(), [&](auto& p) { return p.get() == scene; });
    if (it == s.scenes.end()) return false;
    DestroyRoots(scene);
    // Searched again because destruction steps may have added or removed scenes, which would leave
    // `it` invalid.
    s.scenes.erase(std::find_if(s.scenes.begin(), s.scenes.end(), [&](auto& p) { return p.get() == scene; }));
    if (s.active == scene) SetActive(s.scenes.empty() ? nullptr : s.scenes.front().get());
    return true;
}

void SceneManager::ProcessPendingLoads() {
    auto& s = S();
    if (s.requests.empty()) return;
    // The queue is emptied first, so whatever is pushed during the loop waits for the next call.
    // An async load therefore takes three calls: progress 0.3 after the first, 0.9 after the
    // second, installed in the third. A plain LoadScene queued right behind it is installed during
    // the first call, ahead of it.
    std::vector<Request> requests = std::move(s.requests);
    s.requests.clear();
    for (Request& r : requests) {
        if (!r.op) {
            LoadSceneImmediate(r.name, r.mode);
            continue;
        }
        // A load spread over frames: read, then build, then install.
        SceneLoadOperation& op = *r.op;
        if (op._stage == 0) {
            auto parsed = std::make_shared<ParsedScene>();
            if (!Parse(r.name, *parsed)) {
                op._failed = true;
                op.Complete();
                continue;
            }
            op._parsed = parsed;
            op._stage = 1;
            op.SetProgress(0.3f);
            s.requests.push_back(r);
        } else if (op._stage == 1) {
            auto parsed = std::static_pointer_cast<ParsedScene>(op._parsed);
            if (!Build(*parsed)) {
                op._failed = true;
                // Releases the document now instead of when the caller lets go of the operation.
                op._parsed.reset();
                op.Complete();
                continue;
            }
            op._stage = 2;
            op.SetProgress(0.9f);
            s.requests.push_back(r);
        } else {
            auto parsed = std::static_pointer_cast<ParsedScene>(op._parsed);
            op._scene = Install(r.name, r.mode, *parsed);
            op._parsed.reset();
            op.Complete();
        }
    }
}

bool SceneManager::HasPendingLoads() { return !S().requests.empty(); }

int SceneManager::sceneCountInBuildSettings() {
    std::ifstream in(Assets::FullPath("project.json"));
    if (!in) return 0;
    // With exceptions turned off, bad JSON comes back as a discarded value and counts as no
    // scenes.
    Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("scenes") || !doc["scenes"].is_array()) return 0;
    return static_cast<int>(doc["scenes"].size());
}

std::string SceneManager::GetScenePathByBuildIndex(int index) {
    std::ifstream in(Assets::FullPath("project.json"));
    if (!in) return {};
    Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("scenes") || !doc["scenes"].is_array()) return {};
    if (index < 0 || index >= static_cast<int>(doc["scenes"].size())) return {};
    const Json& e = doc["scenes"][static_cast<std::size_t>(index)];
    // For "scenes": ["menu", "level1"], index 1 gives "scenes/level1.json". An entry that is not a
    // string still counts in sceneCountInBuildSettings but has an empty path here.
    return e.is_string() ? "scenes/" + e.get<std::string>() + ".json" : std::string();
}

void SceneManager::RegisterSceneFile(const std::string& name, const std::string& path) { S().extraFiles[name] = path; }
void SceneManager::UnregisterSceneFile(const std::string& name) { S().extraFiles.erase(name); }

Event<Scene*, Scene*>& SceneManager::activeSceneChanged() { return S().activeChanged; }
Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() { return S().loaded; }

// Registered scene files, event subscribers and the handle counter are kept. The persistent scene
// loses its objects, but the Scene itself stays, so pointers to it remain valid.
void SceneManager::UnloadAll() {
    auto& s = S();
    s.requests.clear();
    std::vector<Scene*> all;
    for (auto& sc : s.scenes) all.push_back(sc.get());
    for (Scene* sc : all) DestroyRoots(sc);
    if (s.persistent) DestroyRoots(s.persistent.get());
    // Destructions still queued are carried out while the Scene objects exist; the list is cleared
    // only after that.
    SceneSystem::ProcessDestroys();
    s.scenes.clear();
    s.active = nullptr;
    s.documents.clear();
}

}  // namespace platform
