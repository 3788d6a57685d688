/*
 * Turns JSON documents into trees of scene objects, and copies such trees. Both work in two
 * passes: objects and components are created and linked first, and fields are filled in
 * afterwards, so a reference may point at something that appears later. BuildObject queues field
 * data and collects ids, ReadAllFields works through the queue, and Resolve looks up references;
 * CopyTree pairs originals with copies before it copies fields. Trees stay detached until Place
 * links them into a scene and Activate, which comes last, refreshes their activation. The JSON
 * loader at the end uses the same builder for templates and data assets.
 */
#include "platform/scene/object_builder.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_system.h"

namespace platform {

namespace detail {
Scene* EnsureActiveScene();
}

// Raw access for building detached trees, where no lifecycle step may run.
struct SceneObjectAccess {
    static SceneObject* New(std::string name, Transform* t) { return new SceneObject(std::move(name), t); }
    static void SetActiveSelf(SceneObject& o, bool v) { o._activeSelf = v; }
    static void SetTemplate(SceneObject& o, bool v) { o._isTemplate = v; }
    static void Attach(SceneObject& o, Component* c, const TypeInfo& type) { o.Attach(c, type); }
    // Links the two transforms directly and marks nothing dirty, so Refresh has to run once the
    // tree is complete.
    static void AddChild(SceneObject& parent, SceneObject& child) {
        child.transform()._parent = &parent.transform();
        parent.transform()._children.push_back(&child.transform());
    }
    static void Refresh(SceneObject& o) {
        o.transform().MarkDirty();
        for (Transform* c : o.transform().children()) Refresh(c->sceneObject());
    }
};

namespace {
const std::vector<std::string> kComponentKeys = {"type", "id", "enabled"};
const std::vector<std::string> kObjectKeys = {"name",     "id",       "active",  "tag",       "layer",
                                              "position", "rotation", "scale",   "transform", "components",
                                              "children", "template", "override"};

// A null type gives a plain Transform. Otherwise the result of the cast is used as it is, so the
// caller must already know that the type makes a transform: BuildObject probes for that, and
// CopyObject passes the type of an existing transform.
Transform* NewTransform(const TypeInfo* type) {
    if (!type) return new Transform();
    auto* t = dynamic_cast<Transform*>(static_cast<Component*>(type->create()));
    detail::AttachTransform(t, *type);
    return t;
}

// Levels in a built tree (1 for a lone object); built trees are never deeper than the limit.
int TreeDepth(const SceneObject& root) {
    int deepest = 0;
    for (const Transform* child : root.transform().children())
        deepest = std::max(deepest, TreeDepth(child->sceneObject()));
    return deepest + 1;
}

// Lets a reference name a near relative of what is wanted. The object itself is tried first; then,
// for a scene object, its components in order, or, for a component, the scene object that owns it.
// A reference to the object "player" can thus fill a Transform field. Siblings of a named
// component are not tried.
void* CastOrFind(Object* o, void* (*cast)(Object*)) {
    if (!o) return nullptr;
    if (void* p = cast(o)) return p;
    if (auto* so = dynamic_cast<SceneObject*>(o)) {
        for (Component* c : so->components())
            if (void* p = cast(c)) return p;
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        return cast(&c->sceneObject());
    }
    return nullptr;
}
}  // namespace

ObjectBuilder::ObjectBuilder(std::string file, bool buildTemplates)
        : _file(std::move(file)), _templates(buildTemplates) {}

ObjectBuilder::~ObjectBuilder() = default;

// Builds messages such as `file: object 'a/b': text`; the middle part is left out when `where` is
// empty.
void ObjectBuilder::Fail(const std::string& where, const std::string& what) const {
    throw DataError(_file + ": " + (where.empty() ? std::string() : where + ": ") + what);
}

// A builder serves one document: ids, queued fields and built roots are kept in members and are
// not reset on success. The queue also points into `document`, which therefore has to stay alive
// until ReadAllFields is done.
std::vector<SceneObject*> ObjectBuilder::BuildScene(const Json& document) {
    try {
        if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array())
            Fail("", "a scene file needs an \"objects\" array");
        for (auto it = document.begin(); it != document.end(); ++it)
            if (it.key() != "objects" && it.key() != "scene") Fail("", "unknown key '" + it.key() + "'");
        for (const Json& o : document["objects"]) BuildObject(o, nullptr, "", 1);
        ReadAllFields();
        return _built;
    } catch (...) {
        // Objects are linked to their parent or put in `_built` before most of their keys are
        // read, so deleting the roots reaches a half-built tree as well.
        for (SceneObject* r : _built) detail::DeleteDetached(r);
        _built.clear();
        throw;
    }
}

