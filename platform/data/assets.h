#pragma once
// Assets: files under the assets folder, loaded once and kept for the whole run.
//
// JSON files are templates ({"root": {...}}), data assets ({"type": "GameData", ...}) or
// scenes ({"objects": [...]}, loaded through SceneManager). Other kinds (sounds, images,
// meshes) come from loaders that their subsystems register by file extension.
// Built-in resources are the files under assets/resources/, loaded by name.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/time/routine.h"

namespace platform {

// Base of data-asset classes (authored values shared by scenes, such as game data).
class DataAsset : public Object {
public:
    std::string TypeName() const override;
};

// The text of a .txt resource.
class TextAsset : public Object {
public:
    std::string text;
    std::string TypeName() const override { return "TextAsset"; }
};

class Assets {
public:
    // The assets folder (default: assets/ beside the executable).
    static void SetRoot(const std::string& folder);
    static const std::string& Root();
    // The full path of a file given relative to the assets folder: the copy in the most
    // recently added search folder that has one, else the one in the assets folder.
    static std::string FullPath(const std::string& relativePath);
    // Extra folders laid over the assets folder (a mounted content bundle's files). An
    // asset already loaded stays as it was loaded.
    static void AddSearchFolder(const std::string& folder);
    static void RemoveSearchFolder(const std::string& folder);

    // Loads the asset at `relativePath` (cached). Null, with one error naming the file
    // logged, when it is missing or damaged.
    static Object* Load(const std::string& relativePath);
    template <class T>
    static T* Load(const std::string& relativePath) {
        return dynamic_cast<T*>(Load(relativePath));
    }
    // The whole of a file (false when it cannot be read).
    static bool ReadText(const std::string& fullPath, std::string& out);
    // Like Load, but reports the error instead of logging it.
    static Object* TryLoad(const std::string& relativePath, std::string& error);

    // `load` turns a file into an asset object (owned by the cache) or fills `error`.
    using Loader = std::function<Object*(const std::string& fullPath, std::string& error)>;
    static void RegisterLoader(const std::string& extension, Loader load);
    // JSON files (templates, data assets) are built by the scene layer, which knows
    // objects: `load` returns the asset and sets `tree` when it is a tree of scene objects,
    // which `tree` frees and tells in use (anything outside the cache holds a handle to
    // one of its objects or components).
    using JsonLoader = Object* (*)(const std::string& relativePath, const std::string& fullPath, std::string& error,
                                   bool& tree);
    struct TreeHandling {
        void (*free)(Object* root) = nullptr;
        bool (*referenced)(const Object& root) = nullptr;
    };
    static void SetJsonLoader(JsonLoader load, TreeHandling tree);

    // Frees every loaded asset (tests; handles to them read null afterwards).
    static void UnloadAll();
    // Frees the loaded assets that nothing holds a handle to any more (no field, no
    // singleton, no other asset), over and over until none is left; a template counts as
    // used while anything points into it. Done by the time it returns; the operation is
    // for callers that wait on it. The number freed is in `freed`.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets(std::size_t* freed = nullptr);
    static std::size_t LoadedCount();
};

class Resources {
public:
    // A file of assets/resources/ by name without extension: a template, data asset,
    // text (.txt) or any registered kind, else a text compiled into the program by
    // SetBuiltInText. Null (no error) when there is none.
    static Object* Load(const std::string& name);
    // A text resource that the program carries itself (what the build writes in, such as its
    // build facts), for when no file of that name ships. Replaces an earlier one; it lives
    // for the rest of the process.
    static void SetBuiltInText(const std::string& name, std::string text);
    template <class T>
    static T* Load(const std::string& name) {
        return dynamic_cast<T*>(Load(name));
    }
};

// Registers a data-asset class under its simple name.
template <class T>
const TypeInfo& DataAssetType() {
    static_assert(std::is_base_of_v<DataAsset, T>);
    static TypeInfo& info = []() -> TypeInfo& {
        TypeInfo& i = DescribeObjectType<T>(false);
        if constexpr (!std::is_abstract_v<T>) i.create = []() -> Object* { return new T(); };
        return i;
    }();
    return info;
}

// Called from a layer's registration function. `registeredName` names the class in data
// files where its own name is taken by a component of another layer.
template <class T>
bool RegisterDataAsset(const char* registeredName = nullptr) {
    auto& info = const_cast<TypeInfo&>(DataAssetType<T>());
    if (registeredName) info.name = registeredName;
    TypeRegistry::Add(info);
    return true;
}

}  // namespace platform
