/*
 * Fills the screens from the state of the game controller and the player, and passes button
 * presses back to the controller. Showing a screen refreshes what it displays, and events or the
 * per-frame update keep it current from there. Handlers on class-wide events are added once and
 * taken off again under a _listening flag, which OnDestroy and the destructor both go through.
 * Overridden steps call the base class first, except OnDestroy, which unsubscribes before the base
 * tears down.
 */
#include "game/screens/game_screens.h"

#include <algorithm>
#include <string>

#include "framework/screens/screen_facade.h"
#include "framework/startup/facades.h"
#include "game/cosmetic_random.h"
#include "game/game_controller.h"
#include "game/game_data.h"
#include "game/gem_controller.h"
#include "game/pickup_feedback.h"
#include "game/player.h"
#include "game/ui_behaviours.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/scene/transform.h"
#include "platform/text/format.h"
#include "platform/time/time.h"
#include "platform/ui/button.h"

namespace {

// Writes the same label to the text and its shadow, or to neither when one of them or the
// controller is missing.
void ShowLevel(platform::Text* text, platform::Text* shadow) {
    GameController* controller = GameController::_pInstance();
    if (!text || !shadow || !controller) return;
    std::string label = platform::Format("Level {0}", controller->_pLevel());
    // The shadow gets its copy first, because the next line moves the label away.
    shadow->text(label);
    text->text(std::move(label));
}

}  // namespace

// ---- front end ------------------------------------------------------------------------

void ScreenFrontEnd::Describe(platform::TypeBuilder<ScreenFrontEnd>& t) {
    ScreenBase<>::Describe(t);
    t.Field("_levelText", &ScreenFrontEnd::_levelText).Field("_levelTextBg", &ScreenFrontEnd::_levelTextBg);
    // The start button of the screen's data file calls it by name.
    t.Method("OnBtnStartPressed", &ScreenFrontEnd::OnBtnStartPressed);
}

void ScreenFrontEnd::OnShowScreen() {
    ScreenBase<ScreenFrontEnd>::OnShowScreen();
    ShowLevel(_levelText.get(), _levelTextBg.get());
}

void ScreenFrontEnd::OnBtnStartPressed() {
    // The flow ends before the state changes, and it ends even when there is no controller to
    // switch.
    EndFlow();
    if (GameController* controller = GameController::_pInstance())
        controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
}

// ---- the run's HUD --------------------------------------------------------------------

void ScreenGame::Describe(platform::TypeBuilder<ScreenGame>& t) {
    ScreenBase<>::Describe(t);
    t.Field("_levelText", &ScreenGame::_levelText)
        .Field("_levelTextBg", &ScreenGame::_levelTextBg)
        .Field("_currentEvolveLevelText", &ScreenGame::_currentEvolveLevelText)
        .Field("_nextEvolveLevelText", &ScreenGame::_nextEvolveLevelText)
        .Field("_pickupFeedbackPool", &ScreenGame::_pickupFeedbackPool)
        .Field("_feedbackRoot", &ScreenGame::_feedbackRoot)
        .Field("_progressFill", &ScreenGame::_progressFill)
        .Field("_progressBarHolder", &ScreenGame::_progressBarHolder)
        .Field("_max", &ScreenGame::_max);
}

void ScreenGame::OnInitialise() {
    ScreenBase<ScreenGame>::OnInitialise();
    if (_pickupFeedbackPool) _pickupFeedbackPool->Initialize();
    // The callback captures this screen, so a label must not run it once the screen is gone.
    _onFeedbackComplete = [this](platform::SceneObject* element) { ReturnFeedback(element); };
    // A second initialisation must not add the handlers again, or one event would run them twice.
    if (!_listening) {
        Player::_OnAddOrRemovePoint.Add(this, &ScreenGame::UpdateProgressBar);
        Player::_OnEvolve.Add(this, &ScreenGame::OnEvolve);
        _listening = true;
    }
}

// The player's events are class-wide: a destroyed screen must not stay behind on them, also
// one destroyed before its object was ever active (and so without a destruction step).
ScreenGame::~ScreenGame() { StopListening(); }

void ScreenGame::OnDestroy() {
    // Clears the flag, so the destructor's later call finds nothing left to remove.
    StopListening();
    ScreenBase<ScreenGame>::OnDestroy();
}

void ScreenGame::StopListening() {
    if (!_listening) return;
    Player::_OnAddOrRemovePoint.Remove(this, &ScreenGame::UpdateProgressBar);
    Player::_OnEvolve.Remove(this, &ScreenGame::OnEvolve);
    _listening = false;
}

void ScreenGame::OnShowScreen() {
    ScreenBase<ScreenGame>::OnShowScreen();
    // Fetched at each showing, so a main camera that changed since the last one is picked up.
    _camera = platform::Camera::main();
    ShowLevel(_levelText.get(), _levelTextBg.get());
    // The events only tell of changes after this point, so the bar and the level labels are
    // brought up to date by hand. Index 0 gives "1" and "2" for a player who can still evolve.
    UpdateProgressBar();
    OnEvolve(0);
}

