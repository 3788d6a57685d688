/*
 * Mixes two camera snapshots by an eased clock and writes the result to a live camera on each
 * update. The Update that takes a camera refreshes the end state and hands over to the plain one,
 * which does the stepping. Each result comes from the unchanged start state and not from the
 * previous result, so rounding does not pile up.
 */
#include "framework/camera/camera_blend.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/render/camera.h"

namespace QuarroEngine {

CameraBlend::CameraBlend(platform::Camera* blendCamera, const CameraState& start, const CameraState& target,
                         float duration, Easing::EaseType easeType, std::function<void()> onComplete)
        : _blendCamera(blendCamera),
          _duration(duration),
          _easeType(easeType),
          _onComplete(std::move(onComplete)),
          _startState(start),
          _targetState(target),
          _blendState(start) {
    // Written as a negation to catch NaN too, since comparing it with 0 yields false.
    if (!(_duration >= 0)) {
        platform::Log::Error(std::string(LOG_TAG) + "A blend needs a duration of 0 or more seconds; blending at once.");
        _duration = 0;
    }
    if (!_blendCamera) platform::Log::Error(std::string(LOG_TAG) + "No camera to blend.");
    else _blendState.CopyTo(_blendCamera.get());
}

void CameraBlend::Update(const platform::Camera* targetCamera, float dt) {
    if (targetCamera) _targetState.CopyFrom(targetCamera);
    else platform::Log::Error(std::string(LOG_TAG) + "Update: no target camera; keeping the last target.");
    Update(dt);
}

void CameraBlend::Update(float dt) {
    // A negative dt counts as 0. At 0.9 of 1.0, a dt of 0.3 gives exactly 1.0, which the
    // completion test needs.
    _clock = std::min(_clock + std::max(dt, 0.0f), _duration);
    // A zero-length blend is a cut: the easing curves divide by the duration.
    const float eased = _duration > 0 ? Easing::Ease(_easeType, _clock, _duration, 0.0f, 1.0f) : 1.0f;
    CameraState::Lerp(_startState, _targetState, eased, _blendState);
    if (_blendCamera) {
        _blendState.CopyTo(_blendCamera.get());
    } else if (!_warnedNoCamera) {
        _warnedNoCamera = true;
        platform::Log::Warning(std::string(LOG_TAG) + "The blended camera is gone; the blend only runs its clock.");
    }
    // A blend of length 0 is complete from construction, yet the callback waits for the first
    // Update.
    if (_clock >= _duration && _onComplete) _onComplete();
}

}  // namespace QuarroEngine
