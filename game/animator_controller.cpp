/*
 * Drives an animator's speed parameter from the game state. The component listens to the
 * controller's state event between creation and destruction, and each handled state ends in
 * SetAnimSpeed.
 */
#include "game/animator_controller.h"

#include "platform/animation/animator.h"
#include "platform/scene/scene_object.h"

AnimatorController::AnimatorController()
        : SPEED_ANIM_STRINGTOHASH(platform::Animator::StringToHash(SPEED_ANIM_PARAM)) {}

void AnimatorController::Describe(platform::TypeBuilder<AnimatorController>& t) {
    t.Field("_animator", &AnimatorController::_animator);
}

void AnimatorController::OnCreate() {
    GameController::_OnGameStateChanged.Add(this, &AnimatorController::OnGameStateChanged);
    SetAnimSpeed(1);
}

void AnimatorController::OnDestroy() {
    GameController::_OnGameStateChanged.Remove(this, &AnimatorController::OnGameStateChanged);
}

void AnimatorController::SetAnimSpeed(float speed) {
    if (platform::Animator* animator = _animator.get()) animator->SetFloat(SPEED_ANIM_STRINGTOHASH, speed);
}

void AnimatorController::OnGameStateChanged(EGameState state) {
    switch (state) {
        case EGameState::FRONT_END:
        case EGameState::LAUNCH: SetAnimSpeed(0); break;
        case EGameState::FOLLOW_PLAYER: SetAnimSpeed(1); break;
        // Other states keep the last speed: a model set running by FOLLOW_PLAYER runs on through
        // RAMP until LAUNCH sets 0.
        default: break;
    }
}
