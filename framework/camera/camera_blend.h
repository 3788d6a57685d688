#pragma once
// Moves a real camera from one snapshot to another over a duration along an easing curve.
// The owner calls Update each frame; the target may keep moving (Update with a target
// camera re-captures it every time), so the blend lands on wherever the target is.

#include <functional>

#include "framework/camera/camera_state.h"
#include "framework/util/easing.h"
#include "platform/core/object.h"

namespace platform {
class Camera;
}

namespace QuarroEngine {

class CameraBlend {
public:
    static constexpr const char* LOG_TAG = "[CameraBlend] ";

    // Writes the start state to `blendCamera` at once. `onComplete` may be empty.
    CameraBlend(platform::Camera* blendCamera, const CameraState& start, const CameraState& target, float duration,
                Easing::EaseType easeType, std::function<void()> onComplete = {});

    // Re-captures `targetCamera` as the target, then advances.
    void Update(const platform::Camera* targetCamera, float dt);
    // Advances the clock by dt (never past the duration), writes the blended state to the
    // camera, and once the end is reached calls the completion on every update.
    void Update(float dt);

    platform::Camera* _pBlendCamera() const { return _blendCamera.get(); }
    float _pDuration() const { return _duration; }
    float _pClock() const { return _clock; }
    bool _pIsComplete() const { return _clock >= _duration; }
    const CameraState& _pStartState() const { return _startState; }
    const CameraState& _pTargetState() const { return _targetState; }
    const CameraState& _pBlendState() const { return _blendState; }

private:
    platform::Ref<platform::Camera> _blendCamera;
    float _duration = 0;
    Easing::EaseType _easeType = Easing::EaseType::Linear;
    std::function<void()> _onComplete;
    CameraState _startState;
    CameraState _targetState;
    CameraState _blendState;
    float _clock = 0;
    bool _warnedNoCamera = false;
};

}  // namespace QuarroEngine
