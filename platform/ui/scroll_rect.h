#pragma once
// Scroll views and rectangular clipping.

#include "platform/data/fields.h"
#include "platform/scene/component.h"
#include "platform/ui/event_system.h"

namespace platform {

class RectTransform;

// Clips everything below it to its own rectangle (a scissor in screen pixels); pointer
// hits outside the rectangle do not reach what is below it either.
class RectMask2D : public Component {
public:
    static void Describe(TypeBuilder<RectMask2D>&) {}
};

#define EVOLVE_MOVEMENT_TYPE_MEMBERS(X) X(Unrestricted) X(Elastic) X(Clamped)
EVOLVE_ENUM(MovementType, int, EVOLVE_MOVEMENT_TYPE_MEMBERS)

// Drags `content` inside `viewport` (this object's rectangle when unset) along the
// enabled axes. Clamped stops at the ends; Elastic lets the content be pulled past an
// end with growing resistance and springs it back (in `elasticity` seconds) when let go;
// with inertia the content keeps moving after a release, slowing by decelerationRate
// (the fraction of speed left after one second). The content's anchoredPosition is what
// moves. Drags reach it from any graphic inside it that does not take drags itself.
class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    RectTransform* content() const { return _content.get(); }
    void content(RectTransform* value) { _content = value; }
    RectTransform* viewport() const;
    void viewport(RectTransform* value) { _viewport = value; }
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;

    Vector2 velocity() const { return _velocity; }
    void StopMovement() { _velocity = Vector2::zero(); }
    // 0..1 along each axis (0 = left / bottom end showing).
    Vector2 normalizedPosition() const;
    void normalizedPosition(Vector2 value);

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnLateUpdate() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<ScrollRect>& t);

private:
    // How far the content lies past the viewport's ends, if moved by `delta` (viewport units).
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    bool ContentBounds(Rect& content, Rect& view) const;

    Ref<RectTransform> _content;
    Ref<RectTransform> _viewport;
    Vector2 _velocity;
    Vector2 _pointerStartLocal;
    Vector2 _contentStartPosition;
    Vector2 _prevPosition;
    bool _dragging = false;
    int _dragPointer = 0;
};

}  // namespace platform
