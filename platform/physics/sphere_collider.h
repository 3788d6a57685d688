#pragma once
// A sphere shape: `center` in local space, `radius` scaled by the largest axis of the
// object's scale.

#include "platform/data/math_fields.h"
#include "platform/physics/collider.h"

namespace platform {

class SphereCollider : public Collider {
public:
    const Vector3& center() const { return _center; }
    void center(const Vector3& value);
    float radius() const { return _radius; }
    void radius(float value);

    static void Describe(TypeBuilder<SphereCollider>& t);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale, Vector3& offset) override;

private:
    Vector3 _center{0, 0, 0};
    float _radius = 0.5f;
};

}  // namespace platform
