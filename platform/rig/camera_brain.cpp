#include "platform/rig/camera_brain.h"

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

void CameraBrain::Describe(TypeBuilder<CameraBrain>& t) {
    // Late among late steps: virtual cameras placed by scripts this frame are seen this frame.
    t.Field("_defaultBlend", &CameraBrain::_defaultBlend)
        .Field("_ignoreTimeScale", &CameraBrain::_ignoreTimeScale)
        .ExecutionOrder(10000);
}

CameraBrain* CameraBrain::Get(Camera* camera) {
    if (!camera) camera = Camera::main();
    return camera ? camera->GetComponent<CameraBrain>() : nullptr;
}

void CameraBrain::OnEnable() {
    // Coming back after a pause in control: show the chosen camera at once, not a blend
    // from wherever the view was left.
    _warnedNoCamera = false;
    _hasOutput = false;
    _blending = false;
    _active = nullptr;
}

VirtualCamera* CameraBrain::Choose() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : VirtualCamera::All()) {
        if (!v->isLive()) continue;
        if (!best || v->priority() > best->priority() ||
            (v->priority() == best->priority() && v->enableStamp() > best->enableStamp()))
            best = v;
    }
    return best;
}

void CameraBrain::ManualUpdate() {
    const std::int64_t frame = Time::frameCount();
    const bool newFrame = frame != _updatedFrame;
    _updatedFrame = frame;
    // A second call in one frame re-chooses and re-applies but does not advance the clock.
    float dt = _ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (!newFrame) dt = 0;

    if (_blending) _blend.elapsed += dt;

    VirtualCamera* best = Choose();
    VirtualCamera* previous = _active.get();
    if (best != previous) {
        _active = best;
        if (!best) {
            _blending = false;  // nothing to show: the camera stays where it was
            _activated.Raise(nullptr, previous);
            return;
        }
        const BlendDefinition definition = best->hasCustomBlend() ? best->blendIn() : _defaultBlend;
        if (_hasOutput && !definition.isCut()) {
            CameraBlend blend;
            // Interrupting a blend starts the next one from the mix on screen, held still.
            if (!_blending && previous && previous->isLive()) blend.from = previous;
            blend.fromState = _output;
            blend.to = best;
            blend.definition = definition;
            blend.elapsed = 0;
            _blend = blend;
            _blending = true;
        } else {
            _blending = false;
        }
        _activated.Raise(best, previous);
    }
    if (!best) return;

    best->UpdateRig(dt);
    if (_blending) {
        if (VirtualCamera* from = _blend.from.get(); from && from->isLive() && from != best) {
            from->UpdateRig(dt);
            _blend.fromState = from->state();
        }
        if (_blend.elapsed >= _blend.duration()) {
            _blending = false;
            _blend.from = nullptr;
        }
    }
    Apply(_blending ? CameraState::Lerp(_blend.fromState, best->state(), _blend.weight()) : best->state());
}

void CameraBrain::Apply(const CameraState& state) {
    _output = state;
    _hasOutput = true;
    Camera* camera = GetComponent<Camera>();
    if (!camera) {
        if (!_warnedNoCamera)
            Log::Warning("CameraBrain on '" + sceneObject().name() + "' has no Camera beside it to drive");
        _warnedNoCamera = true;
        return;
    }
    transform().SetPositionAndRotation(state.position, state.rotation);
    camera->fieldOfView = state.lens.fieldOfView;
    camera->nearClipPlane = state.lens.nearClipPlane;
    camera->farClipPlane = state.lens.farClipPlane;
}

}  // namespace platform
