/*
 * Five screens, each deriving from ScreenBase with itself as the argument, which gives every class
 * its own _pInstance for the screen service to find. The public Ref members are filled from data
 * through Describe, and the code tests them before use, as a data file may leave them out. Private
 * members hold what lasts between calls: subscriptions, the camera, the claim. ScreenGame and
 * ScreenPowerUp listen to class-wide events and so need their destructors; the others have no
 * subscription to undo.
 */
#pragma once
// The game's screens, shown by the game controller as its state changes: the front end
// (level and start), the run's HUD (level, evolution bar, floating "+1"/"-1"), the ramp's
// tap gauge, game over (replay) and the win (reward and claim). The loading screen that
// covers a reload is in screen_loading.h.

#include <cstdint>

#include "framework/pools/prefab_pool.h"
#include "framework/screens/screen_base.h"
#include "platform/animation/animation.h"
#include "platform/math/math.h"
#include "platform/time/routine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace platform {
class Camera;
}

class ScreenFrontEnd : public ScreenBase<ScreenFrontEnd> {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[ScreenFrontEnd] ";

    void OnShowScreen() override;
    void OnBtnStartPressed();

    static void Describe(platform::TypeBuilder<ScreenFrontEnd>& t);

    platform::Ref<platform::Text> _levelText;
    // The shadow behind _levelText; the level is written only when both are set.
    platform::Ref<platform::Text> _levelTextBg;
};

class ScreenGame : public ScreenBase<ScreenGame> {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[ScreenGame] ";

    ~ScreenGame() override;
    void OnInitialise() override;
    void OnShowScreen() override;
    void OnExitScreen() override;
    void OnDestroy() override;

    // A floating "+1" / "-1" over a world position; nothing while the screen is not showing.
    void ShowPickupFeedback(const platform::Vector3& worldPosition, std::int32_t amount);

    static void Describe(platform::TypeBuilder<ScreenGame>& t);

    platform::Ref<platform::Text> _levelText;
    platform::Ref<platform::Text> _levelTextBg;
    platform::Ref<platform::Text> _currentEvolveLevelText;
    platform::Ref<platform::Text> _nextEvolveLevelText;
    platform::Ref<PrefabPool> _pickupFeedbackPool;
    // Optional: without it a label stays under the parent it had when it left the pool.
    platform::Ref<platform::RectTransform> _feedbackRoot;
    platform::Ref<platform::ui::Image> _progressFill;
    platform::Ref<platform::SceneObject> _progressBarHolder;
    // Shown in place of _progressBarHolder once the player is fully evolved.
    platform::Ref<platform::SceneObject> _max;

private:
    void StopListening();
    void UpdateProgressBar();
    void OnEvolve(std::int32_t vehicleIndex);
    platform::Vector3 GetCanvasPosition(const platform::Vector3& worldPosition) const;
    void ReturnFeedback(platform::SceneObject* element);

    // Set when the screen is shown; while it is null, GetCanvasPosition gives the origin.
    platform::Ref<platform::Camera> _camera;
    // True from subscribing until StopListening, which makes repeated calls of either harmless.
    bool _listening = false;
    // Made once: handing a label out copies no callable state.
    std::function<void(platform::SceneObject*)> _onFeedbackComplete;
};

class ScreenPowerUp : public ScreenBase<ScreenPowerUp> {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[ScreenPowerUp] ";
    // Half the arrow's travel: it moves between -215 and 215 in anchored position.
    static constexpr float ARROW_Y_POS = 215;
    // Units per second, so the full travel of 430 takes 0.86 s.
    static constexpr float ARROW_MOVE_SPEED = 500;

    ~ScreenPowerUp() override;
    void OnRegisterScreen() override;
    void OnShowScreen() override;
    void OnUpdate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<ScreenPowerUp>& t);

    platform::Ref<platform::RectTransform> _arrow;
    platform::Ref<platform::Animation> _animation;

private:
    void StopListening();
    void OnPowerTap();

    // Guards the tap handler in the same way as the flag in ScreenGame.
    bool _listening = false;
};

class ScreenGameOver : public ScreenBase<ScreenGameOver> {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[ScreenGameOver] ";

    void OnBtnReplayPressed();

    static void Describe(platform::TypeBuilder<ScreenGameOver>& t) {
        ScreenBase<>::Describe(t);
        t.Method("OnBtnReplayPressed", &ScreenGameOver::OnBtnReplayPressed);
    }
};

class ScreenGameWin : public ScreenBase<ScreenGameWin> {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[ScreenGameWin] ";
    // The number of icons that fly, not the gems paid; the payment is _points.
    static constexpr int GEM_REWARD = 50;

    void OnRegisterScreen() override;
    void OnShowScreen() override;
    // The claim button.
    void OnBtnReplayPressed();

    bool _pIsClaimPressed() const { return _isClaimPressed; }
    std::int32_t _pPoints() const { return _points; }

    static void Describe(platform::TypeBuilder<ScreenGameWin>& t);

    platform::Ref<PrefabPool> _gemIconPool;
    platform::Ref<platform::RectTransform> _gemDestination;
    platform::Ref<platform::RectTransform> _btnRect;
    platform::Ref<platform::Text> _pointsText;

private:
    // Uses _gemDestination without a test, so it must be started only when that is set, as
    // OnBtnReplayPressed does.
    platform::Routine ClaimRoutine();

    // Set by the first press and cleared by the next showing.
    bool _isClaimPressed = false;
    std::int32_t _points = 0;
};
