/*
 * Turns touches or the primary mouse button into pointer events on scene objects. Enabled event
 * systems queue in one shared list, and the front one runs its input module on each update. The
 * module keeps a record per pointer from press to release: it reads the source, hit-tests the
 * position against the root canvases, then passes the record through Press, Move and Release.
 * Handlers run in the middle of this and may change the pointer list, so Process looks records up
 * by id between deliveries.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/time/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace platform {

namespace {
// Kept in the order systems were enabled; the front entry is the current one.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> list;
    return list;
}
// Matches the default id of IsPointerOverGameObject, so a call without arguments asks about the
// mouse.
constexpr int kMousePointer = -1;
}  // namespace

// ---- input sources ------------------------------------------------------------------

PlatformInputSource& PlatformInputSource::instance() {
    static PlatformInputSource s;
    return s;
}

int PlatformInputSource::touchCount() {
    const int touches = Input::touchCount();
    if (touches > 0) return touches;
    // The button-up frame must still count as a pointer. Otherwise the mouse would vanish from the
    // source before its Ended phase was seen, and Process would cancel the press instead of
    // clicking.
    return (Input::GetMouseButton(0) || Input::GetMouseButtonDown(0) || Input::GetMouseButtonUp(0)) ? 1 : 0;
}

Touch PlatformInputSource::GetTouch(int index) {
    if (Input::touchCount() > 0) return Input::GetTouch(index);
    Touch t;
    t.fingerId = kMousePointer;
    const Vector3 p = Input::mousePosition();
    t.position = Vector2(p.x, p.y);
    // A held button reports Moved even when the mouse is still; Move sends no OnDrag for a zero
    // delta.
    if (Input::GetMouseButtonDown(0)) t.phase = TouchPhase::Began;
    else if (Input::GetMouseButtonUp(0)) t.phase = TouchPhase::Ended;
    else t.phase = TouchPhase::Moved;
    return t;
}

// ---- hit-testing ---------------------------------------------------------------------

void EventSystem::RaycastScreenPoint(Vector2 screenPoint, std::vector<RaycastResult>& results) {
    results.clear();
    // Scratch lists that keep their capacity between calls. They are shared by all callers, so
    // this function must not run on two threads or be entered again from a Raycast.
    static std::vector<Canvas*> canvases;
    static std::vector<detail::UiDrawEntry> entries;
    // Top-most first: overlay canvases over camera canvases over world canvases, higher
    // sorting orders first, later-drawn elements first.
    for (int pass = 0; pass < 2; ++pass) {
        detail::SortedRootCanvases(canvases, pass == 1);
        // The lists are in draw order, so both loops run backwards to put the top-most hit first
        // in the results.
        for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
            Canvas* root = *it;
            Camera* cam = root->eventCamera();
            if (root->renderMode() == RenderMode::WorldSpace && !cam) continue;  // nothing to look through
            entries.clear();
            detail::CollectGraphics(*root, cam, entries);
            for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
                const detail::UiDrawEntry& e = entries[static_cast<std::size_t>(i)];
                Graphic* g = e.graphic;
                if (!g->raycastTarget() || !e.blocks) continue;
                // A part cut away by clipping is not drawn, so it must not take hits either.
                if (e.clipped && !e.clip.Contains(screenPoint)) continue;
                if (!g->Raycast(screenPoint, cam)) continue;
                RaycastResult r;
                r.graphic = g;
                r.object = &g->sceneObject();
                r.canvas = root;
                r.eventCamera = cam;
                r.sortingOrder = root->sortingOrder();
                r.depth = i;
                Vector3 world;
                // When the screen ray misses the graphic's plane, the hit is still reported, with
                // worldPosition left at its default.
                if (detail::ScreenToPlane(g->transform(), screenPoint, cam, world)) r.worldPosition = world;
                results.push_back(r);
            }
        }
    }
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const {
    RaycastScreenPoint(data.position, results);
}

// ---- event system ----------------------------------------------------------------------

void EventSystem::Describe(TypeBuilder<EventSystem>&) {}

EventSystem* EventSystem::current() {
    const auto& list = Systems();
    return list.empty() ? nullptr : list.front();
}

// Covers destruction without a preceding OnDisable, so the list never keeps a pointer to a dead
// system. Removing an absent entry does nothing.
EventSystem::~EventSystem() {
    auto& list = Systems();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void EventSystem::OnCreate() {
    if (!GetComponent<PointerInputModule>()) AddComponent<PointerInputModule>();
}

// Joins at the back, without duplicates. A system that is disabled and enabled again therefore
// queues behind the others and may no longer be current.
void EventSystem::OnEnable() {
    auto& list = Systems();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void EventSystem::OnDisable() {
    auto& list = Systems();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (PointerInputModule* m = inputModule()) m->ClearPointers();
}

PointerInputModule* EventSystem::inputModule() const { return GetComponent<PointerInputModule>(); }

void EventSystem::OnUpdate() {
    // With several systems enabled, only the current one may process; otherwise each would deliver
    // the same input again.
    if (current() != this) return;
    PointerInputModule* m = inputModule();
    if (m && m->isActiveAndEnabled()) m->Process();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    PointerInputModule* m = inputModule();
    return m && m->IsPointerOverGameObject(pointerId);
}

// ---- pointer module --------------------------------------------------------------------

void PointerInputModule::Describe(TypeBuilder<PointerInputModule>& t) {
    t.Field("_dragThreshold", &PointerInputModule::dragThreshold);
}

IInputSource& PointerInputModule::inputSource() const {
    return _source ? *_source : static_cast<IInputSource&>(PlatformInputSource::instance());
}

// Answers from the hit found in the last Process. Records exist only while the source reports the
// pointer, so with the platform source a mouse hovering with no button down gives false.
bool PointerInputModule::IsPointerOverGameObject(int pointerId) const {
    for (const PointerEventData& p : _pointers)
        if (p.pointerId == pointerId) return p.pointerEnter.get() != nullptr;
    return false;
}

// Adding a record can reallocate the vector, so the returned reference holds only until another
// pointer is added.
PointerEventData& PointerInputModule::PointerFor(int id, bool& created) {
    for (PointerEventData& p : _pointers)
        if (p.pointerId == id) {
            created = false;
            return p;
        }
    created = true;
    _pointers.emplace_back();
    _pointers.back().pointerId = id;
    return _pointers.back();
}

void PointerInputModule::Process() {
    IInputSource& source = inputSource();
    const int count = source.touchCount();
    _seen.clear();
    for (int i = 0; i < count; ++i) {
        const Touch t = source.GetTouch(i);
        bool created = false;
        PointerEventData& p = PointerFor(t.fingerId, created);
        _seen.push_back(t.fingerId);
        // A new pointer has no earlier position, so its first delta is zero rather than a jump
        // from the origin.
        const Vector2 previous = created ? t.position : p.position;
        p.delta = t.position - previous;
        p.position = t.position;
        p.Reset();
        EventSystem::RaycastScreenPoint(p.position, _hits);
        p.pointerCurrentRaycast = _hits.empty() ? RaycastResult() : _hits.front();
        // Set before any event goes out, so handlers asking IsPointerOverGameObject get this
        // frame's answer.
        p.pointerEnter = p.pointerCurrentRaycast.object;
        // Pointers are found again by id after each delivery: a handler may add pointers.
        const int id = t.fingerId;
        auto find = [&]() -> PointerEventData* {
            for (PointerEventData& q : _pointers)
                if (q.pointerId == id) return &q;
            return nullptr;
        };
        if (t.phase == TouchPhase::Began) {
            if (PointerEventData* q = find()) Press(*q);
        }
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            if (PointerEventData* q = find()) {
                // The last stretch of movement counts before the release. A finger that jumps 30
                // pixels between its previous report and Ended on a draggable object starts a drag
                // at the default threshold, and so does not click.
                Move(*q);
                if ((q = find())) Release(*q, t.phase == TouchPhase::Canceled);
            }
            _pointers.erase(std::remove_if(_pointers.begin(), _pointers.end(),
                                           [&](const PointerEventData& q) { return q.pointerId == id; }),
                            _pointers.end());
        } else if (t.phase != TouchPhase::Began) {
            if (PointerEventData* q = find()) Move(*q);
        }
    }
    // Pointers that vanished from the source end without a click.
    for (std::size_t i = 0; i < _pointers.size();) {
        if (std::find(_seen.begin(), _seen.end(), _pointers[i].pointerId) == _seen.end()) {
            // The record is copied and erased before its events go out, so handlers can add or
            // clear pointers without disturbing it. The index stays put because the next record
            // has moved into this slot.
            PointerEventData copy = _pointers[i];
            _pointers.erase(_pointers.begin() + static_cast<std::ptrdiff_t>(i));
            Release(copy, true);
        } else {
            ++i;
        }
    }
}

void PointerInputModule::Press(PointerEventData& p) {
    p.eligibleForClick = true;
    p.dragging = false;
    p.delta = Vector2::zero();
    p.pressPosition = p.position;
    p.pointerPressRaycast = p.pointerCurrentRaycast;
    SceneObject* hit = p.pointerCurrentRaycast.object;
    p.rawPointerPress = hit;
    SceneObject* press =
        UiEvents::ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
    // With no down handler at or above the hit, the nearest click handler takes the press, so an
    // object that only handles clicks can still be clicked.
    if (!press) press = UiEvents::GetEventHandler<IPointerClickHandler>(hit);
    const float now = static_cast<float>(Time::unscaledTime());
    if (press && press == p.pointerPress.get() && now - p.clickTime < 0.3f) ++p.clickCount;
    else p.clickCount = 1;
    p.clickTime = now;
    p.pointerPress = press;
    // The drag target is fixed at the press and may differ from the pressed object, such as a
    // button inside a draggable list. Only IDragHandler is looked for, so an object with just
    // IBeginDragHandler gets no drag events.
    p.pointerDrag = UiEvents::GetEventHandler<IDragHandler>(hit);
}

void PointerInputModule::Move(PointerEventData& p) {
    SceneObject* drag = p.pointerDrag.get();
    if (!drag) return;
    if (!p.dragging) {
        // Compares squares to avoid a root. With the default threshold of 10 the limit is 100: an
        // offset of (6, 8) gives exactly 100 and starts the drag, while 9 pixels straight across
        // gives 81 and waits.
        if ((p.position - p.pressPosition).sqrMagnitude() < dragThreshold * dragThreshold) return;
        UiEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        p.dragging = true;
        // A drag is not a click: the press ends here for a different pressed object.
        if (p.pointerPress.get() != drag) {
            UiEvents::Execute<IPointerUpHandler>(p.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
            p.pointerPress = nullptr;
        }
        p.eligibleForClick = false;
    }
    // Also reached by the movement that began the drag, so OnBeginDrag and the first OnDrag can
    // come in one call. The target is read again because the handlers just run may have changed
    // it.
    if (p.dragging && p.pointerDrag.get() && p.delta.sqrMagnitude() > 0) {
        p.Reset();
        UiEvents::Execute<IDragHandler>(p.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(p); });
    }
}

// Sends up, then click, then end of drag. Cancelling suppresses only the click, so pressed and
// dragged objects still get their closing events.
void PointerInputModule::Release(PointerEventData& p, bool canceled) {
    p.Reset();
    SceneObject* press = p.pointerPress.get();
    UiEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    SceneObject* clickHandler = UiEvents::GetEventHandler<IPointerClickHandler>(p.pointerCurrentRaycast.object);
    // The click handler under the pointer now must be the very object that took the press. If a
    // child with only a down handler takes the press inside a clickable parent, the two differ and
    // the parent gets no click.
    if (!canceled && press && p.eligibleForClick && clickHandler == press)
        UiEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    if (p.dragging && p.pointerDrag.get())
        UiEvents::Execute<IEndDragHandler>(p.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.dragging = false;
    p.pointerPress = nullptr;
    p.rawPointerPress = nullptr;
    p.pointerDrag = nullptr;
    p.eligibleForClick = false;
}

}  // namespace platform