SceneObject* ObjectBuilder::BuildTemplate(const Json& document) {
    try {
        if (!document.is_object() || !document.contains("root")) Fail("", "a template file needs a \"root\" object");
        for (auto it = document.begin(); it != document.end(); ++it)
            if (it.key() != "root") Fail("", "unknown key '" + it.key() + "'");
        BuildObject(document["root"], nullptr, "", 1);
        ReadAllFields();
        return _built.front();
    } catch (...) {
        for (SceneObject* r : _built) detail::DeleteDetached(r);
        _built.clear();
        throw;
    }
}

SceneObject* ObjectBuilder::BuildObject(const Json& data, SceneObject* parent, const std::string& parentPath,
                                        int depth) {
    // The root counts as level 1. Checking on entry, before anything is created, also bounds the
    // recursion through "children".
    if (depth > kMaxDepth)
        Fail("object '" + parentPath + "'", "objects are nested deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!data.is_object()) Fail(parentPath, "an object must be a JSON object, got " + detail::JsonKindName(data));
    for (auto it = data.begin(); it != data.end(); ++it)
        if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
            Fail(parentPath, "unknown object key '" + it.key() + "'");

    auto str = [&](const char* key, const std::string& def, const std::string& where) {
        if (!data.contains(key)) return def;
        if (!data[key].is_string()) Fail(where, std::string("'") + key + "' must be a string");
        return data[key].get<std::string>();
    };

    SceneObject* obj = nullptr;
    std::string name = str("name", "", parentPath.empty() ? "object" : parentPath);
    if (data.contains("template")) {
        const std::string path = str("template", "", parentPath);
        std::string error;
        Object* asset = Assets::TryLoad(path, error);
        auto* tpl = dynamic_cast<SceneObject*>(asset);
        if (!tpl)
            Fail(parentPath + (parentPath.empty() ? "" : "/") + (name.empty() ? path : name),
                 "template '" + path + "': " + (error.empty() ? "not a template file" : error));
        // The template's root takes the place of this object, hence the minus one: a two-level
        // template placed at depth 3 fills levels 3 and 4, and 3 - 1 + 2 = 4.
        if (depth - 1 + TreeDepth(*tpl) > kMaxDepth)
            Fail(parentPath + (parentPath.empty() ? "" : "/") + (name.empty() ? path : name),
                 "template '" + path + "' puts objects deeper than " + std::to_string(kMaxDepth) + " levels");
        // The object is a copy of its own, so the name, pose and overrides set below do not change
        // the loaded template. Without a "name" the copy keeps the template's.
        obj = detail::CopyTree(*tpl, _templates);
        if (!name.empty()) obj->name(name);
    } else {
        const TypeInfo* transformType = nullptr;
        if (data.contains("transform")) {
            const Json& t = data["transform"];
            if (!t.is_object()) Fail(parentPath + "/" + name, "'transform' must be an object");
            if (t.contains("type")) {
                if (!t["type"].is_string()) Fail(parentPath + "/" + name, "transform 'type' must be a string");
                transformType = TypeRegistry::Find(t["type"].get<std::string>());
                if (!transformType || !transformType->isComponent)
                    Fail(parentPath + "/" + name, "unknown transform type '" + t["type"].get<std::string>() + "'");
                // `isComponent` alone does not tell a transform from another component, so one
                // instance is made and thrown away to find out. NewTransform relies on this check.
                Object* probe = transformType->create ? transformType->create() : nullptr;
                const bool isTransform = dynamic_cast<Transform*>(probe) != nullptr;
                delete probe;
                if (!isTransform) Fail(parentPath + "/" + name, "'" + transformType->name + "' is not a transform");
            }
        }
        obj = SceneObjectAccess::New(name, NewTransform(transformType));
    }
    // Attach first, so that a failure below still deletes this object.
    if (parent) SceneObjectAccess::AddChild(*parent, *obj);
    else _built.push_back(obj);
    SceneObjectAccess::SetTemplate(*obj, _templates);

    const std::string shown = obj->name().empty() ? std::string("<unnamed>") : obj->name();
    const std::string path = parentPath.empty() ? shown : parentPath + "/" + shown;
    const std::string where = "object '" + path + "'";

    if (data.contains("id")) {
        if (!data["id"].is_string()) Fail(where, "'id' must be a string");
        const std::string id = data["id"].get<std::string>();
        // Objects and components share one id table, so a component cannot reuse an object's id.
        // Copying a template enters none of the ids from the template's own file, so those cannot
        // be referred to from here.
        if (!_ids.emplace(id, obj).second) Fail(where, "the id '" + id + "' is used twice");
    }
    if (data.contains("active")) {
        if (!data["active"].is_boolean()) Fail(where, "'active' must be true or false");
        SceneObjectAccess::SetActiveSelf(*obj, data["active"].get<bool>());
    }
    if (data.contains("tag")) obj->tag(str("tag", "Untagged", where));
    if (data.contains("layer")) {
        const Json& l = data["layer"];
        if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() > 31) Fail(where, "'layer' must be 0..31");
        obj->layer(l.get<int>());
    }

    Transform& t = obj->transform();
    if (data.contains("transform")) {
        // Only queued for now, since its fields may refer to ids that have not been read yet.
        _pending.push_back({&t, &data["transform"], where + ", transform"});
    }
    auto readPose = [&](const char* key, auto& field) {
        if (!data.contains(key)) return;
        try {
            using F = std::remove_reference_t<decltype(field)>;
            FieldTraits<F>::Read(field, data[key], *this);
        } catch (const DataError& e) {
            Fail(where, std::string("'") + key + "': " + e.what());
        }
    };
    // Starting from the present values keeps a template's pose where the file gives no key: with
    // only "position" given, rotation and scale stay as copied.
    Vector3 pos = t.localPosition(), scale = t.localScale();
    Quaternion rot = t.localRotation();
    readPose("position", pos);
    readPose("rotation", rot);
    readPose("scale", scale);
    t.SetLocalPositionAndRotation(pos, rot);
    t.localScale(scale);

    if (data.contains("override")) {
        const Json& ov = data["override"];
        if (!ov.is_object()) Fail(where, "'override' must be an object of component types");
        // This runs before "components" is read, so an override reaches only components the object
        // already has, such as those copied from its template. When several share the type name,
        // the first one is taken.
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            Component* target = nullptr;
            for (Component* c : obj->components())
                if (c->type().name == it.key()) {
                    target = c;
                    break;
                }
            if (!target) Fail(where, "override: the object has no component '" + it.key() + "'");
            _pending.push_back({target, &it.value(), where + ", override of '" + it.key() + "'"});
        }
    }

    if (data.contains("components")) {
        const Json& comps = data["components"];
        if (!comps.is_array()) Fail(where, "'components' must be an array");
        for (const Json& cd : comps) {
            if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string())
                Fail(where, "each component needs a \"type\"");
            const std::string typeName = cd["type"].get<std::string>();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            if (!type || !type->isComponent) Fail(where, "unknown component type '" + typeName + "'");
            if (!type->create) Fail(where, "component type '" + typeName + "' cannot be created");
            auto* c = static_cast<Component*>(type->create());
            if (dynamic_cast<Transform*>(c)) {
                // The component is not attached to the object yet, so it has to be deleted by hand
                // before Fail throws.
                delete c;
                Fail(where, "'" + typeName + "' is a transform: give it as \"transform\"");
            }
            // Attached before the keys below are checked, so that a failure there finds the
            // component in the tree and not loose.
            SceneObjectAccess::Attach(*obj, c, *type);
            const std::string cwhere = where + ", component '" + typeName + "'";
            if (cd.contains("enabled")) {
                if (!cd["enabled"].is_boolean()) Fail(cwhere, "'enabled' must be true or false");
                c->enabled(cd["enabled"].get<bool>());
            }
            if (cd.contains("id")) {
                if (!cd["id"].is_string()) Fail(cwhere, "'id' must be a string");
                const std::string id = cd["id"].get<std::string>();
                if (!_ids.emplace(id, c).second) Fail(cwhere, "the id '" + id + "' is used twice");
            }
            _pending.push_back({c, &cd, cwhere});
        }
    }

    if (data.contains("children")) {
        const Json& children = data["children"];
        if (!children.is_array()) Fail(where, "'children' must be an array");
        // New children are added behind those the object already has, so on a template instance
        // they follow the template's own children.
        for (const Json& child : children) BuildObject(child, obj, path, depth + 1);
    }
    return obj;
}

