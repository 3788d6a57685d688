#pragma once
// Pointer input for the UI: hit-testing against graphics and delivery of pointer events.
//
// The current EventSystem (the first enabled one) runs its PointerInputModule every
// frame in the update phase. A disabled event system delivers nothing. The module reads
// fingers from its input source (by default the platform's touches, or the primary
// mouse button as pointer -1 while no finger is down), hit-tests each pointer against
// every graphic with raycastTarget in draw order, top-most first (an element covering
// another wins; graphics under a CanvasGroup with blocksRaycasts=false are not hit), and
// sends the events to the nearest object at or above the hit that has a component
// implementing the handler interface:
//   down  -> IPointerDownHandler      (press)
//   up    -> IPointerUpHandler        (to the pressed object)
//   click -> IPointerClickHandler     (up on the object that was pressed, no drag)
//   drag  -> IBeginDragHandler / IDragHandler / IEndDragHandler, once the pointer moved
//            dragThreshold pixels from where it was pressed.

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace platform {

class Camera;
class Canvas;
class Graphic;

struct RaycastResult {
    Graphic* graphic = nullptr;
    SceneObject* object = nullptr;
    Canvas* canvas = nullptr;
    Camera* eventCamera = nullptr;
    Vector3 worldPosition;
    int sortingOrder = 0;
    int depth = 0;  // draw position within its canvas (higher draws later)
    bool valid() const { return object != nullptr; }
};

struct PointerEventData {
    int pointerId = -1;
    Vector2 position;       // pixels from the bottom left
    Vector2 delta;          // since the previous event of this pointer
    Vector2 pressPosition;  // where it went down
    float clickTime = 0;
    int clickCount = 0;
    bool dragging = false;
    bool eligibleForClick = false;
    bool used = false;
    Ref<SceneObject> pointerEnter;     // the object hit now
    Ref<SceneObject> pointerPress;     // the object that took the press
    Ref<SceneObject> rawPointerPress;  // the object hit at the press
    Ref<SceneObject> pointerDrag;      // the object being dragged
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    void Use() { used = true; }
    void Reset() { used = false; }
    // The camera of the press (null for overlay canvases).
    Camera* pressEventCamera() const { return pointerPressRaycast.eventCamera; }
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

// Delivery of one event kind to one object's live handlers.
class UiEvents {
public:
    // The nearest object at or above `start` with a live component implementing I.
    template <class I>
    static SceneObject* GetEventHandler(SceneObject* start) {
        for (SceneObject* o = start; o; o = o->transform().parent() ? &o->transform().parent()->sceneObject() : nullptr)
            if (HasHandler<I>(*o)) return o;
        return nullptr;
    }
    template <class I>
    static bool HasHandler(const SceneObject& o) {
        for (Component* c : o.components())
            if (dynamic_cast<I*>(c) && c->isActiveAndEnabled()) return true;
        return false;
    }
    // Calls `call(handler)` on every live handler of I on `target`; false when none.
    template <class I, class F>
    static bool Execute(SceneObject* target, F call) {
        if (!target || !IsAlive(target)) return false;
        bool any = false;
        const auto& comps = target->components();
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i];
            auto* h = dynamic_cast<I*>(c);
            if (!h || !c->isActiveAndEnabled()) continue;
            Ref<Component> alive(c);
            call(*h);
            any = true;
            if (!IsAlive(target)) break;
        }
        return any;
    }
    // Bubbles to the nearest handler and delivers there; returns the object that got it.
    template <class I, class F>
    static SceneObject* ExecuteHierarchy(SceneObject* start, F call) {
        SceneObject* target = GetEventHandler<I>(start);
        if (target) Execute<I>(target, call);
        return target;
    }
};

// Where pointer input comes from; replace it to drive the UI from recorded or simulated
// touches.
class IInputSource {
public:
    virtual ~IInputSource() = default;
    virtual int touchCount() = 0;
    virtual Touch GetTouch(int index) = 0;
};

// The platform's input: its touches, or the primary mouse button (finger id -1) while no
// finger is down.
class PlatformInputSource : public IInputSource {
public:
    int touchCount() override;
    Touch GetTouch(int index) override;
    static PlatformInputSource& instance();
};

class PointerInputModule : public Component {
public:
    // Null restores the platform's input. The source must outlive its use here.
    void SetInputSource(IInputSource* source) { _source = source; }
    IInputSource& inputSource() const;
    float dragThreshold = 10.0f;  // pixels

    // Reads the source and delivers this frame's events (the event system calls this).
    void Process();
    // Drops every pointer's state (presses in progress end without events).
    void ClearPointers() { _pointers.clear(); }
    bool IsPointerOverGameObject(int pointerId) const;

    void OnDisable() override { _pointers.clear(); }

    static void Describe(TypeBuilder<PointerInputModule>& t);

private:
    PointerEventData& PointerFor(int id, bool& created);
    void Press(PointerEventData& p);
    void Release(PointerEventData& p, bool canceled);
    void Move(PointerEventData& p);

    IInputSource* _source = nullptr;
    std::vector<PointerEventData> _pointers;
    std::vector<RaycastResult> _hits;
    std::vector<int> _seen;
};

class EventSystem : public Component {
public:
    // The first enabled event system (null when none).
    static EventSystem* current();

    PointerInputModule* inputModule() const;
    // Every UI graphic under the pointer's position, top-most first.
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
    // Hit-testing for any screen point, without an event system.
    static void RaycastScreenPoint(Vector2 screenPoint, std::vector<RaycastResult>& results);
    bool IsPointerOverGameObject(int pointerId = -1) const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    ~EventSystem() override;

    static void Describe(TypeBuilder<EventSystem>& t);
};

}  // namespace platform
