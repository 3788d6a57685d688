/*
 * Scrolls by writing the content's anchoredPosition, in response to drags, to leftover velocity or
 * spring-back, and to a requested normalized position. These paths end in
 * SetContentAnchoredPosition, which holds the disabled axes still. ContentBounds measures the
 * content in the viewport's local space, and CalculateOffset turns that into the correction that
 * brings it back within the ends. During a drag OnDrag places the content while OnLateUpdate
 * estimates its velocity, which OnLateUpdate then spends after the release.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "platform/scene/scene_object.h"
#include "platform/time/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_geometry.h"

namespace platform {

namespace {
// Turns an overshoot into a smaller one that grows ever more slowly and stays below viewSize: 100
// past the end of a view of 100 gives (1 - 1 / 1.55) * 100, about 35.5. The sign is kept, and an
// empty view returns 0 before the division.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1.0f - 1.0f / ((std::fabs(overStretching) * 0.55f / viewSize) + 1.0f)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

void ScrollRect::Describe(TypeBuilder<ScrollRect>& t) {
    t.Field("_content", &ScrollRect::_content)
        .Field("_viewport", &ScrollRect::_viewport)
        .Field("_horizontal", &ScrollRect::horizontal)
        .Field("_vertical", &ScrollRect::vertical)
        .Field("_movementType", &ScrollRect::movementType)
        .Field("_elasticity", &ScrollRect::elasticity)
        .Field("_inertia", &ScrollRect::inertia)
        .Field("_decelerationRate", &ScrollRect::decelerationRate);
}

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = _viewport.get()) return v;
    return dynamic_cast<RectTransform*>(&transform());
}

// Takes the box around all four transformed corners, so content that is scaled or rotated against
// the viewport is still measured in viewport units. The outputs are set only when it returns true.
bool ScrollRect::ContentBounds(Rect& content, Rect& view) const {
    RectTransform* c = _content.get();
    RectTransform* v = viewport();
    if (!c || !v) return false;
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    Vector2 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    Vector2 hi = -lo;
    for (const Vector3& w : corners) {
        const Vector3 l = v->InverseTransformPoint(w);
        lo = Vector2::Min(lo, Vector2(l.x, l.y));
        hi = Vector2::Max(hi, Vector2(l.x, l.y));
    }
    content = Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
    view = v->rect();
    return true;
}

// The result is the move to add, not the overshoot itself: content 0..300 in a view 0..100, moved
// by 20, leaves a gap at the low end and gives -20. Callers add it straight to anchoredPosition,
// which fits when the content's parent has the viewport's scale and orientation.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Rect content, view;
    if (!ContentBounds(content, view)) return offset;
    // A content smaller than the view is held at the view's upper / left edge.
    auto axisOffset = [&](float cmin, float cmax, float vmin, float vmax, bool topAligned) {
        const float size = cmax - cmin, viewSize = vmax - vmin;
        if (size < viewSize) {
            return topAligned ? vmax - cmax : vmin - cmin;
        }
        const float minOffset = vmin - cmin;
        const float maxOffset = vmax - cmax;
        // Overshoots within 0.001 count as none, so rounding in the corner transforms does not
        // keep content at rest moving.
        if (minOffset < -0.001f) return minOffset;
        if (maxOffset > 0.001f) return maxOffset;
        return 0.0f;
    };
    if (horizontal)
        offset.x = axisOffset(content.xMin() + delta.x, content.xMax() + delta.x, view.xMin(), view.xMax(), false);
    if (vertical)
        offset.y = axisOffset(content.yMin() + delta.y, content.yMax() + delta.y, view.yMin(), view.yMax(), true);
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = _content.get();
    if (!c) return;
    const Vector2 now = c->anchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    // An unchanged position is not written, which spares the content a layout pass.
    if (position != now) c->anchoredPosition(position);
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* v = viewport();
    if (!_content || !v || !isActiveAndEnabled()) return;
    Canvas* cv = nullptr;
    for (const Transform* t = &transform(); t && !cv; t = t->parent()) cv = t->sceneObject().GetComponent<Canvas>();
    // Without a canvas above, the point is converted with a null camera.
    Camera* cam = cv ? cv->eventCamera() : nullptr;
    // From where the finger went down: the content follows it exactly, the drag
    // threshold included.
    if (!UiGeometry::ScreenPointToLocalPointInRectangle(*v, data.pressPosition, cam, _pointerStartLocal)) return;
    _contentStartPosition = _content->anchoredPosition();
    _velocity = Vector2::zero();
    _dragging = true;
    _dragPointer = data.pointerId;
}

// The position is computed from the drag's start and not from the last event, so resistance or
// clamping applied earlier does not add up, and the content meets the finger again on the way
// back.
void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* v = viewport();
    if (!_dragging || data.pointerId != _dragPointer || !_content || !v) return;
    Canvas* cv = nullptr;
    for (const Transform* t = &transform(); t && !cv; t = t->parent()) cv = t->sceneObject().GetComponent<Canvas>();
    Camera* cam = cv ? cv->eventCamera() : nullptr;
    Vector2 local;
    if (!UiGeometry::ScreenPointToLocalPointInRectangle(*v, data.position, cam, local)) return;
    Vector2 position = _contentStartPosition + (local - _pointerStartLocal);
    // ContentBounds measures the content where it is now, so the wanted position is passed as a
    // difference from the current one.
    const Vector2 offset = CalculateOffset(position - _content->anchoredPosition());
    position = position + offset;
    // The position now lies exactly at the end; this puts back a damped part of the overshoot. An
    // offset of -100 in a view of 100 leaves the content about 35.5 past the end.
    if (movementType == MovementType::Elastic) {
        const Rect view = v->rect();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.height);
    }
    SetContentAnchoredPosition(position);
    data.Use();
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
    // Another pointer's release does not end the drag.
    if (data.pointerId == _dragPointer) _dragging = false;
}

void ScrollRect::OnDisable() {
    _dragging = false;
    _velocity = Vector2::zero();
}

void ScrollRect::OnLateUpdate() {
    RectTransform* c = _content.get();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime();
    // Also keeps the velocity division below from dividing by zero. Unscaled time lets scrolling
    // go on while game time is paused.
    if (dt <= 0) return;
    Vector2 offset = CalculateOffset(Vector2::zero());
    if (!_dragging && (offset != Vector2::zero() || _velocity != Vector2::zero())) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
                // SmoothDamp updates speed in place, so the spring starts from the release
                // velocity and hands its own on to the next frame.
                float speed = At(_velocity, axis);
                const float from = At(position, axis);
                At(position, axis) = Mathf::SmoothDamp(from, from + At(offset, axis), speed, elasticity,
                                                       std::numeric_limits<float>::infinity(), dt);
                if (std::fabs(speed) < 1) speed = 0;
                At(_velocity, axis) = speed;
            } else if (inertia) {
                float& v = At(_velocity, axis);
                // The power makes the slowdown independent of frame rate: at 0.135 a speed of 1000
                // is down to 135 after one second, however many frames that took. Below 1 unit per
                // second it is cut to 0, as decay alone would hardly get there.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                At(position, axis) += v * dt;
            } else {
                At(_velocity, axis) = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            position = position + CalculateOffset(position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (_dragging && inertia) {
        const Vector2 now = c->anchoredPosition();
        const Vector2 v = (now - _prevPosition) / dt;
        // Blends towards the latest speed to even out jumps between frames; at 60 frames per
        // second each step covers about a sixth of the difference.
        _velocity = Vector2::Lerp(_velocity, v, dt * 10);
    }
    // Recorded outside drags too, so the first frame of a drag measures from a recent position.
    _prevPosition = c->anchoredPosition();
}

// The share of the hidden length that lies before the view's low edge: content 300 wide starting
// at -50 in a view 0..100 gives 50 / 200 = 0.25. An axis whose content fits reports 0.
Vector2 ScrollRect::normalizedPosition() const {
    Rect content, view;
    if (!ContentBounds(content, view)) return Vector2::zero();
    auto axis = [](float cmin, float csize, float vmin, float vsize) {
        if (csize <= vsize) return 0.0f;
        return Mathf::Clamp01((vmin - cmin) / (csize - vsize));
    };
    return Vector2(axis(content.xMin(), content.width, view.xMin(), view.width),
                   axis(content.yMin(), content.height, view.yMin(), view.height));
}

// Works backwards from the getter: 0.25 with the same sizes wants the content to start at -50, and
// the position shifts by the difference from where it starts now. An axis that fits is left alone.
// The velocity is kept, so a glide goes on from the new place unless StopMovement is called.
void ScrollRect::normalizedPosition(Vector2 value) {
    Rect content, view;
    RectTransform* c = _content.get();
    if (!c || !ContentBounds(content, view)) return;
    Vector2 position = c->anchoredPosition();
    if (content.width > view.width)
        position.x += (view.xMin() - (content.width - view.width) * Mathf::Clamp01(value.x)) - content.xMin();
    if (content.height > view.height)
        position.y += (view.yMin() - (content.height - view.height) * Mathf::Clamp01(value.y)) - content.yMin();
    SetContentAnchoredPosition(position);
}

}  // namespace platform
