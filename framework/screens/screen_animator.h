#pragma once
// A screen tweener that plays the screen's animator: the bool parameter "SHOW" goes true
// to tween in and false to tween out. It cannot tell how long the clips last, so the
// controller ends each tween itself: an animation event calling ANIM_EVENT_EndTweenIn /
// ANIM_EVENT_EndTweenOut, or a ScreenAnimatorStateBehaviour on the state being left.
// Give the animator the unscaled update mode so that screens move while the game is paused.

#include <cstdint>

#include "framework/screens/screen_base.h"
#include "framework/screens/screen_tweener.h"
#include "platform/animation/animator.h"
#include "platform/animation/state_machine_behaviour.h"

class ScreenAnimator : public platform::Component, public IScreenTweener {
public:
    static constexpr const char* LOG_TAG = "[ScreenAnimator] ";
    static constexpr const char* SHOW_PARAMETER = "SHOW";

    bool _pIsAutoTweenIn() const override { return _isAutoTweenIn; }
    bool _pIsAutoTweenOut() const override { return _isAutoTweenOut; }
    float _pAutoTweenInDuration() const override { return -1; }
    float _pAutoTweenOutDuration() const override { return -1; }
    bool _pIsAutoTweenOutBlocking() const override { return _isAutoTweenOutBlocking; }
    bool _pIsTweeningIn() const override { return false; }
    bool _pIsTweeningOut() const override { return false; }
    void BeginAutoTweenIn() override;
    void BeginAutoTweenOut() override;
    void ForceEndTween() override {}

    void ANIM_EVENT_EndTweenIn();
    void ANIM_EVENT_EndTweenOut();

    ScreenBase<>* _pScreen() const { return _screen.get(); }

    void OnCreate() override;

    static void Describe(platform::TypeBuilder<ScreenAnimator>& t) {
        t.Field("_isAutoTweenIn", &ScreenAnimator::_isAutoTweenIn)
            .Field("_isAutoTweenOut", &ScreenAnimator::_isAutoTweenOut)
            .Field("_isAutoTweenOutBlocking", &ScreenAnimator::_isAutoTweenOutBlocking)
            .Method("ANIM_EVENT_EndTweenIn", &ScreenAnimator::ANIM_EVENT_EndTweenIn)
            .Method("ANIM_EVENT_EndTweenOut", &ScreenAnimator::ANIM_EVENT_EndTweenOut);
    }

private:
    void FindCollaborators();
    void SetShow(bool show);

    bool _isAutoTweenIn = true;
    bool _isAutoTweenOut = true;
    bool _isAutoTweenOutBlocking = true;
    platform::Ref<ScreenBase<>> _screen;
    platform::Ref<platform::Animator> _animator;
};

// On an animator state of a screen's controller: leaving the state ends the screen's
// tween of `_animationType`.
class ScreenAnimatorStateBehaviour : public platform::StateMachineBehaviour {
public:
    static constexpr const char* LOG_TAG = "[ScreenAnimatorStateBehaviour] ";

#define EVOLVE_SCREEN_ANIMATOR_STATE_BEHAVIOUR_ANIMATION_TYPE_MEMBERS(X) X(NULL_, 0) X(TWEEN_IN, 1) X(TWEEN_OUT, 2)
    EVOLVE_MEMBER_ENUM(EAnimationType, std::int32_t, EVOLVE_SCREEN_ANIMATOR_STATE_BEHAVIOUR_ANIMATION_TYPE_MEMBERS)

    void OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo& state, int layerIndex) override;

    static void Describe(platform::TypeBuilder<ScreenAnimatorStateBehaviour>& t) {
        t.Field("_animationType", &ScreenAnimatorStateBehaviour::_animationType);
    }

    EAnimationType _animationType = EAnimationType::NULL_;
};
