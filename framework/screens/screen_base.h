#pragma once
// The base of every screen: a full-screen UI panel shown in a ScreenFlow, with an
// animated show and exit, sub-screens shown with it (layers), a drawing depth, a
// safe-area rectangle, back-key handling and navigation calls on the flow that showed it.
//
// Life of a screen: inactive and hidden → ShowScreen: visible, TweenIn (while its
// tweeners run) → shown, Idle → ExitScreen: TweenOut → soft exit (the blocking tweens are
// over; the flow may bring the next screen in) → hard exit: hidden, object inactive, out
// of its flow. All times are unscaled, so screens tween while the game is paused.
//
// `ScreenBase<>` is the untyped base the framework works with; a game screen derives from
// `ScreenBase<ScreenGame>`, which publishes the registered instance as
// `ScreenGame::_pInstance()`. Derived screens that override a hook call the base first.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/screens/one_shot_actions.h"
#include "platform/core/event.h"
#include "platform/data/fields.h"
#include "platform/engine/engine.h"
#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

class IScreenTweener;
class JobCounter;
class ScreenFlow;

#define EVOLVE_SCREEN_TWEEN_TYPE_MEMBERS(X) X(Idle, 0) X(TweenIn, 1) X(TweenOut, 2)
EVOLVE_ENUM(ScreenTweenType, std::int32_t, EVOLVE_SCREEN_TWEEN_TYPE_MEMBERS)

template <class T = void>
class ScreenBase;

template <>
class ScreenBase<void> : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[ScreenBase] ";

    using Action = std::function<void()>;
    using ScreenAction = std::function<void(ScreenBase<>*)>;
    using ScreenPredicate = std::function<bool(ScreenBase<>*)>;
    // The screen and the `done` callback the action calls when it has finished.
    using AsyncScreenAction = std::function<void(ScreenBase<>*, const Action& done)>;

    ScreenBase();
    ~ScreenBase() override;

    // ---- properties
    bool _pIsShowing() const { return _isShowing; }
    bool _pIsManualShow() const { return _isManualShow; }
    ScreenTweenType _pCurrentTweenType() const { return _tweenType; }
    bool _pIsTweening() const { return _tweenType != ScreenTweenType::Idle; }
    platform::Canvas* _pCanvas() const { return _canvas.get(); }
    int _pDepth() const { return _uguiScreenDepth; }
    const std::string& _pScreenName() const { return sceneObject().name(); }
    bool _pIsLayer() const { return _isLayer; }
    ScreenFlow* _pScreenFlow() const { return _screenFlow; }
    // The flow that showed it last (kept after the screen has left).
    ScreenFlow* _pScreenFlowForNavigateEndFlow() const { return _screenFlowForNavigateEndFlow; }
    const std::vector<platform::Ref<ScreenBase<>>>& _pLayers() const { return _layers; }
    bool _pIsUseSecondaryRootCanvas() const { return _isUseSecondaryRootCanvas; }
    bool _pUseSafeArea() const { return static_cast<bool>(_screenSafeRect); }
    bool _pIsVisible() const { return _isVisible; }
    bool IsReadyToExitTransition() const { return _isReadyToExitTransition; }

    platform::Event<>& _pOnShowScreen() { return _onShowScreen; }
    platform::Event<>& _pOnShowComplete() { return _onShowComplete; }
    platform::Event<>& _pOnExitScreen() { return _onExitScreen; }
    platform::Event<>& _pOnExitComplete() { return _onExitComplete; }
    platform::Event<bool>& _pOnLayoutChanged() { return _onLayoutChanged; }
    // Fired when any screen's depth changes.
    static platform::Event<ScreenBase<>*>& _pOnScreenDepthChanged();

    // ---- showing and leaving
    // `isScreenTransition` is there for derived screens; the show does not read it.
    void ShowScreen(ScreenFlow* screenFlow, bool isScreenTransition, Action onComplete = {});
    // Returns the longest known out-tween in seconds, -1 when none is known.
    float ExitScreen(bool isScreenTransition, bool isForceExitImmediate = false);
    // Leaves at once without tweens, outside any transition, dropping the pending show
    // completions.
    void CancelShowScreen();
    void EndTweenIn();
    void EndTweenOut();

    // ---- navigation in the flow that showed this screen last
    void Navigate(ScreenBase<>* nextScreen, bool doClearHistory = false, bool doAddCurrentScreenToHistory = true,
                  Action onComplete = {});
    void NavigateBack(Action onComplete = {});
    void EndFlow(Action onComplete = {});
    void ShowPopupOverlay(ScreenBase<>* popupOverlay, Action onShowComplete = {}, Action onPopupOverlayEnd = {});

    // ---- layers
    void AddLayer(ScreenBase<>* layer);
    void RemoveLayer(ScreenBase<>* layer);
    void RemoveAllLayers();
    void SetLayers(const std::vector<ScreenBase<>*>& layers);
    // `action` on this screen (if includeSelf, whatever layerMatch says), then on each
    // live layer that layerMatch accepts (all without one).
    void ForEachLayer(bool includeSelf, const ScreenAction& action, const ScreenPredicate& layerMatch = {});
    // The same walk with an asynchronous action; onComplete runs when every action has
    // called its `done`. Returns the counter while actions are still open, else null
    // (onComplete has then already run).
    std::shared_ptr<JobCounter> ForEachLayerAsync(bool includeSelf, const AsyncScreenAction& asyncAction,
                                                  Action onComplete = {}, const ScreenPredicate& layerMatch = {});
    // The walk on a counter the caller owns and has set up (a transition reuses its own).
    void ForEachLayerAsync(JobCounter& jobs, bool includeSelf, const AsyncScreenAction& asyncAction,
                           const ScreenPredicate& layerMatch = {});
    ScreenBase<>* FindLayer(bool includeSelf, const ScreenPredicate& pred = {});
    bool HasLayer(const ScreenBase<>* layer) const;

    void RegisterScreen() {
        // A show and an exit each add their completions: the room is made here, at load, and
        // not in the frame the screen first shows or leaves.
        _onNextShowComplete.Reserve(kCompletionRoom);
        _onNextHardExitComplete.Reserve(kCompletionRoom);
        _onNextSoftExitComplete.Reserve(kCompletionRoom);
        OnRegisterScreen();
    }
    void NotifyDeviceBackButtonPressed(bool& isHandled);

    // ---- safe area
    // The device's safe area now, in pixels from the bottom left.
    static platform::Rect GetSafeArea();
    void ApplySafeArea(const platform::Rect& area);
    void RefeshScreenSafe();

    // ---- helpers
    // A colour ramp over `colours`, the last segment blending back to the first.
    static platform::Color getColourFromArray(const std::vector<platform::Color>& colours, float decimalProgress);
    // "myScreenName2" → "My Screen Name 2".
    static std::string formatCamelCaseForDebug(const std::string& camelCase);

    // ---- hooks
    void OnCreate() override;
    virtual void OnNewScreensRegistered() {}
    virtual void OnRegisterScreen() {}
    virtual void OnInitialise() {}
    virtual void OnShowScreen();
    virtual void OnExitScreen();
    virtual void OnScreenShowComplete();
    virtual void OnScreenExitComplete();
    virtual void OnScreenSoftExitComplete();
    void OnUpdate() override;
    virtual void OnDeviceBackButtonPressed(bool& /*isHandled*/) {}

    // A flow that is going away: forget it, and drop the callbacks that would reach it.
    void ForgetScreenFlow(const ScreenFlow* flow);

    // A template so that screen classes without a Describe of their own still read the
    // authored fields; classes with one call this first.
    template <class T>
    static void Describe(platform::TypeBuilder<T>& t) {
        t.Field("_isManualShow", &ScreenBase::_isManualShow)
            .Field("_canvas", &ScreenBase::_canvas)
            .Field("_panel", &ScreenBase::_panel)
            .Field("_uguiScreenDepth", &ScreenBase::_uguiScreenDepth)
            .Field("_isLayer", &ScreenBase::_isLayer)
            .Field("_isUseSecondaryRootCanvas", &ScreenBase::_isUseSecondaryRootCanvas)
            .Field("_layers", &ScreenBase::_layers)
            .Field("_screenSafeRect", &ScreenBase::_screenSafeRect);
    }