// Runs after the whole document is built, when `_ids` is complete and references to later objects
// can be found. Entries are read in the order they were queued; for one object that is its
// transform, then its overrides, then its new components.
void ObjectBuilder::ReadAllFields() {
    for (const PendingFields& p : _pending) {
        _where = p.where;
        const TypeInfo& type = p.component->type();
        void* self = type.fromObject ? type.fromObject(p.component) : nullptr;
        if (!self) Fail(p.where, "internal: no field access for '" + type.name + "'");
        try {
            detail::ReadFields(type, self, *p.data, *this, kComponentKeys);
        } catch (const DataError& e) {
            Fail(p.where, e.what());
        }
    }
    // Linking left the transforms unmarked, so each whole tree is marked dirty once at the end.
    for (SceneObject* r : _built) SceneObjectAccess::Refresh(*r);
}

// Null yields a null pointer. Otherwise the value must hold exactly one key: {"ref": "player"} is
// looked up among this document's ids and {"asset": path} is loaded, while an additional key leads
// to the last error. The errors carry no location; for queued fields ReadAllFields adds it when it
// catches them.
void* ObjectBuilder::Resolve(const Json& value, void* (*cast)(Object*), const char* wantedName) {
    if (value.is_null()) return nullptr;
    if (value.is_object() && value.size() == 1 && value.contains("ref") && value["ref"].is_string()) {
        const std::string id = value["ref"].get<std::string>();
        auto it = _ids.find(id);
        if (it == _ids.end()) throw DataError("no object or component with the id '" + id + "' in this file");
        if (void* p = CastOrFind(it->second, cast)) return p;
        throw DataError("the reference '" + id + "' is not a " + wantedName);
    }
    if (value.is_object() && value.size() == 1 && value.contains("asset") && value["asset"].is_string()) {
        const std::string path = value["asset"].get<std::string>();
        std::string error;
        Object* asset = Assets::TryLoad(path, error);
        if (!asset) throw DataError("asset '" + path + "': " + error);
        if (void* p = CastOrFind(asset, cast)) return p;
        throw DataError("asset '" + path + "' is not a " + wantedName);
    }
    throw DataError(std::string("expected a reference {\"ref\": id} or {\"asset\": path} to a ") + wantedName +
                    ", got " + detail::JsonKindName(value));
}

