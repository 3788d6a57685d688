/*
 * Turns a screen's tween starts into an Animator bool and passes the end of the clips back to the
 * ScreenBase on the same object. The screen accepts an end only while it is in the matching tween
 * and logs an error otherwise, so a controller should report each end by one route, event or state
 * exit, and not both.
 */
#include "framework/screens/screen_animator.h"

#include "platform/animation/animation_events.h"
#include "platform/core/log.h"

namespace {
int ShowHash() {
    static const int hash = platform::Animator::StringToHash(ScreenAnimator::SHOW_PARAMETER);
    return hash;
}
}  // namespace

void ScreenAnimator::OnCreate() { FindCollaborators(); }

// Looks up only what is still missing, so it can be called again before each use.
void ScreenAnimator::FindCollaborators() {
    if (!_screen) _screen = GetComponent<ScreenBase<>>();
    if (!_animator) _animator = GetComponent<platform::Animator>();
}

void ScreenAnimator::SetShow(bool show) {
    // A screen may start its tweens before this object's own creation step has run.
    FindCollaborators();
    if (!_animator) {
        platform::Log::Error(std::string(LOG_TAG) + sceneObject().name() + ": No Animator");
        return;
    }
    _animator->SetBool(ShowHash(), show);
}

void ScreenAnimator::BeginAutoTweenIn() { SetShow(true); }

void ScreenAnimator::BeginAutoTweenOut() { SetShow(false); }

void ScreenAnimator::ANIM_EVENT_EndTweenIn() {
    FindCollaborators();
    if (_screen) _screen->EndTweenIn();
}

void ScreenAnimator::ANIM_EVENT_EndTweenOut() {
    FindCollaborators();
    if (_screen) _screen->EndTweenOut();
}

void ScreenAnimatorStateBehaviour::OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo&, int) {
    ScreenAnimator* screenAnimator = animator.GetComponent<ScreenAnimator>();
    if (!screenAnimator) {
        platform::Log::Error(std::string(LOG_TAG) + "Expected ScreenAnimator component");
        return;
    }
    // Reads what an earlier FindCollaborators stored; without a screen the exit is ignored.
    ScreenBase<>* screen = screenAnimator->_pScreen();
    if (!screen) return;
    if (_animationType == EAnimationType::TWEEN_OUT) screen->EndTweenOut();
    else if (_animationType == EAnimationType::TWEEN_IN) screen->EndTweenIn();
}