void ScreenGame::OnExitScreen() {
    ScreenBase<ScreenGame>::OnExitScreen();
    // Takes back the labels still floating, so that none is left over for the next showing.
    if (_pickupFeedbackPool) _pickupFeedbackPool->ReturnAllToPool();
}

void ScreenGame::UpdateProgressBar() {
    GameController* controller = GameController::_pInstance();
    if (!_progressFill || !controller || !controller->_pPlayer()) return;
    _progressFill->fillAmount(controller->_pPlayer()->_pNormalisedEvolutionProgress());
}

// The index counts from zero and the labels from one: index 2 shows "3" as current and "4" as
// next. At the maximum there is no next level, so that label is left alone and the _max object
// replaces the bar.
void ScreenGame::OnEvolve(std::int32_t vehicleIndex) {
    GameController* controller = GameController::_pInstance();
    if (!controller || !controller->_pPlayer()) return;
    const bool isMax = controller->_pPlayer()->_pIsMaxEvolved();
    if (_currentEvolveLevelText) _currentEvolveLevelText->text(platform::Format("{0}", vehicleIndex + 1));
    if (_nextEvolveLevelText && !isMax) _nextEvolveLevelText->text(platform::Format("{0}", vehicleIndex + 2));
    if (_progressBarHolder) _progressBarHolder->SetActive(!isMax);
    if (_max) _max->SetActive(isMax);
}

void ScreenGame::ShowPickupFeedback(const platform::Vector3& worldPosition, std::int32_t amount) {
    if (!_pIsShowing() || !_pickupFeedbackPool) return;
    platform::SceneObject* element = _pickupFeedbackPool->AllocateFromPool();
    if (!element) return;
    if (_feedbackRoot) element->transform().SetParent(_feedbackRoot.get(), true);
    // Set after the parenting, which may itself change the local scale.
    element->transform().localScale(platform::Vector3(1, 1, 1));
    if (auto* feedback = element->GetComponent<PickupFeedback>())
        feedback->Setup(GetCanvasPosition(worldPosition), amount, _onFeedbackComplete);
}

// Goes from world to screen to canvas. Without a camera or facade, or when the facade cannot
// convert the point, the result is the origin.
platform::Vector3 ScreenGame::GetCanvasPosition(const platform::Vector3& worldPosition) const {
    platform::Vector3 canvasPoint(0, 0, 0);
    ScreenFacade* facade = Facades<ScreenFacade>::Instance();
    if (!_camera || !facade) return canvasPoint;
    const platform::Vector3 screen = _camera->WorldToScreenPoint(worldPosition);
    // The out parameter is not relied on after a failure; a fresh zero vector is returned instead.
    if (!facade->ScreenToCanvasWorldPoint(platform::Vector2(screen.x, screen.y), canvasPoint))
        return platform::Vector3(0, 0, 0);
    return canvasPoint;
}

void ScreenGame::ReturnFeedback(platform::SceneObject* element) {
    if (_pickupFeedbackPool && element) _pickupFeedbackPool->ReturnToPool(element);
}

// ---- the ramp's gauge -----------------------------------------------------------------

void ScreenPowerUp::Describe(platform::TypeBuilder<ScreenPowerUp>& t) {
    ScreenBase<>::Describe(t);
    t.Field("_arrow", &ScreenPowerUp::_arrow).Field("_animation", &ScreenPowerUp::_animation);
}

void ScreenPowerUp::OnRegisterScreen() {
    ScreenBase<ScreenPowerUp>::OnRegisterScreen();
    // Listening starts with registration, before the first showing; the flag keeps a repeated
    // registration from adding the handler twice.
    if (!_listening) {
        GameController::_OnPowerTap.Add(this, &ScreenPowerUp::OnPowerTap);
        _listening = true;
    }
}

// Registered while still inactive, so the destruction step may never run: the destructor
// makes sure no tap reaches a dead screen.
ScreenPowerUp::~ScreenPowerUp() { StopListening(); }

void ScreenPowerUp::OnDestroy() {
    StopListening();
    ScreenBase<ScreenPowerUp>::OnDestroy();
}

void ScreenPowerUp::StopListening() {
    if (_listening) GameController::_OnPowerTap.Remove(this, &ScreenPowerUp::OnPowerTap);
    _listening = false;
}

void ScreenPowerUp::OnShowScreen() {
    ScreenBase<ScreenPowerUp>::OnShowScreen();
    // Puts the arrow at the bottom of its travel and keeps its x, so a new showing does not start
    // from the last gauge reading.
    if (_arrow) _arrow->anchoredPosition(platform::Vector2(_arrow->anchoredPosition().x, -ARROW_Y_POS));
}

