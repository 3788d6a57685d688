#include "platform/rig/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/rig/camera_noise.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

namespace {
std::vector<VirtualCamera*>& LiveList() {
    static std::vector<VirtualCamera*> list;
    return list;
}
std::uint64_t g_nextStamp = 0;

void Unlist(VirtualCamera* camera) {
    auto& list = LiveList();
    list.erase(std::remove(list.begin(), list.end(), camera), list.end());
}

// The share of the remaining gap closed in dt, so that about 99% is closed after
// `damping` seconds whatever the frame rate.
float DampFactor(float dt, float damping) {
    if (!(damping > 0.0f)) return 1.0f;                  // rigid
    if (!(dt > 0.0f)) return 0.0f;                       // no time passed: no motion
    return 1.0f - std::exp(-4.6051702f * dt / damping);  // ln(100)
}
}  // namespace

VirtualCamera::~VirtualCamera() { Unlist(this); }

void VirtualCamera::Describe(TypeBuilder<VirtualCamera>& t) {
    t.Field("_priority", &VirtualCamera::_priority)
        .Field("_follow", &VirtualCamera::_follow)
        .Field("_followOffset", &VirtualCamera::_followOffset)
        .Field("_followSpace", &VirtualCamera::_followSpace)
        .Field("_followDamping", &VirtualCamera::_followDamping)
        .Field("_lookAt", &VirtualCamera::_lookAt)
        .Field("_lookAtOffset", &VirtualCamera::_lookAtOffset)
        .Field("_lookAtDamping", &VirtualCamera::_lookAtDamping)
        .Field("_lens", &VirtualCamera::_lens)
        .Field("_customBlend", &VirtualCamera::_customBlend)
        .Field("_blendIn", &VirtualCamera::_blendIn);
}

const std::vector<VirtualCamera*>& VirtualCamera::All() { return LiveList(); }

void VirtualCamera::OnEnable() {
    _enableStamp = ++g_nextStamp;
    _updatedFrame = -2;  // whatever it framed before is stale: snap on the next update
    Unlist(this);
    LiveList().push_back(this);
}

void VirtualCamera::OnDisable() { Unlist(this); }

CameraNoise* VirtualCamera::noise() const { return GetComponent<CameraNoise>(); }

void VirtualCamera::UpdateRig(float dt) {
    const std::int64_t frame = Time::frameCount();
    if (_updatedFrame == frame) return;  // two brains (or a blend) read the same frame
    const bool snap = _updatedFrame != frame - 1;
    _updatedFrame = frame;

    Transform& own = transform();
    Vector3 position = own.position();
    Quaternion rotation = own.rotation();
    Transform* follow = _follow.get();
    Transform* aim = _lookAt.get();

    if (follow) {
        const Vector3 offset = _followSpace == FollowSpace::Target ? follow->rotation() * _followOffset : _followOffset;
        const Vector3 desired = follow->position() + offset;
        position = snap ? desired : Vector3::LerpUnclamped(position, desired, DampFactor(dt, _followDamping));
    }
    if (aim) {
        _state.aim = aim->position() + _lookAtOffset;
        const Vector3 direction = _state.aim - position;
        if (direction.sqrMagnitude() > 1e-12f) {
            // Looking straight up or down has no heading of its own: keep the current one.
            const Vector3 dir = direction.normalized();
            const Vector3 up =
                std::fabs(Vector3::Dot(dir, Vector3::up())) > 0.9999f ? rotation * Vector3::up() : Vector3::up();
            const Quaternion desired = Quaternion::LookRotation(dir, up);
            rotation = snap ? desired : Quaternion::SlerpUnclamped(rotation, desired, DampFactor(dt, _lookAtDamping));
        }
    }
    // Scripts (and the editor's eye) read the framed pose from the transform.
    if (follow || aim) own.SetPositionAndRotation(position, rotation);

    _state.hasAim = aim != nullptr;
    _state.position = position;
    _state.rotation = rotation;
    _state.lens = _lens;

    CameraNoise* shake = noise();
    if (shake && shake->isActiveAndEnabled()) {
        shake->Advance(dt);
        if (!shake->isStill()) {
            Vector3 positionOffset, rotationOffset;
            shake->Sample(positionOffset, rotationOffset);
            _state.position = position + rotation * positionOffset;
            _state.rotation = rotation * Quaternion::Euler(rotationOffset);
        }
    }
}

}  // namespace platform