// ---- copies -------------------------------------------------------------------------

namespace {

class TreeCopy : public CopyContext {
public:
    // Gives the copy for an original inside the tree and the original itself for anything else, so
    // a reference that leads out of the tree keeps its target.
    Object* Remap(Object* original) override {
        for (auto& [from, to] : pairs)
            if (from == original) return to;
        return original;
    }

    // Creates the objects and records each original with its copy, but leaves the described fields
    // for CopyFields. `pairs` serves Remap and so includes the scene objects; `components` lists
    // what has fields to copy.
    SceneObject* CopyObject(const SceneObject& original, bool asTemplate) {
        const Transform& ot = original.transform();
        Transform* t = NewTransform(&ot.type());
        SceneObject* copy = SceneObjectAccess::New(original.name(), t);
        SceneObjectAccess::SetTemplate(*copy, asTemplate);
        SceneObjectAccess::SetActiveSelf(*copy, original.activeSelf());
        copy->tag(original.tag());
        copy->layer(original.layer());
        pairs.emplace_back(const_cast<SceneObject*>(&original), copy);
        components.emplace_back(const_cast<Transform*>(&ot), t);
        pairs.emplace_back(const_cast<Transform*>(&ot), t);
        const auto& comps = original.components();
        // Index 0 is skipped because it is the transform, which was already made above.
        for (std::size_t i = 1; i < comps.size(); ++i) {
            Component* oc = comps[i];
            // Destroyed components and types without a create function are left out of the copy.
            // They get no pair, so Remap returns references to them unchanged.
            if (!IsAlive(oc) || !oc->type().create) continue;
            auto* cc = static_cast<Component*>(oc->type().create());
            SceneObjectAccess::Attach(*copy, cc, oc->type());
            cc->name(oc->name());
            cc->enabled(oc->enabled());
            components.emplace_back(oc, cc);
            pairs.emplace_back(oc, cc);
        }
        for (Transform* child : ot.children()) {
            SceneObject* c = CopyObject(child->sceneObject(), asTemplate);
            SceneObjectAccess::AddChild(*copy, *c);
        }
        return copy;
    }

