#pragma once
// UI rectangles: a transform whose place and size follow its parent's rectangle.
//
// Each corner of the rectangle is tied to a point of the parent's rectangle given as a
// fraction of it (anchorMin, anchorMax; equal anchors tie the whole rectangle to one
// point). sizeDelta is the size beyond the anchors' span, anchoredPosition the pivot's
// offset from the anchor point (both in the parent's units), and pivot the point of the
// rectangle (0..1) that the position and rotation refer to.
//
// The local position follows the layout: it is written whenever the layout or the
// parent's size changes. Setting the position directly (localPosition, position, a
// tween) is kept and moves anchoredPosition with it. A new parent keeps the anchored
// layout (the rectangle takes its place in the new parent), also for copies made under
// a parent.
//
// The rectangle at the root of a canvas is sized by the canvas (its screen or reference
// size). Components on the object get OnRectTransformDimensionsChange() when the size of
// rect() changes, the screen's resize included. Sibling order is draw order.

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/scene/transform.h"

namespace platform {

class RectTransform : public Transform {
public:
#define EVOLVE_RECT_TRANSFORM_AXIS_MEMBERS(X) X(Horizontal) X(Vertical)
    EVOLVE_MEMBER_ENUM(Axis, int, EVOLVE_RECT_TRANSFORM_AXIS_MEMBERS)
#define EVOLVE_RECT_TRANSFORM_EDGE_MEMBERS(X) X(Left) X(Right) X(Top) X(Bottom)
    EVOLVE_MEMBER_ENUM(Edge, int, EVOLVE_RECT_TRANSFORM_EDGE_MEMBERS)

    RectTransform();
    ~RectTransform() override;

    Vector2 anchorMin() const { return _anchorMin; }
    void anchorMin(Vector2 value);
    Vector2 anchorMax() const { return _anchorMax; }
    void anchorMax(Vector2 value);
    Vector2 pivot() const { return _pivot; }
    void pivot(Vector2 value);
    Vector2 anchoredPosition() const { return _anchoredPosition; }
    void anchoredPosition(Vector2 value);
    Vector2 sizeDelta() const { return _sizeDelta; }
    void sizeDelta(Vector2 value);
    // The lower-left and upper-right corners' offsets from their anchors.
    Vector2 offsetMin() const;
    void offsetMin(Vector2 value);
    Vector2 offsetMax() const;
    void offsetMax(Vector2 value);

    // The rectangle in local units, relative to the pivot.
    Rect rect() const;
    // Lower-left, upper-left, upper-right, lower-right, in world space.
    void GetWorldCorners(Vector3 corners[4]) const;
    void GetLocalCorners(Vector3 corners[4]) const;

    // Makes the size along an axis `size`, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Ties the rectangle to one edge of the parent: `inset` from it, `size` long along it.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The parent rectangle the layout uses (zero without a rectangle parent).
    Rect parentRect() const;
    // Re-applies the layout now (the engine does this by itself on every change).
    void ForceUpdateRectTransform();

    static void Describe(TypeBuilder<RectTransform>& t);

protected:
    void OnPoseChanged() override;

private:
    friend class Canvas;
    void Relayout();
    void ApplyLayout(bool notify);
    Vector2 AnchorReference(const Rect& parent) const;

    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition{};
    Vector2 _sizeDelta{100, 100};

    // What the layout was last applied from, to tell a layout change from a direct move.
    struct Applied {
        bool valid = false;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect parent;
        Vector2 localXY;
        const Transform* parentTransform = nullptr;
    };
    Applied _applied;
    Vector2 _lastSize{100, 100};  // rect() size at the last layout
    bool _inLayout = false;
};

}  // namespace platform
