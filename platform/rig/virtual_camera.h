#pragma once
// A virtual camera: a wish for where the real camera should be and what it should see.
// The CameraBrain on the main camera shows the live virtual camera with the highest
// priority and blends between them when that changes.
//
// Framing: with a follow target the camera's position is the target's position plus
// `followOffset` (in the target's own axes, or in world axes); with a look-at target it
// turns to face the target (plus `lookAtOffset`, world axes). Each can be damped: the
// damping time is roughly how long the camera takes to close a gap (0 = rigid). The
// rig writes the framed pose to the virtual camera's own transform. With neither target
// the transform is the pose exactly as a script left it: the rig does not touch it.
//
// As data:
//   {"type": "VirtualCamera", "_priority": 10, "_follow": {"ref": "player"},
//    "_followOffset": [0, 3, -6], "_followSpace": "Target", "_followDamping": 0.3,
//    "_lookAt": {"ref": "player"}, "_lookAtOffset": [0, 1, 0],
//    "_lens": {"fieldOfView": 70, "nearClipPlane": 0.3, "farClipPlane": 500},
//    "_customBlend": true, "_blendIn": {"style": "Linear", "time": 0.5}}

#include <cstdint>
#include <vector>

#include "platform/rig/camera_state.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace platform {

class CameraNoise;

#define EVOLVE_FOLLOW_SPACE_MEMBERS(X) X(Target) X(World)
EVOLVE_ENUM(FollowSpace, int, EVOLVE_FOLLOW_SPACE_MEMBERS)

class VirtualCamera : public Component {
public:
    ~VirtualCamera() override;

    int priority() const { return _priority; }
    void priority(int value) { _priority = value; }

    Transform* follow() const { return _follow.get(); }
    void follow(Transform* target) { _follow = target; }
    Transform* lookAt() const { return _lookAt.get(); }
    void lookAt(Transform* target) { _lookAt = target; }

    const Vector3& followOffset() const { return _followOffset; }
    void followOffset(const Vector3& value) { _followOffset = value; }
    FollowSpace followSpace() const { return _followSpace; }
    void followSpace(FollowSpace value) { _followSpace = value; }
    float followDamping() const { return _followDamping; }
    void followDamping(float seconds) { _followDamping = seconds; }
    const Vector3& lookAtOffset() const { return _lookAtOffset; }
    void lookAtOffset(const Vector3& value) { _lookAtOffset = value; }
    float lookAtDamping() const { return _lookAtDamping; }
    void lookAtDamping(float seconds) { _lookAtDamping = seconds; }

    const LensSettings& lens() const { return _lens; }
    LensSettings& lens() { return _lens; }
    void lens(const LensSettings& value) { _lens = value; }

    // The blend the brain uses when this camera goes live (its default blend unless set).
    bool hasCustomBlend() const { return _customBlend; }
    const BlendDefinition& blendIn() const { return _blendIn; }
    void blendIn(const BlendDefinition& value) {
        _blendIn = value;
        _customBlend = true;
    }
    void clearCustomBlend() { _customBlend = false; }

    // The noise component on this object, if any.
    CameraNoise* noise() const;

    // Live: enabled on an active object, so the brain may choose it.
    bool isLive() const { return isActiveAndEnabled(); }
    // Bumped at every enable: among equal priorities the latest enabled wins.
    std::uint64_t enableStamp() const { return _enableStamp; }

    // ---- brain use
    // Frames the pose for this frame (dt of the brain's clock). A camera not updated in the
    // previous frame snaps to its targets instead of damping towards them.
    void UpdateRig(float dt);
    // The pose with its noise, as last updated.
    const CameraState& state() const { return _state; }
    // Every live virtual camera, in the order they were enabled.
    static const std::vector<VirtualCamera*>& All();

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<VirtualCamera>& t);

private:
    int _priority = 10;
    Ref<Transform> _follow;
    Ref<Transform> _lookAt;
    Vector3 _followOffset{0, 0, -10};
    FollowSpace _followSpace = FollowSpace::Target;
    float _followDamping = 0;
    Vector3 _lookAtOffset;
    float _lookAtDamping = 0;
    LensSettings _lens;
    bool _customBlend = false;
    BlendDefinition _blendIn;

    CameraState _state;
    std::uint64_t _enableStamp = 0;
    std::int64_t _updatedFrame = -2;
};

}  // namespace platform