    // Has to wait until CopyObject has finished the whole tree: a field that refers to a later
    // sibling would otherwise find no pair and keep pointing into the original.
    void CopyFields() {
        for (auto& [from, to] : components) {
            const TypeInfo& type = from->type();
            if (!type.fromObject) continue;
            detail::CopyFields(type, type.fromObject(to), type.fromObject(from), *this);
        }
    }

    std::vector<std::pair<Object*, Object*>> pairs;
    std::vector<std::pair<Component*, Component*>> components;
};

}  // namespace

namespace detail {

SceneObject* CopyTree(const SceneObject& original, bool asTemplate) {
    TreeCopy copy;
    SceneObject* root = copy.CopyObject(original, asTemplate);
    copy.CopyFields();
    SceneObjectAccess::Refresh(*root);
    return root;
}

void DeleteDetached(SceneObject* root) {
    for (Transform* child : root->transform().children()) DeleteDetached(&child->sceneObject());
    delete root;
}

// A given parent decides the scene, and `scene` is then ignored. Without a parent, a null `scene`
// means the active one.
void Place(SceneObject* root, Transform* parent, Scene* scene) {
    if (parent) {
        SceneObjectAccess::AddChild(parent->sceneObject(), *root);
        SceneSystem::SetSceneRecursive(root, parent->sceneObject().scene());
        SceneObjectAccess::Refresh(*root);
    } else {
        SceneSystem::AttachAsRoot(root, scene ? scene : EnsureActiveScene());
    }
}

void Activate(SceneObject* root) { SceneSystem::RefreshActivation(*root); }

}  // namespace detail

// Without a parent, the copy takes the original's world pose as its local one: an original at
// local (1, 0, 0) under an unrotated, unscaled parent at (10, 0, 0) gives a root copy at (11, 0,
// 0). With a parent, the copied local values stay, so the same original lands at (1, 0, 0)
// relative to the new parent.
SceneObject* Instantiate(const SceneObject& original, Transform* parent) {
    if (!IsAlive(&original)) {
        Log::Error("Instantiate: the object to copy is destroyed");
        return nullptr;
    }
    const Vector3 worldPos = original.transform().position();
    const Quaternion worldRot = original.transform().rotation();
    const Vector3 worldScale = original.transform().lossyScale();
    SceneObject* copy = detail::CopyTree(original, false);
    copy->name(original.name() + "(Clone)");
    detail::Place(copy, parent, nullptr);
    if (!parent) {
        copy->transform().SetLocalPositionAndRotation(worldPos, worldRot);
        copy->transform().localScale(worldScale);
    }
    // Comes last, so that an OnCreate or OnEnable run from here already sees the final name,
    // parent and pose.
    detail::Activate(copy);
    return copy;
}

