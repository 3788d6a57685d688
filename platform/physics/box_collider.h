#pragma once
// An oriented box shape: `center` and `size` in the object's local space. An object may
// carry several boxes.

#include "platform/data/math_fields.h"
#include "platform/physics/collider.h"

namespace platform {

class BoxCollider : public Collider {
public:
    const Vector3& center() const { return _center; }
    void center(const Vector3& value);
    const Vector3& size() const { return _size; }
    // Negative components are taken as their magnitude.
    void size(const Vector3& value);

    static void Describe(TypeBuilder<BoxCollider>& t);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale, Vector3& offset) override;

private:
    Vector3 _center{0, 0, 0};
    Vector3 _size{1, 1, 1};
};

}  // namespace platform
