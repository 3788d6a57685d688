#pragma once
// Axis-aligned 2D rectangle by corner (x, y) and size. In screen pixels y grows upwards, so (x, y)
// is the bottom-left corner there; in the immediate-mode GUI it is the top-left.

#include <string>

#include "platform/math/mathf.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
    constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static constexpr Rect zero() { return {}; }
    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr Vector2 min() const { return {xMin(), yMin()}; }
    constexpr Vector2 max() const { return {xMax(), yMax()}; }

    // Edge setters keep the opposite edge where it is (the size changes).
    constexpr void xMin(float v) {
        const float oldMax = xMax();
        x = v;
        width = oldMax - x;
    }
    constexpr void yMin(float v) {
        const float oldMax = yMax();
        y = v;
        height = oldMax - y;
    }
    constexpr void xMax(float v) { width = v - x; }
    constexpr void yMax(float v) { height = v - y; }
    constexpr void min(Vector2 v) {
        xMin(v.x);
        yMin(v.y);
    }
    constexpr void max(Vector2 v) {
        xMax(v.x);
        yMax(v.y);
    }
    // Position and centre setters move the rectangle (the size stays).
    constexpr void position(Vector2 v) {
        x = v.x;
        y = v.y;
    }
    constexpr void size(Vector2 v) {
        width = v.x;
        height = v.y;
    }
    constexpr void center(Vector2 v) {
        x = v.x - width * 0.5f;
        y = v.y - height * 0.5f;
    }
    constexpr void Set(float x_, float y_, float width_, float height_) {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
    }

    // Half-open: the min edges are inside, the max edges are not.
    constexpr bool Contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
    constexpr bool Contains(Vector3 p) const { return Contains(Vector2(p.x, p.y)); }
    // With allowInverse, a rectangle of negative width or height counts as the area it spans.
    constexpr bool Contains(Vector2 p, bool allowInverse) const {
        return allowInverse ? Normalized(*this).Contains(p) : Contains(p);
    }
    // True when the interiors share area (touching edges do not overlap).
    constexpr bool Overlaps(const Rect& o) const {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    constexpr bool Overlaps(const Rect& o, bool allowInverse) const {
        return allowInverse ? Normalized(*this).Overlaps(Normalized(o)) : Overlaps(o);
    }

    // Same area with non-negative width and height.
    static constexpr Rect Normalized(Rect r) {
        if (r.width < 0.0f) {
            r.x += r.width;
            r.width = -r.width;
        }
        if (r.height < 0.0f) {
            r.y += r.height;
            r.height = -r.height;
        }
        return r;
    }
    // Smallest rectangle holding both.
    static constexpr Rect Union(const Rect& a, const Rect& b) {
        const Rect na = Normalized(a);
        const Rect nb = Normalized(b);
        return MinMaxRect(Mathf::Min(na.xMin(), nb.xMin()), Mathf::Min(na.yMin(), nb.yMin()),
                          Mathf::Max(na.xMax(), nb.xMax()), Mathf::Max(na.yMax(), nb.yMax()));
    }
    // Point for fractional coordinates (0..1 across the rectangle), and back (clamped to 0..1).
    static constexpr Vector2 NormalizedToPoint(const Rect& r, Vector2 normalized) {
        return {Mathf::LerpUnclamped(r.x, r.xMax(), normalized.x), Mathf::LerpUnclamped(r.y, r.yMax(), normalized.y)};
    }
    static constexpr Vector2 PointToNormalized(const Rect& r, Vector2 point) {
        return {Mathf::InverseLerp(r.x, r.xMax(), point.x), Mathf::InverseLerp(r.y, r.yMax(), point.y)};
    }

    std::string ToString() const;
};

// Exact, so that any change of a rectangle (a safe area, a screen size) is seen as a change.
constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

}  // namespace platform
