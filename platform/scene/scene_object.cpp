/*
 * Runs the lifecycle of scene objects and their components, from creation and activation through
 * frame steps to destruction and placement in a scene. Activation changes go through
 * UpdateActiveInHierarchy, which refreshes the cached flags and lists the objects that changed;
 * RefreshActivation then disables components on those that went down and creates or enables those
 * on objects that came up. A component with frame steps first waits on the Start list, until
 * RunStarts moves it to the lists that RunList walks. Destroy only queues, and ProcessDestroys
 * later runs a tree's teardown steps before freeing it. The flags _created, _live, _started and
 * _destroying record how far a component has come.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_system.h"
#include "platform/time/time.h"

namespace platform {

namespace detail {
Scene* EnsureActiveScene();
}

// ---- Component --------------------------------------------------------------------

Component::Component() = default;

// Teardown has already stopped the routines once, but OnDestroy runs after that stop and, with its
// object still active, can start a new one. This second stop keeps such a routine from outliving
// its owner.
Component::~Component() { RoutineScheduler::StopAllOwnedBy(this); }

// Needs _owner, which is set after the component is constructed, so a component's constructor must
// not call this.
Transform& Component::transform() const { return _owner->transform(); }
std::string Component::OwnerLabel() const { return _owner->name() + " (" + TypeName() + ")"; }

// _type is null until the component is attached; until then the base class name is used.
std::string Component::TypeName() const { return _type ? _type->name : Object::TypeName(); }

// Computed from the flags, not from _live: it can already be true in OnCreate, before the
// component has been enabled.
bool Component::isActiveAndEnabled() const { return _enabled && _owner && _owner->activeInHierarchy(); }

// The flag is stored before the calls below because CreateAndEnable reads it. On an inactive
// object only the flag changes, and the next activation acts on it.
void Component::enabled(bool value) {
    if (_enabled == value) return;
    _enabled = value;
    if (!_owner || !_owner->activeInHierarchy() || _destroying) return;
    if (value) SceneSystem::CreateAndEnable(this);
    else SceneSystem::DisableComponent(this);
}

// Depends on the object being active, not on the component being enabled: a disabled component can
// start routines, and disabling it does not stop them. Deactivating the object does.
// RefreshActivation relies on this check when it skips stopping routines.
RoutineHandle Component::StartRoutine(Routine routine) {
    if (!_owner || !_owner->activeInHierarchy()) {
        Log::Error("Routine couldn't be started because the object '" + _owner->name() + "' is inactive!");
        return {};
    }
    return RoutineScheduler::Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) { RoutineScheduler::Stop(handle); }

void Component::StopAllRoutines() { RoutineScheduler::StopAllOwnedBy(this); }

// ---- SceneObject ------------------------------------------------------------------

namespace detail {
// Must run before the SceneObject constructor, which gives a transform without a type the plain
// Transform description. A derived transform would otherwise be described as its base class.
void AttachTransform(Transform* transform, const TypeInfo& type) { transform->_type = &type; }

// A root has no parent, so parentActive is true. With null lists only the flags are updated and no
// component step runs.
void PlaceNewRoot(SceneObject* object, Scene* scene) {
    SceneSystem::AttachAsRoot(object, scene ? scene : EnsureActiveScene());
    SceneSystem::UpdateActiveInHierarchy(*object, true, nullptr, nullptr);
}
}  // namespace detail

// The transform bypasses Attach. Marking it created here keeps CreateAndEnable from calling
// OnCreate on it, and pushing it first gives it index 0.
SceneObject::SceneObject(std::string objectName, Transform* transform) : _transform(transform) {
    name(std::move(objectName));
    transform->_owner = this;
    transform->_created = true;
    if (!transform->_type) transform->_type = &ComponentType<Transform>();
    _components.push_back(transform);
}

SceneObject* SceneObject::Create(std::string objectName, Scene* scene) {
    auto* o = new SceneObject(std::move(objectName), new Transform());
    detail::PlaceNewRoot(o, scene);
    return o;
}

// Reverse order deletes the transform, at index 0, last. No OnDisable or OnDestroy is called from
// here and child objects are not deleted; RunTeardown and DeleteTree do that.
SceneObject::~SceneObject() {
    for (auto it = _components.rbegin(); it != _components.rend(); ++it) delete *it;
}

// An out-of-range value leaves the old layer in place: 31 is stored, 32 is logged and dropped.
void SceneObject::layer(int value) {
    if (value < 0 || value > 31) {
        Log::Error("A layer is 0..31; " + std::to_string(value) + " was given to '" + name() + "'");
        return;
    }
    _layer = value;
}

// Owner and type must be set before CreateAndEnable sees the component, since it reads both. A
// name given by the component's constructor is kept.
void SceneObject::Attach(Component* c, const TypeInfo& type) {
    c->_owner = this;
    c->_type = &type;
    if (c->name().empty()) c->name(name());
    _components.push_back(c);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    // create stays null for abstract classes and those without a default constructor. The
    // isComponent test is what makes the downcast below valid.
    if (!type.isComponent || !type.create) {
        Log::Error("Cannot add a component of type '" + type.name + "' to '" + name() + "'");
        return nullptr;
    }
    auto* c = static_cast<Component*>(type.create());
    Attach(c, type);
    // On an active object OnCreate and OnEnable run before AddComponent returns. Otherwise they
    // wait for the first activation.
    if (_activeInHierarchy && !_isTemplate) SceneSystem::CreateAndEnable(c);
    return c;
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (_isTemplate) return;
    const Transform* parent = _transform->parent();
    const bool parentActive = parent ? parent->sceneObject().activeInHierarchy() : true;
    // Acts only if the effective state changes. Activating a child under an inactive parent just
    // stores _activeSelf, and the parent's own activation picks it up later; deactivating a child
    // that is already inactive through its parent runs nothing.
    if ((active && parentActive) || (!active && _activeInHierarchy)) SceneSystem::RefreshActivation(*this);
}

// ---- lifecycle ----------------------------------------------------------------------

ComponentLists& SceneSystem::Lists() {
    static ComponentLists lists;
    return lists;
}

void SceneSystem::LogEscaped(Component* c, const char* stepName, const char* what) {
    const std::string who = c ? c->sceneObject().name() + " (" + c->TypeName() + ")" : std::string("?");
    Log::Exception("Exception in " + std::string(stepName) + " of " + who + ": " + what);
}

// A call through a pointer to member is still virtual, so &Component::OnCreate reaches the derived
// class's override.
void SceneSystem::SafeCall(Component* c, void (Component::*step)(), const char* stepName) {
    Guard(c, stepName, [&] { (c->*step)(); });
}

// Appends to out, parent before children. With onlyActive a whole subtree is skipped at its first
// inactive object, as nothing below it can be active.
void SceneSystem::CollectComponents(SceneObject& root, std::vector<Component*>& out, bool onlyActive) {
    if (onlyActive && !root._activeInHierarchy) return;
    for (Component* c : root._components) out.push_back(c);
    for (Transform* child : root._transform->children()) CollectComponents(child->sceneObject(), out, onlyActive);
}

void SceneSystem::UpdateActiveInHierarchy(SceneObject& object, bool parentActive, std::vector<SceneObject*>* activated,
                                          std::vector<SceneObject*>* deactivated) {
    // A walk with a stack of its own rather than a call per object: (de)activating a
    // pooled clone visits every object of it twice a round trip. Children go on the stack
    // last first, so objects are visited (and listed) parent first, siblings in order.
    struct Visit {
        SceneObject* object;
        bool parentActive;
    };
    Scratch<Visit> stack;
    stack->push_back({&object, parentActive});
    while (!stack->empty()) {
        const Visit v = stack->back();
        stack->pop_back();
        SceneObject& o = *v.object;
        // An object is active only if its whole chain is. With A on, its child B off and B's child
        // C on, A gets true, B false, and C false because B's result is passed down.
        const bool now = v.parentActive && o._activeSelf && !o._isTemplate;
        // Only objects whose flag flips are listed, so a second walk with nothing changed lists
        // none and no step is repeated.
        if (now != o._activeInHierarchy) {
            o._activeInHierarchy = now;
            if (now && activated) activated->push_back(&o);
            if (!now && deactivated) deactivated->push_back(&o);
        }
        const std::vector<Transform*>& children = o._transform->children();
        // The test compares before it decrements, so three children give 2, 1, 0 and an empty list
        // ends at once despite the unsigned index.
        for (std::size_t i = children.size(); i-- > 0;) stack->push_back({&children[i]->sceneObject(), now});
    }
}

void SceneSystem::RunCreation(std::vector<Component*>& components) {
    // A stable insertion sort: nearly every class keeps the default order, so this is
    // close to one pass, and unlike std::stable_sort it needs no buffer.
    for (std::size_t i = 1; i < components.size(); ++i) {
        // Lower orders move forward, and the strict comparison below leaves equal ones in place.
        // Orders 0, 5, 0, -10 become 0, 0, 5, -10 after the third item and -10, 0, 0, 5 after the
        // fourth.
        Component* c = components[i];
        const int order = c->type().executionOrder;
        std::size_t j = i;
        for (; j > 0 && components[j - 1]->type().executionOrder > order; --j) components[j] = components[j - 1];
        components[j] = c;
    }
    // Hold handles: a creation step may destroy other objects at once.
    Scratch<Ref<Component>> refs;
    refs->assign(components.begin(), components.end());
    for (auto& r : *refs) {
        Component* c = r.get();
        // An earlier component's step may have destroyed this one or deactivated its object. In
        // the second case the next activation gathers it again.
        if (!c || c->_destroying || !c->sceneObject().activeInHierarchy()) continue;
        CreateAndEnable(c);
    }
}

namespace {
// Whether the component's class has this step (or might: a description not read from the
// class has every step called).
bool HasStep(const Component* c, std::uint32_t step) {
    const std::uint32_t cb = c->type().callbacks;
    return (cb & kCallbacksKnown) == 0 || (cb & step) != 0;
}
}  // namespace

void SceneSystem::CreateAndEnable(Component* c) {
    if (!c->_created) {
        // Set before the call, so that an OnCreate which toggles enabled or the object's active
        // state does not run a second time.
        c->_created = true;
        c->_createdFrame = Time::frameCount();
        if (HasStep(c, kCallbackCreate)) SafeCall(c, &Component::OnCreate, "OnCreate");
    }
    // The flags are read after OnCreate because it may have disabled the component, deactivated
    // its object or already enabled the component through a nested call. A disabled component on
    // an active object thus gets OnCreate, but its OnEnable waits for enabled(true).
    if (!c->_enabled || c->_live || c->_destroying || !IsAlive(c) || !c->sceneObject().activeInHierarchy()) return;
    EnableComponent(c);
}

void SceneSystem::EnableComponent(Component* c) {
    // Set before OnEnable so that a component disabling itself there gets past the _live test in
    // DisableComponent and receives its OnDisable.
    c->_live = true;
    if (HasStep(c, kCallbackEnable)) {
        SafeCall(c, &Component::OnEnable, "OnEnable");
        if (!c->_live) return;  // disabled itself
    }
    const std::uint32_t cb = c->type().callbacks & kFrameCallbacks;
    auto& lists = Lists();
    // The first enabling goes through the Start list; once started, later ones join the frame
    // lists directly. A class without frame steps has nothing to wait for and counts as started.
    if (!c->_started) {
        if (cb) lists.Add(ComponentList::Start, c);
        else c->_started = true;
        return;
    }
    if (cb & kCallbackUpdate) lists.Add(ComponentList::Update, c);
    if (cb & kCallbackFixedUpdate) lists.Add(ComponentList::FixedUpdate, c);
    if (cb & kCallbackLateUpdate) lists.Add(ComponentList::LateUpdate, c);
    if (cb & kCallbackGui) lists.Add(ComponentList::Gui, c);
}

void SceneSystem::DisableComponent(Component* c) {
    if (!c->_live) return;
    // Cleared before OnDisable, so a nested disable returns early. _started is left alone: a
    // component disabled before its start goes back on the Start list when enabled again.
    c->_live = false;
    // Only classes with frame steps are ever on the frame loop's lists.
    if (c->type().callbacks & kFrameCallbacks) {
        auto& lists = Lists();
        for (int l = 0; l < static_cast<int>(ComponentList::Count); ++l)
            if (c->_slots[l] != -1) lists.Remove(static_cast<ComponentList>(l), c);
    }
    if (HasStep(c, kCallbackDisable)) SafeCall(c, &Component::OnDisable, "OnDisable");
}

void SceneSystem::RefreshActivation(SceneObject* const* roots, std::size_t count) {
    // The flags of all roots are settled before any component step runs, so a step that asks about
    // another of these objects sees its new state. Objects going down are handled before those
    // coming up.
    Scratch<SceneObject*> activated, deactivated;
    for (std::size_t i = 0; i < count; ++i) {
        const Transform* parent = roots[i]->_transform->parent();
        UpdateActiveInHierarchy(*roots[i], parent ? parent->sceneObject().activeInHierarchy() : true, &*activated,
                                &*deactivated);
    }
    // Routines start only on active objects, so none can begin on these while they go
    // down: with none running now, there is nothing of theirs to stop.
    const bool anyRoutines = !deactivated->empty() && RoutineScheduler::RunningCount() > 0;
    for (SceneObject* o : *deactivated) {
        for (Component* c : o->_components) {
            if (anyRoutines) RoutineScheduler::StopAllOwnedBy(c);
            DisableComponent(c);
        }
    }
    if (activated->empty()) return;
    Scratch<Component*> components;
    for (SceneObject* o : *activated) {
        for (Component* c : o->_components) {
            // A created component whose class has no enable step and no frame steps (a
            // transform, most often) has nothing to run and nothing to wait for: it is live
            // at once, and the ordered walk below is left to those with steps to run.
            const std::uint32_t cb = c->type().callbacks;
            // Ends in the same state that CreateAndEnable and EnableComponent would give, without
            // the sort and the handles in RunCreation.
            if (c->_created && (cb & kCallbacksKnown) && !(cb & (kCallbackEnable | kFrameCallbacks))) {
                if (c->_enabled && !c->_destroying) {
                    c->_live = true;
                    c->_started = true;
                }
                continue;
            }
            components->push_back(c);
        }
    }
    if (!components->empty()) RunCreation(*components);
}

void SceneSystem::RunStarts() {
    auto& lists = Lists();
    const std::int64_t frame = Time::frameCount();
    lists.ForEach(ComponentList::Start, [&](Component* c) {
        // A component created in frame 10 is passed over while the count is 10 and starts from
        // frame 11 on. The creation frame counts, not the enabling frame: one created in frame 10
        // and first enabled in frame 15 can start in frame 15.
        if (c->_createdFrame >= frame) return;
        lists.Remove(ComponentList::Start, c);
        // Set before OnStart, so that being disabled there and enabled later does not bring a
        // second OnStart.
        c->_started = true;
        if (c->type().callbacks & kCallbackStart) SafeCall(c, &Component::OnStart, "OnStart");
        // OnStart may have disabled the component. It then joins no frame list here;
        // EnableComponent adds it on the next enabling.
        if (!c->_live) return;
        const std::uint32_t cb = c->type().callbacks;
        if (cb & kCallbackUpdate) lists.Add(ComponentList::Update, c);
        if (cb & kCallbackFixedUpdate) lists.Add(ComponentList::FixedUpdate, c);
        if (cb & kCallbackLateUpdate) lists.Add(ComponentList::LateUpdate, c);
        if (cb & kCallbackGui) lists.Add(ComponentList::Gui, c);
    });
}

void SceneSystem::RunList(ComponentList list) {
    auto& lists = Lists();
    switch (list) {
        // Direct virtual calls: the hottest loop of the frame.
        case ComponentList::Update:
            lists.ForEach(list, [](Component* c) { Guard(c, "OnUpdate", [c] { c->OnUpdate(); }); });
            break;
        case ComponentList::FixedUpdate:
            lists.ForEach(list, [](Component* c) { Guard(c, "OnFixedUpdate", [c] { c->OnFixedUpdate(); }); });
            break;
        case ComponentList::LateUpdate:
            lists.ForEach(list, [](Component* c) { Guard(c, "OnLateUpdate", [c] { c->OnLateUpdate(); }); });
            break;
        case ComponentList::Gui:
            lists.ForEach(list, [](Component* c) { Guard(c, "OnGui", [c] { c->OnGui(); }); });
            break;
        // The Start list has its own pass, RunStarts, and is ignored here.
        default: break;
    }
}

void SceneSystem::Broadcast(const std::function<void(Component*)>& send) {
    // Targets are gathered first because a handler may create or destroy objects during the walk.
    // New components miss this event and destroyed ones read null; one disabled by an earlier
    // handler still receives it, since _live is tested only while gathering.
    std::vector<Ref<Component>> targets;
    ForEachSceneObject(
        [&](SceneObject& o) {
            if (!o.activeInHierarchy()) return;
            for (Component* c : o.components())
                if (c->_live) targets.emplace_back(c);
        },
        false);
    for (auto& r : targets)
        if (Component* c = r.get()) Guard(c, "application event", [&] { send(c); });
}

// ---- destruction --------------------------------------------------------------------

namespace {
std::vector<Ref<Object>>& PendingDestroys() {
    static std::vector<Ref<Object>> pending;
    return pending;
}
}  // namespace

void SceneSystem::QueueDestroy(Object* object) {
    if (!IsAlive(object)) return;
    if (auto* o = dynamic_cast<SceneObject*>(object)) {
        // Keeps a scene object from being queued twice. A component may be queued twice before the
        // queue runs, and then its second handle reads null and is skipped.
        if (o->_destroyQueued) return;
        o->_destroyQueued = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        // The object uses its _transform without a null test, so the two must be destroyed
        // together.
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("A transform cannot be destroyed on its own; destroy its scene object '" +
                       c->sceneObject().name() + "' instead");
            return;
        }
        if (c->_destroying) return;
    }
    PendingDestroys().emplace_back(object);
}

void SceneSystem::ProcessDestroys() {
    auto& pending = PendingDestroys();
    // Destroy steps may queue more destroys; those run in this same pass.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // Indexing and copying the pointer out matter here: a destroy step that queues more can
        // reallocate the vector, which would invalidate an iterator or reference.
        Object* o = pending[i].get();
        // Covers objects that went down with an earlier entry: with a parent and then its child
        // queued, the parent's turn deletes both.
        if (!o) continue;
        if (auto* so = dynamic_cast<SceneObject*>(o)) DestroySceneObjectNow(so);
        else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
        else delete o;
    }
    pending.clear();
}

// Runs steps only and frees nothing, so an OnDestroy can still reach the other objects of the
// tree.
void SceneSystem::RunTeardown(SceneObject& object) {
    // Children first, then this object's components in reverse order of addition.
    for (Transform* child : object.transform().children()) RunTeardown(child->sceneObject());
    const auto& comps = object.components();
    for (auto it = comps.rbegin(); it != comps.rend(); ++it) {
        Component* c = *it;
        if (c->_destroying) continue;
        // Set first, so that enabled() no longer acts on the component, GetComponent skips it, and
        // destroying it from within its own steps does not repeat them.
        c->_destroying = true;
        RoutineScheduler::StopAllOwnedBy(c);
        SceneSystem::DisableComponent(c);
        // A component whose object was never active has had no OnCreate, so it gets no OnDestroy
        // either.
        if (c->_created) SceneSystem::SafeCall(c, &Component::OnDestroy, "OnDestroy");
    }
}

namespace {
void DeleteTree(SceneObject* object) {
    // Children go first because their list lives in the parent's transform, which is deleted along
    // with the parent.
    for (Transform* child : object->transform().children()) DeleteTree(&child->sceneObject());
    delete object;
}
}  // namespace

void SceneSystem::DestroySceneObjectNow(SceneObject* object) {
    if (!IsAlive(object)) return;
    // A teardown step may call DestroyImmediate on this same object. The nested call then deletes
    // the tree, the handle reads null, and the outer call must stop.
    Ref<SceneObject> guard(object);
    object->_destroyQueued = true;
    RunTeardown(*object);
    if (!guard) return;
    // Must come before the delete, or the parent's or scene's list would keep a pointer to freed
    // memory.
    DetachFromParentOrScene(object);
    DeleteTree(object);
}

void SceneSystem::DestroyComponentNow(Component* c) {
    if (!IsAlive(c) || dynamic_cast<Transform*>(c)) return;
    // Fetched now because c can no longer be asked for its owner once it is deleted.
    SceneObject& owner = c->sceneObject();
    // Already set if teardown has reached this component, for example when its own OnDestroy
    // destroys it; the steps are then not run again.
    if (!c->_destroying) {
        c->_destroying = true;
        RoutineScheduler::StopAllOwnedBy(c);
        DisableComponent(c);
        if (c->_created) SafeCall(c, &Component::OnDestroy, "OnDestroy");
    }
    if (!IsAlive(c)) return;
    auto& comps = owner._components;
    // The order of the remaining components is kept, with the transform still first.
    comps.erase(std::remove(comps.begin(), comps.end(), c), comps.end());
    delete c;
}

void Destroy(Object* object) {
    if (auto* o = dynamic_cast<SceneObject*>(object); o && o->isTemplate()) {
        Log::Error("Destroying a template is not allowed; '" + o->name() + "' stays loaded");
        return;
    }
    SceneSystem::QueueDestroy(object);
}

// The memory is gone on return, so a caller must not use the pointer again or call this while
// looping over the list that holds the object.
void DestroyImmediate(Object* object) {
    if (!IsAlive(object)) return;
    if (auto* so = dynamic_cast<SceneObject*>(object)) SceneSystem::DestroySceneObjectNow(so);
    else if (auto* c = dynamic_cast<Component*>(object)) SceneSystem::DestroyComponentNow(c);
    else delete object;
}

// ---- placement ----------------------------------------------------------------------

void SceneSystem::DetachFromParentOrScene(SceneObject* object) {
    // A child is held by its parent's list and a root by its scene's, so one removal is enough.
    // _scene is left unchanged: the caller must attach the object elsewhere or delete it next.
    Transform& t = *object->_transform;
    if (Transform* p = t._parent) {
        auto& siblings = p->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &t), siblings.end());
        t._parent = nullptr;
    } else if (Scene* s = object->_scene) {
        // From the back: whole scenes are torn down last root first.
        auto& roots = s->_roots;
        auto it = std::find(roots.rbegin(), roots.rend(), object);
        // A reverse iterator's base() points one past its element. With roots A, B, C and B found,
        // it.base() is C, while next(it).base() is B, the one to erase.
        if (it != roots.rend()) roots.erase(std::next(it).base());
    }
}

void SceneSystem::SetSceneRecursive(SceneObject* object, Scene* scene) {
    object->_scene = scene;
    for (Transform* child : object->_transform->children()) SetSceneRecursive(&child->sceneObject(), scene);
}

// Does not remove the object from its old place. An object that is already placed must go through
// DetachFromParentOrScene first, or two lists would hold it.
void SceneSystem::AttachAsRoot(SceneObject* object, Scene* scene) {
    SetSceneRecursive(object, scene);
    if (scene) scene->_roots.push_back(object);
}

void DontDestroyOnLoad(SceneObject* object) {
    if (!IsAlive(object) || object->isTemplate()) return;
    // The whole tree moves: passing a child also keeps its parent and siblings.
    SceneObject* root = &object->transform().root()->sceneObject();
    Scene* persistent = SceneManager::PersistentScene();
    // Without this a repeated call would move the root to the end of the persistent list and
    // change the visiting order.
    if (root->scene() == persistent) return;
    SceneSystem::DetachFromParentOrScene(root);
    SceneSystem::AttachAsRoot(root, persistent);
}

void ForEachSceneObject(const std::function<void(SceneObject&)>& visit, bool includeInactive) {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        // Skips the whole subtree, since nothing below an inactive object is active.
        if (!includeInactive && !o.activeInHierarchy()) return;
        visit(o);
        for (Transform* child : o.transform().children()) walk(child->sceneObject());
    };
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        Scene* s = SceneManager::GetSceneAt(i);
        // A copy, so visit may add roots without upsetting the loop; they are not visited in this
        // pass. Child lists are walked in place, so visit must not add or remove children of the
        // objects being walked.
        const auto roots = s->rootObjects();
        for (SceneObject* r : roots) walk(*r);
    }
    // Objects that survive scene loads are visited last, so a search such as FindObjectOfType
    // prefers a match in the ordinary scenes.
    if (Scene* p = SceneManager::PersistentScene(); p && p->rootCount() > 0) {
        const auto roots = p->rootObjects();
        for (SceneObject* r : roots) walk(*r);
    }
}

}  // namespace platform
