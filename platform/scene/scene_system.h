#pragma once
// Internal: the lifecycle machinery behind scene objects and components, and the lists
// the frame loop walks. Only the scene layer and the frame loop use this header.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace platform {

class SceneObject;
class Scene;

enum class ComponentList : int { Start = 0, Update, FixedUpdate, LateUpdate, Gui, Count };

// Components waiting for one kind of step, grouped by execution order. Removal leaves a
// hole (filled at the end of the frame), and additions made while a list is walked wait
// until the walk ends, so a walk sees a stable list and allocates nothing.
class ComponentLists {
public:
    void Add(ComponentList list, Component* c);
    void Remove(ComponentList list, Component* c);
    bool Contains(ComponentList list, const Component* c) const;

    template <class F>
    void ForEach(ComponentList list, F&& visit) {
        auto& buckets = _lists[static_cast<int>(list)];
        ++_walking;
        for (std::size_t b = 0; b < buckets.size(); ++b) {
            auto& items = buckets[b].items;
            const std::size_t n = items.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (Component* c = items[i]) visit(c);
            }
        }
        if (--_walking == 0) FlushPending();
    }

    std::size_t Count(ComponentList list) const;
    void Compact();
    void Clear();

private:
    struct Bucket {
        int order = 0;
        std::vector<Component*> items;
        int holes = 0;
    };
    struct Pending {
        ComponentList list;
        Component* component;
    };
    void Insert(ComponentList list, Component* c);
    void FlushPending();

    std::vector<Bucket> _lists[static_cast<int>(ComponentList::Count)];
    std::vector<Pending> _pending;
    int _walking = 0;
    bool _dirty = false;
};

// A vector borrowed from a free list for the length of a scope, so that activation,
// which may nest (an enable step activating other objects), allocates nothing once warm.
template <class T>
class Scratch {
public:
    Scratch() {
        auto& free = Free();
        if (free.empty()) {
            // Room for a big hierarchy from the start (a broken wall going down, a pooled
            // clone coming up): which borrowed vector grew last depends on the nesting, so
            // a warm free list alone can still grow one in a game frame.
            _v = std::make_unique<std::vector<T>>();
            _v->reserve(kStartRoom);
        } else {
            _v = std::move(free.back());
            free.pop_back();
        }
    }
    ~Scratch() {
        _v->clear();
        Free().push_back(std::move(_v));
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::vector<T>& operator*() { return *_v; }
    std::vector<T>* operator->() { return _v.get(); }

private:
    static constexpr std::size_t kStartRoom = 256;
    static std::vector<std::unique_ptr<std::vector<T>>>& Free() {
        static std::vector<std::unique_ptr<std::vector<T>>> free;
        return free;
    }
    std::unique_ptr<std::vector<T>> _v;
};

class SceneSystem {
public:
    static ComponentLists& Lists();

    // Runs one lifecycle step, logging an exception that escapes it with the
    // component's name; the frame goes on.
    static void SafeCall(Component* c, void (Component::*step)(), const char* stepName);
    template <class F>
    static void Guard(Component* c, const char* stepName, F&& f);
    static void LogEscaped(Component* c, const char* stepName, const char* what);

    // Recomputes which objects under each root are active in the hierarchy (a root's
    // parent decides where it starts) and runs the steps of what changed: disable steps,
    // with routines stopped, for objects that went inactive; creation and enable steps,
    // in (execution order, hierarchy order), for objects that became active.
    static void RefreshActivation(SceneObject* const* roots, std::size_t count);
    static void RefreshActivation(SceneObject& root) {
        SceneObject* one = &root;
        RefreshActivation(&one, 1);
    }
    static void RunCreation(std::vector<Component*>& components);
    static void EnableComponent(Component* c);
    static void DisableComponent(Component* c);
    static void CreateAndEnable(Component* c);

    static void QueueDestroy(Object* object);
    static void ProcessDestroys();
    static void DestroySceneObjectNow(SceneObject* object);
    static void DestroyComponentNow(Component* c);
    static void RunTeardown(SceneObject& object);

    // The first-frame steps of components created before this frame.
    static void RunStarts();
    static void RunList(ComponentList list);

    // Sends an application event to every live component.
    static void Broadcast(const std::function<void(Component*)>& send);

    // Object placement.
    static void DetachFromParentOrScene(SceneObject* object);
    static void AttachAsRoot(SceneObject* object, Scene* scene);
    static void SetSceneRecursive(SceneObject* object, Scene* scene);
    static void UpdateActiveInHierarchy(SceneObject& object, bool parentActive, std::vector<SceneObject*>* activated,
                                        std::vector<SceneObject*>* deactivated);

    static void CollectComponents(SceneObject& root, std::vector<Component*>& out, bool onlyActive);
};

template <class F>
void SceneSystem::Guard(Component* c, const char* stepName, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogEscaped(c, stepName, e.what());
    } catch (...) {
        LogEscaped(c, stepName, "unknown exception");
    }
}

}  // namespace platform
