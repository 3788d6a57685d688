#pragma once
// The brain on the main camera's object: every late frame it shows the live virtual
// camera with the highest priority (ties: the one enabled last) on the Camera beside it,
// pose and lens. When that choice changes it blends from what was on screen to the new
// camera over the incoming camera's custom blend, or `defaultBlend` (EaseInOut over 2 s);
// during a blend the ACTIVE camera is already the incoming one (a shake aimed at "the
// active camera" shakes where the view is going). With no live virtual camera the Camera
// is left where it is.
//
// It runs after every other late-frame step, so a script that places a virtual camera in
// its own late step is seen in the same frame. Blends and noise follow scaled time unless
// `ignoreTimeScale` is set.
//
// As data: {"type": "CameraBrain", "_defaultBlend": {"style": "Linear", "time": 1},
//           "_ignoreTimeScale": false}

#include "platform/core/event.h"
#include "platform/rig/camera_state.h"
#include "platform/rig/virtual_camera.h"
#include "platform/scene/component.h"

namespace platform {

class Camera;

// A blend in progress.
struct CameraBlend {
    Ref<VirtualCamera> from;  // null when blending from a frozen pose (an interrupted blend)
    Ref<VirtualCamera> to;
    CameraState fromState;  // the outgoing pose, followed while `from` stays live
    BlendDefinition definition;
    float elapsed = 0;  // seconds on the brain's clock

    float duration() const { return definition.time; }
    // 0..1 of the blend time.
    float progress() const { return duration() > 0 ? Mathf::Clamp01(elapsed / duration()) : 1.0f; }
    // The incoming camera's weight (the eased progress).
    float weight() const { return definition.Weight(progress()); }
};

class CameraBrain : public Component {
public:
    // The brain on the camera's object (the main camera when null); null when there is none.
    static CameraBrain* Get(Camera* camera = nullptr);

    const BlendDefinition& defaultBlend() const { return _defaultBlend; }
    void defaultBlend(const BlendDefinition& value) { _defaultBlend = value; }
    bool ignoreTimeScale() const { return _ignoreTimeScale; }
    void ignoreTimeScale(bool value) { _ignoreTimeScale = value; }

    // The live camera shown (the incoming one during a blend).
    VirtualCamera* activeVirtualCamera() const { return _active.get(); }
    bool isBlending() const { return _blending; }
    // The blend in progress, or null.
    const CameraBlend* activeBlend() const { return _blending ? &_blend : nullptr; }
    // What the brain last put on the camera.
    const CameraState& outputState() const { return _output; }
    bool hasOutput() const { return _hasOutput; }

    // Raised when the live camera changes: (incoming, outgoing or null).
    Event<VirtualCamera*, VirtualCamera*>& cameraActivated() { return _activated; }

    // Chooses, frames, blends and drives the camera now (the frame loop does this each
    // late frame; tools call it after moving cameras by hand).
    void ManualUpdate();

    void OnLateUpdate() override { ManualUpdate(); }
    void OnEnable() override;

    static void Describe(TypeBuilder<CameraBrain>& t);

private:
    VirtualCamera* Choose() const;
    void Apply(const CameraState& state);

    BlendDefinition _defaultBlend;
    bool _ignoreTimeScale = false;

    Ref<VirtualCamera> _active;
    CameraBlend _blend;
    bool _blending = false;
    CameraState _output;
    bool _hasOutput = false;
    bool _warnedNoCamera = false;
    std::int64_t _updatedFrame = -1;
    Event<VirtualCamera*, VirtualCamera*> _activated;
};

}  // namespace platform
