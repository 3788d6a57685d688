#pragma once
// Internal: builds scene objects from scene and template documents, and copies object
// trees. Built objects are detached: no scene, no lifecycle step has run.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/data/fields.h"

namespace platform {

class Component;
class SceneObject;
class Scene;
class Transform;

class ObjectBuilder : public LoadContext {
public:
    // Objects nested deeper than this (counting the trees of templates) are refused: every
    // walk over a tree recurses, and a file must not be able to overflow the stack.
    static constexpr int kMaxDepth = 256;

    // `file` names the document in error messages. Templates are built as templates.
    ObjectBuilder(std::string file, bool buildTemplates);
    ~ObjectBuilder() override;

    // {"objects": [...]} → the roots, in order. Throws DataError; nothing is left behind.
    std::vector<SceneObject*> BuildScene(const Json& document);
    // {"root": {...}} → the root.
    SceneObject* BuildTemplate(const Json& document);

    void* Resolve(const Json& value, void* (*cast)(Object*), const char* wantedName) override;

private:
    struct PendingFields {
        Component* component;
        const Json* data;
        std::string where;
    };
    SceneObject* BuildObject(const Json& data, SceneObject* parent, const std::string& path, int depth);
    void ReadAllFields();
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const;

    std::string _file;
    bool _templates;
    std::unordered_map<std::string, Object*> _ids;
    std::vector<PendingFields> _pending;
    std::vector<SceneObject*> _built;  // roots built so far, deleted on failure
    std::string _where;
};

namespace detail {
// A detached deep copy with references inside the tree remapped.
SceneObject* CopyTree(const SceneObject& original, bool asTemplate);
// Deletes a detached tree without running any step.
void DeleteDetached(SceneObject* root);
// Puts a detached tree under `parent` (or as a root of `scene`, default the active one).
void Place(SceneObject* root, Transform* parent, Scene* scene);
// Runs the creation and enable steps of a placed tree's active objects.
void Activate(SceneObject* root);
}  // namespace detail

// Lets Assets load JSON files (templates and data assets); the layer's registration
// calls it.
void RegisterJsonAssetLoader();

}  // namespace platform