void ScreenPowerUp::OnUpdate() {
    ScreenBase<ScreenPowerUp>::OnUpdate();
    GameController* controller = GameController::_pInstance();
    if (!_arrow || !controller || !controller->_pGameData()) return;
    const int tapsForMax = controller->_pGameData()->_pNumTapsForGaugeMax();
    // A gauge that no tap can fill reads as full once tapped.
    const float fill = tapsForMax > 0
                           ? static_cast<float>(controller->_pPowerTapCount()) / static_cast<float>(tapsForMax)
                           : (controller->_pPowerTapCount() > 0 ? 1.0f : 0.0f);
    // Taps can go past the maximum: 12 of 10 gives 1.2, which the clamp holds at 1, so the arrow
    // stops at the top.
    const float targetY = platform::Mathf::Lerp(-ARROW_Y_POS, ARROW_Y_POS, std::clamp(fill, 0.0f, 1.0f));
    const platform::Vector2 at = _arrow->anchoredPosition();
    // MoveTowards stops at the target without overshooting, and the frame time keeps the speed the
    // same at any frame rate.
    _arrow->anchoredPosition(platform::Vector2::MoveTowards(at, platform::Vector2(at.x, targetY),
                                                            ARROW_MOVE_SPEED * platform::Time::deltaTime()));
}

void ScreenPowerUp::OnPowerTap() {
    if (!_animation) return;
    // Rewound first, so that a tap during the animation starts it from the beginning.
    _animation->Rewind();
    _animation->Play();
}

// ---- game over --------------------------------------------------------------------------

void ScreenGameOver::OnBtnReplayPressed() {
    EndFlow();
    GameController::ReloadGameScene();
}

// ---- the win ------------------------------------------------------------------------------

void ScreenGameWin::Describe(platform::TypeBuilder<ScreenGameWin>& t) {
    ScreenBase<>::Describe(t);
    t.Method("OnBtnReplayPressed", &ScreenGameWin::OnBtnReplayPressed);
    t.Field("_gemIconPool", &ScreenGameWin::_gemIconPool)
        .Field("_gemDestination", &ScreenGameWin::_gemDestination)
        .Field("_btnRect", &ScreenGameWin::_btnRect)
        .Field("_pointsText", &ScreenGameWin::_pointsText);
}

void ScreenGameWin::OnRegisterScreen() {
    ScreenBase<ScreenGameWin>::OnRegisterScreen();
    if (_gemIconPool) _gemIconPool->Initialize();
}

void ScreenGameWin::OnShowScreen() {
    ScreenBase<ScreenGameWin>::OnShowScreen();
    // Arms the claim button again for this showing.
    _isClaimPressed = false;
    GameController* controller = GameController::_pInstance();
    // The score is taken once here, so the amount shown and the amount paid later are the same
    // even if the controller's points change in between.
    _points = controller ? controller->_pPoints() : 0;
    // Undoes the hiding done by an earlier ClaimRoutine.
    if (_btnRect) _btnRect->sceneObject().SetActive(true);
    if (_pointsText) _pointsText->text(platform::Format("+{0}", _points));
}

void ScreenGameWin::OnBtnReplayPressed() {
    // Further presses are ignored until the next showing; otherwise each would start another
    // routine and pay again.
    if (_isClaimPressed) return;
    _isClaimPressed = true;
    if (_gemDestination) StartRoutine(ClaimRoutine());
}

// Counted from the press, the icons are set up at once, the button goes after 0.5 s, the gems are
// paid after 1 s and the scene reloads after 3 s.
platform::Routine ScreenGameWin::ClaimRoutine() {
    for (int i = 0; i < GEM_REWARD; ++i) {
        platform::SceneObject* icon = _gemIconPool ? _gemIconPool->AllocateFromPool() : nullptr;
        // A missing pool or an icon that cannot be had costs only that icon; the routine still
        // goes on to pay.
        if (!icon) continue;
        auto* mover = icon->GetComponent<UIFromToMover>();
        if (!mover) continue;
        const platform::Vector3 origin = _btnRect ? _btnRect->position() : transform().position();
        // An icon exists only if the pool does, so the pool can be dereferenced here. The mover
        // receives it together with its path and random variation.
        mover->Setup(origin, _gemDestination->position(), CosmeticRandom::Range(0.05f, 0.2f),
                     CosmeticRandom::Range(1.0f, 2.0f), CosmeticRandom::Range(-0.2f, 0.2f), *_gemIconPool);
    }
    co_await platform::WaitForSeconds{0.5};
    if (_btnRect) _btnRect->sceneObject().SetActive(false);
    co_await platform::WaitForSeconds{0.5};
    // The reward is the block's score, whatever the number of icons; stored at once so that
    // a process killed before it closes keeps what was paid.
    GemController::AddGemsAndStore(_points);
    co_await platform::WaitForSeconds{2.0};
    EndFlow();
    GameController::ReloadGameScene();
}
