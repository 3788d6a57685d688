#pragma once
// Runs or stops an animated model (the running man, say) with the game: still on the
// front end and once launched, running while the player follows the track.

#include "game/game_controller.h"
#include "platform/animation/animator.h"
#include "platform/data/fields.h"
#include "platform/scene/component.h"

class AnimatorController : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[AnimatorController] ";
    static constexpr const char* SPEED_ANIM_PARAM = "Speed_f";

    AnimatorController();

    // Sets the animator's "Speed_f"; nothing without an animator.
    void SetAnimSpeed(float speed);

    platform::Animator* _pAnimator() const { return _animator.get(); }
    void _pAnimator(platform::Animator* value) { _animator = value; }

    void OnCreate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<AnimatorController>& t);

    // The engine's hash of "Speed_f", taken once per component.
    const int SPEED_ANIM_STRINGTOHASH;

private:
    void OnGameStateChanged(EGameState state);

    platform::Ref<platform::Animator> _animator;
};
