#pragma once
// Flat images in the world: a sprite on a quad facing -z, and trails behind moving objects.

#include <cstdint>
#include <vector>

#include "platform/render/graphics.h"
#include "platform/render/renderer.h"

namespace platform {

class SpriteRenderer : public Renderer {
public:
    Texture* sprite() const { return _sprite.get(); }
    void sprite(Texture* value) { _sprite = value; }
    Color color = Color::white();
    bool flipX = false;
    bool flipY = false;
    // Texture pixels per world unit (a 100 px tall sprite is one unit tall).
    float pixelsPerUnit = 100;

    // Size of the quad in local units.
    Vector2 size() const;
    Bounds bounds() const override;
    void Collect(const CameraView& view, std::vector<DrawItem>& out) override;
    void DrawCustom(const CameraView& view, const DrawItem& item) override;

    static void Describe(TypeBuilder<SpriteRenderer>& t);

private:
    Ref<Texture> _sprite;
};

// A camera-facing ribbon along the recent path of its object. Points older than `time`
// fade out; a disabled trail, or one not emitting, adds no points (a disabled one also
// drops what it had).
class TrailRenderer : public Renderer {
public:
    float time = 1;  // seconds a point lives
    float startWidth = 0.5f;
    float endWidth = 0;
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.1f;
    bool emitting = true;

    int positionCount() const { return static_cast<int>(_count); }
    Vector3 GetPosition(int index) const;  // 0: oldest
    void Clear() { _count = 0; }

    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

    Bounds bounds() const override;
    void Collect(const CameraView& view, std::vector<DrawItem>& out) override;
    void DrawCustom(const CameraView& view, const DrawItem& item) override;

    static void Describe(TypeBuilder<TrailRenderer>& t);
    static constexpr int kMaxPoints = 256;

private:
    struct Point {
        Vector3 position;
        double born = 0;
    };
    const Point& At(std::size_t i) const { return _points[(_head + i) % kMaxPoints]; }
    Point _points[kMaxPoints];
    std::size_t _head = 0;  // oldest
    std::size_t _count = 0;
    std::vector<detail::DynamicVertex> _vertices;
};

}  // namespace platform