protected:
    // The canvas group's alpha (1 without a group); setting writes the group's.
    float _pAlpha() const;
    void _pAlpha(float alpha);
    // Storing a new depth copies it into the canvas's sorting order and tells the facade.
    void _pDepth(int depth);
    void NotifyLayoutChanged(bool hasContentChanged = false) { _onLayoutChanged.Raise(hasContentChanged); }
    std::string Localise(const std::string& key);

    bool _isManualShow = false;
    platform::Ref<platform::Canvas> _canvas;
    platform::Ref<platform::CanvasGroup> _panel;
    int _uguiScreenDepth = 0;
    bool _isLayer = false;
    bool _isUseSecondaryRootCanvas = false;
    std::vector<platform::Ref<ScreenBase<>>> _layers;
    platform::Ref<platform::RectTransform> _screenSafeRect;

private:
    struct Tweener {
        platform::Ref<platform::Component> component;  // reads null once destroyed
        IScreenTweener* tweener = nullptr;
        IScreenTweener* get() const { return component ? tweener : nullptr; }
    };

    void CollectTweeners();
    void CheckTweenTimes();

    platform::Event<> _onShowScreen;
    platform::Event<> _onShowComplete;
    platform::Event<> _onExitScreen;
    platform::Event<> _onExitComplete;
    platform::Event<bool> _onLayoutChanged;
    static constexpr std::size_t kCompletionRoom = 4;
    OneShotActions _onNextShowComplete;
    OneShotActions _onNextHardExitComplete;
    OneShotActions _onNextSoftExitComplete;
    std::vector<Tweener> _tweeners;
    bool _isVisible = false;
    bool _isShowing = false;
    bool _initialised = false;
    // Unscaled seconds; -1 = none.
    double _screenHardExitTime = -1;
    double _screenSoftExitTime = -1;
    double _screenStartTime = -1;
    // Plain pointers: a flow that goes away tells every live screen (ForgetScreenFlow).
    ScreenFlow* _screenFlow = nullptr;
    ScreenFlow* _screenFlowForNavigateEndFlow = nullptr;
    platform::Rect _lastSafeArea{0, 0, 0, 0};
    ScreenTweenType _tweenType = ScreenTweenType::Idle;
    bool _isReadyToExitTransition = true;
};

// Every screen class: its registered instance is the class-wide `_pInstance()`.
template <class T>
class ScreenBase : public ScreenBase<void> {
public:
    static T* _pInstance() { return Instance().get(); }

    void OnRegisterScreen() override {
        ScreenBase<void>::OnRegisterScreen();
        _pInstance(static_cast<T*>(this));
    }

private:
    static void _pInstance(T* instance) { Instance() = instance; }
    // A weak handle, so a destroyed screen reads as none; a new run starts empty.
    static platform::Ref<T>& Instance() { return platform::ResettingState<platform::Ref<T>>(); }
};

// Every live screen, for the flows to reach when they go away.
namespace detail {
const std::vector<ScreenBase<>*>& AllScreens();
}
