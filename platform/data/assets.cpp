#include "platform/data/assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "platform/core/log.h"

namespace platform {

namespace fs = std::filesystem;

std::string DataAsset::TypeName() const { return SimpleName(Object::TypeName()); }

namespace {

struct Entry {
    Object* object = nullptr;
    bool tree = false;  // a template: the root owns its descendants
};

struct AssetState {
    std::string root;
    std::map<std::string, Entry> cache;
    std::map<std::string, Assets::Loader> loaders;
    std::set<std::string> loading;  // guards against files that refer to themselves
    Assets::JsonLoader json = nullptr;
    Assets::TreeHandling tree;
    std::vector<std::string> searchFolders;  // in the order added; the last is looked at first
};

AssetState& A() {
    static AssetState a;
    return a;
}

// Beside the executable, as installed; a program that keeps its assets elsewhere says so
// (SetRoot). A missing folder shows in the first load's error, which names the path.
// Texts the program carries: never unloaded with the files' cache.
std::map<std::string, std::unique_ptr<TextAsset>>& BuiltInTexts() {
    static std::map<std::string, std::unique_ptr<TextAsset>> texts;
    return texts;
}

std::string DefaultRoot() {
#ifdef __EMSCRIPTEN__
    // The page preloads the assets into the in-memory file system at this folder.
    return "/assets";
#else
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ((ec ? fs::current_path(ec) : exe.parent_path()) / "assets").string();
#endif
}

// Asset paths come from data files: keep them inside the assets folder.
bool SafeRelative(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    const fs::path p(path);
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace

bool Assets::ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

void Assets::SetRoot(const std::string& folder) {
    // Full paths are handed on to loaders that resolve relative ones against the root
    // again (fonts), and the working folder may change: keep the root absolute.
    std::error_code ec;
    const fs::path absolute = folder.empty() ? fs::path() : fs::absolute(folder, ec);
    A().root = ec || folder.empty() ? folder : absolute.lexically_normal().string();
}

const std::string& Assets::Root() {
    auto& a = A();
    if (a.root.empty()) a.root = DefaultRoot();
    return a.root;
}

std::string Assets::FullPath(const std::string& relativePath) {
    const auto& folders = A().searchFolders;
    if (!folders.empty() && SafeRelative(relativePath)) {
        std::error_code ec;
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            const fs::path candidate = fs::path(*it) / relativePath;
            if (fs::is_regular_file(candidate, ec)) return candidate.string();
        }
    }
    return (fs::path(Root()) / relativePath).string();
}

void Assets::AddSearchFolder(const std::string& folder) {
    RemoveSearchFolder(folder);
    A().searchFolders.push_back(folder);
}

void Assets::RemoveSearchFolder(const std::string& folder) {
    auto& folders = A().searchFolders;
    folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
}

Object* Assets::Load(const std::string& relativePath) {
    std::string error;
    Object* o = TryLoad(relativePath, error);
    if (!o) Log::Error("[Assets] " + error);
    return o;
}

Object* Assets::TryLoad(const std::string& relativePath, std::string& error) {
    auto& a = A();
    const std::string key = fs::path(relativePath).lexically_normal().generic_string();
    if (!SafeRelative(key)) {
        error = "'" + relativePath + "' is not a path inside the assets folder";
        return nullptr;
    }
    if (auto it = a.cache.find(key); it != a.cache.end()) {
        if (IsAlive(it->second.object)) return it->second.object;
        a.cache.erase(it);
    }
    const std::string full = FullPath(key);
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) {
        error = "missing asset file " + full;
        return nullptr;
    }
    if (a.loading.count(key)) {
        error = key + " refers to itself";
        return nullptr;
    }
    a.loading.insert(key);
    const std::string ext = fs::path(key).extension().string();
    Object* result = nullptr;
    bool tree = false;
    if (ext == ".json") {
        if (a.json) result = a.json(key, full, error, tree);
        else error = key + ": JSON assets cannot be loaded before the engine is registered";
    } else if (ext == ".txt") {
        std::string text;
        if (ReadText(full, text)) {
            auto* t = new TextAsset();
            t->text = std::move(text);
            t->name(fs::path(key).stem().string());
            result = t;
        } else {
            error = "cannot read " + full;
        }
    } else if (auto it = a.loaders.find(ext); it != a.loaders.end()) {
        result = it->second(full, error);
        if (result && result->name().empty()) result->name(fs::path(key).stem().string());
        if (!result && error.empty()) error = key + ": could not be loaded";
    } else {
        error = key + ": no loader for files of type '" + ext + "'";
    }
    a.loading.erase(key);
    if (result) a.cache[key] = Entry{result, tree};
    return result;
}

void Assets::SetJsonLoader(JsonLoader load, TreeHandling tree) {
    A().json = load;
    A().tree = tree;
}

void Assets::RegisterLoader(const std::string& extension, Loader load) { A().loaders[extension] = std::move(load); }

void Assets::UnloadAll() {
    auto& a = A();
    auto cache = std::move(a.cache);
    a.cache.clear();
    for (auto& [key, e] : cache) {
        if (!IsAlive(e.object)) continue;
        if (e.tree && a.tree.free) a.tree.free(e.object);
        else delete e.object;
    }
}

namespace {
bool HasHandles(const Object* o) { return o->life() && o->life()->handles > 0; }

// Whether anything outside the cache points at the asset: for a template, at any object or
// component of its tree (the scene layer walks it).
bool InUse(const Entry& e) {
    if (HasHandles(e.object)) return true;
    if (!e.tree) return false;
    const auto& tree = A().tree;
    return tree.referenced && tree.referenced(*e.object);
}
}  // namespace

std::shared_ptr<AsyncOperation> Assets::UnloadUnusedAssets(std::size_t* freed) {
    auto& a = A();
    std::size_t count = 0;
    // Freeing an asset drops the handles it held (a data asset naming templates), which may
    // leave others unused: repeat until a pass frees nothing.
    for (bool again = true; again;) {
        again = false;
        for (auto it = a.cache.begin(); it != a.cache.end();) {
            Entry e = it->second;
            if (IsAlive(e.object) && InUse(e)) {
                ++it;
                continue;
            }
            it = a.cache.erase(it);
            if (!IsAlive(e.object)) continue;
            if (e.tree && a.tree.free) a.tree.free(e.object);
            else delete e.object;
            ++count;
            again = true;
        }
    }
    if (freed) *freed = count;
    auto op = std::make_shared<AsyncOperation>();
    op->Complete();
    return op;
}

std::size_t Assets::LoadedCount() { return A().cache.size(); }

Object* Resources::Load(const std::string& name) {
    if (!SafeRelative(name)) return nullptr;
    std::vector<std::string> extensions = {".json", ".txt"};
    for (auto& [ext, loader] : A().loaders) extensions.push_back(ext);
    std::error_code ec;
    for (const auto& ext : extensions) {
        const std::string rel = "resources/" + name + ext;
        if (fs::is_regular_file(Assets::FullPath(rel), ec)) return Assets::Load(rel);
    }
    auto& builtIn = BuiltInTexts();
    if (auto it = builtIn.find(name); it != builtIn.end()) return it->second.get();
    return nullptr;
}

void Resources::SetBuiltInText(const std::string& name, std::string text) {
    auto asset = std::make_unique<TextAsset>();
    asset->text = std::move(text);
    asset->name(name);
    BuiltInTexts()[name] = std::move(asset);
}

}  // namespace platform