SceneObject* Instantiate(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent) {
    if (!IsAlive(&original)) {
        Log::Error("Instantiate: the object to copy is destroyed");
        return nullptr;
    }
    SceneObject* copy = detail::CopyTree(original, false);
    copy->name(original.name() + "(Clone)");
    detail::Place(copy, parent, nullptr);
    // These are world values, so they are set after Place, when the parent is known. The scale is
    // not touched and stays the original's local scale.
    copy->transform().SetPositionAndRotation(position, rotation);
    detail::Activate(copy);
    return copy;
}

namespace {
// Templates build object trees; data assets read their references ({"asset": path})
// through a builder's resolution.
Object* LoadJsonAsset(const std::string& relative, const std::string& full, std::string& error, bool& tree) {
    std::string text;
    if (!Assets::ReadText(full, text)) {
        error = "cannot read " + full;
        return nullptr;
    }
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        // Parse again with exceptions for the position of the fault.
        try {
            const Json again = Json::parse(text);
            (void)again;
        } catch (const Json::exception& e) {
            error = relative + ": not valid JSON: " + e.what();
        }
        if (error.empty()) error = relative + ": not valid JSON";
        return nullptr;
    }
    try {
        if (!doc.is_object()) throw DataError(relative + ": expected a JSON object");
        if (doc.contains("root")) {
            ObjectBuilder builder(relative, true);
            // Reports that the result is a tree of scene objects, the kind that FreeTemplate and
            // TemplateReferenced expect when they cast the root.
            tree = true;
            return builder.BuildTemplate(doc);
        }
        if (doc.contains("type")) {
            if (!doc["type"].is_string()) throw DataError(relative + ": 'type' must be a string");
            const std::string typeName = doc["type"].get<std::string>();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            if (!type || !type->isAsset || !type->create)
                throw DataError(relative + ": unknown data asset type '" + typeName + "'");
            Object* asset = type->create();
            try {
                // No object is built through this builder, so it knows no ids: a data asset can
                // refer to other assets, but a {"ref": id} in it fails.
                ObjectBuilder context(relative, true);
                detail::ReadFields(*type, type->fromObject(asset), doc, context, {"type"});
            } catch (const DataError& e) {
                delete asset;
                const std::string what = e.what();
                // A message that already begins with the path is passed on as it is, so the file
                // is not named twice.
                throw DataError(what.rfind(relative, 0) == 0 ? what : relative + ": " + what);
            }
            // Named after its file, without folder or extension: data/easy.json gives "easy".
            asset->name(std::filesystem::path(relative).stem().string());
            return asset;
        }
        if (doc.contains("objects")) throw DataError(relative + ": this is a scene; load it as a scene");
        throw DataError(relative + ": not a template (\"root\") or data asset (\"type\")");
    } catch (const DataError& e) {
        error = e.what();
        return nullptr;
    }
}

void FreeTemplate(Object* root) { detail::DeleteDetached(static_cast<SceneObject*>(root)); }

bool HasHandles(const Object* o) { return o->life() && o->life()->handles > 0; }

// References inside the tree count too, which only keeps it longer.
bool TemplateReferenced(const Object& root) {
    // Walks the tree with a stack of its own and stops at the first object or component that is
    // held, so one handle to a deep child is enough to count the whole template as referenced.
    std::vector<const SceneObject*> stack{static_cast<const SceneObject*>(&root)};
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        if (HasHandles(o)) return true;
        for (const Component* c : o->components())
            if (HasHandles(c)) return true;
        const Transform& t = o->transform();
        for (int i = 0; i < t.childCount(); ++i) stack.push_back(&t.GetChild(i)->sceneObject());
    }
    return false;
}
}  // namespace

// The tree callbacks take a plain Object, so they are registered together with the loader that
// makes the root a SceneObject.
void RegisterJsonAssetLoader() {
    Assets::TreeHandling tree;
    tree.free = &FreeTemplate;
    tree.referenced = &TemplateReferenced;
    Assets::SetJsonLoader(&LoadJsonAsset, tree);
}

}  // namespace platform
