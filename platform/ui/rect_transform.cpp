/*
 * Turns anchors, pivot, anchored position and size delta into a local position, and turns a direct
 * move of that position back into an anchored position. The setters store their value and call
 * Relayout, which reaches ApplyLayout to write the position and record in _applied what it was
 * computed from. OnPoseChanged compares the present state with that record to tell a layout change
 * from a move. A changed size is then passed down to child rectangles and to the object's own
 * components. rect() is not stored: it is worked out from the parent's rectangle on each call.
 */
#include "platform/ui/rect_transform.h"

#include "platform/scene/scene_object.h"

namespace platform {

namespace {
Vector2 LerpV(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
bool Same(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
bool Same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.Base<Transform>()
        .Field("_anchorMin", &RectTransform::_anchorMin)
        .Field("_anchorMax", &RectTransform::_anchorMax)
        .Field("_pivot", &RectTransform::_pivot)
        .Field("_anchoredPosition", &RectTransform::_anchoredPosition)
        .Field("_sizeDelta", &RectTransform::_sizeDelta);
}

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

void RectTransform::anchorMin(Vector2 value) {
    _anchorMin = value;
    Relayout();
}
void RectTransform::anchorMax(Vector2 value) {
    _anchorMax = value;
    Relayout();
}
// anchoredPosition is kept, so the rectangle itself shifts around the anchored point: with equal
// anchors and a size of 100, going from pivot 0.5 to 0 changes its span from -50..50 to 0..100.
void RectTransform::pivot(Vector2 value) {
    _pivot = value;
    Relayout();
}
void RectTransform::anchoredPosition(Vector2 value) {
    _anchoredPosition = value;
    Relayout();
}
void RectTransform::sizeDelta(Vector2 value) {
    _sizeDelta = value;
    Relayout();
}

Vector2 RectTransform::offsetMin() const { return _anchoredPosition - Vector2::Scale(_sizeDelta, _pivot); }
Vector2 RectTransform::offsetMax() const {
    return _anchoredPosition + Vector2::Scale(_sizeDelta, Vector2::one() - _pivot);
}

// Moves the lower-left corner and leaves the upper-right one in place. With pivot 0.5, size 100
// and position 0 the corner is at -50; setting -30 gives an offset of 20, so the size becomes 80
// and the position 10, and offsetMax stays 50.
void RectTransform::offsetMin(Vector2 value) {
    const Vector2 offset = value - offsetMin();
    _sizeDelta = _sizeDelta - offset;
    _anchoredPosition = _anchoredPosition + Vector2::Scale(offset, Vector2::one() - _pivot);
    Relayout();
}

void RectTransform::offsetMax(Vector2 value) {
    const Vector2 offset = value - offsetMax();
    _sizeDelta = _sizeDelta + offset;
    _anchoredPosition = _anchoredPosition + Vector2::Scale(offset, _pivot);
    Relayout();
}

Rect RectTransform::parentRect() const {
    if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return Rect();
}

// Recurses up through the rectangle parents. In a parent 200 wide, anchors 0 and 1 with a
// sizeDelta of -20 give a width of 180, and pivot 0.5 puts it at -90..90.
Rect RectTransform::rect() const {
    const Rect p = parentRect();
    const Vector2 size = Vector2::Scale(p.size(), _anchorMax - _anchorMin) + _sizeDelta;
    return Rect(Vector2(-_pivot.x * size.x, -_pivot.y * size.y), size);
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
    const Rect r = rect();
    corners[0] = Vector3(r.xMin(), r.yMin(), 0);
    corners[1] = Vector3(r.xMin(), r.yMax(), 0);
    corners[2] = Vector3(r.xMax(), r.yMax(), 0);
    corners[3] = Vector3(r.xMax(), r.yMin(), 0);
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    GetLocalCorners(corners);
    const Matrix4x4& m = localToWorldMatrix();
    for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint3x4(corners[i]);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int a = axis == Axis::Horizontal ? 0 : 1;
    const Vector2 parentSize = parentRect().size();
    At(_sizeDelta, a) = size - At(parentSize, a) * (At(_anchorMax, a) - At(_anchorMin, a));
    Relayout();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int a = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchor = end ? 1.0f : 0.0f;
    At(_anchorMin, a) = anchor;
    At(_anchorMax, a) = anchor;
    At(_sizeDelta, a) = size;
    // The position refers to the pivot, so the part of the size between pivot and edge is added to
    // the inset. For Right with inset 10, size 40 and pivot 0.5 it is -10 - 20 = -30, a span of
    // -50..-10 from the edge.
    At(_anchoredPosition, a) = end ? -inset - size * (1.0f - At(_pivot, a)) : inset + size * At(_pivot, a);
    Relayout();
}

// With separate anchors the pivot picks the point between them. In a parent spanning -100..100,
// anchors 0 and 1 with pivot 0.25 give -100 + 0.25 * 200 = -50.
Vector2 RectTransform::AnchorReference(const Rect& p) const {
    return p.min() + Vector2::Scale(LerpV(_anchorMin, _anchorMax, _pivot), p.size());
}

void RectTransform::ForceUpdateRectTransform() { Relayout(); }

void RectTransform::Relayout() {
    if (_inLayout) return;
    ApplyLayout(true);
}

void RectTransform::OnPoseChanged() {
    // While ApplyLayout writes the position, _applied still holds the old layout, so a
    // notification arriving then must not be judged against it.
    if (_inLayout) return;
    const Rect p = parentRect();
    const Applied& a = _applied;
    // An unset record or a new parent also counts as a layout change, so the anchored values win
    // over the current local position.
    if (!a.valid || a.parentTransform != parent() || !Same(a.parent, p) || !Same(a.anchorMin, _anchorMin) ||
        !Same(a.anchorMax, _anchorMax) || !Same(a.pivot, _pivot) || !Same(a.anchoredPosition, _anchoredPosition) ||
        !Same(a.sizeDelta, _sizeDelta)) {
        ApplyLayout(true);
        return;
    }
    // Moved directly: the anchored position follows the new place.
    const Vector2 xy(localPosition());
    if (!Same(xy, a.localXY)) {
        _anchoredPosition = _anchoredPosition + (xy - a.localXY);
        // The record takes the new values as well, or the next call would mistake this move for a
        // layout change.
        _applied.anchoredPosition = _anchoredPosition;
        _applied.localXY = xy;
    }
}

void RectTransform::ApplyLayout(bool notify) {
    _inLayout = true;
    const Rect p = parentRect();
    const Vector2 ref = AnchorReference(p) + _anchoredPosition;
    const Vector3 current = localPosition();
    if (current.x != ref.x || current.y != ref.y) localPosition(Vector3(ref.x, ref.y, current.z));
    _applied.valid = true;
    _applied.anchorMin = _anchorMin;
    _applied.anchorMax = _anchorMax;
    _applied.pivot = _pivot;
    _applied.anchoredPosition = _anchoredPosition;
    _applied.sizeDelta = _sizeDelta;
    _applied.parent = p;
    _applied.localXY = ref;
    _applied.parentTransform = parent();
    // Cleared before children and components are told, so that layout changes they make on this
    // rectangle are applied and not dropped by the guard.
    _inLayout = false;

    const Vector2 size = rect().size();
    if (Same(size, _lastSize)) return;
    // Stored before the notifications, so a nested layout that ends at the same size stops at the
    // check above.
    _lastSize = size;
    // Children laid out against the old size follow (those already moved with the
    // position change above find nothing to do).
    for (Transform* child : children())
        if (auto* rt = dynamic_cast<RectTransform*>(child)) rt->OnPoseChanged();
    // Children have been updated by now even when components are not told. The size is already
    // stored, so a change made while the object is inactive is not announced later by a layout of
    // the same size.
    if (!notify || !sceneObject().activeInHierarchy()) return;
    const auto& comps = sceneObject().components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i];
        if (c == this || !c->isActiveAndEnabled()) continue;
        c->OnRectTransformDimensionsChange();
    }
}

}  // namespace platform
