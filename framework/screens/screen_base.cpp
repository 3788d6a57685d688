/*
 * Runs the life of one screen. ShowScreen activates the object, starts its auto tweeners and leads
 * to OnScreenShowComplete; ExitScreen mirrors it and leads to OnScreenExitComplete, which
 * deactivates the object and releases the flow. _tweenType records the tween being waited for,
 * which ends through the times polled in OnUpdate or through a call to EndTweenIn or EndTweenOut.
 * An exit has a soft end, which unblocks the next screen, and a hard end, when this one is gone.
 * Layers are other screens attached to this one, shown or exited as they are added or removed
 * while it is showing.
 */
#include "framework/screens/screen_base.h"

#include <algorithm>
#include <cctype>

#include "framework/screens/screen_facade.h"
#include "framework/screens/screen_flow.h"
#include "framework/screens/screen_tweener.h"
#include "framework/startup/facades.h"
#include "framework/startup/job_counter.h"
#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/time/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace {
// A local static is built on first use, so a screen constructed during static initialisation still
// finds the list. The constructor adds and the destructor removes, so inactive screens are listed
// too.
std::vector<ScreenBase<>*>& LiveScreens() {
    static std::vector<ScreenBase<>*> screens;
    return screens;
}
}  // namespace

const std::vector<ScreenBase<>*>& detail::AllScreens() { return LiveScreens(); }

ScreenBase<void>::ScreenBase() { LiveScreens().push_back(this); }

ScreenBase<void>::~ScreenBase() {
    auto& all = LiveScreens();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

namespace {
struct DepthChanged {
    platform::Event<ScreenBase<>*> event;
    DepthChanged() = default;
    DepthChanged(const DepthChanged&) = delete;
    // Assigning an event keeps its listeners: a new run starts with none.
    DepthChanged& operator=(DepthChanged&&) {
        event.Clear();
        return *this;
    }
};
}  // namespace

platform::Event<ScreenBase<>*>& ScreenBase<void>::_pOnScreenDepthChanged() {
    return platform::ResettingState<DepthChanged>().event;
}

// ---- hooks --------------------------------------------------------------------------

void ScreenBase<void>::OnCreate() {
    if (!_canvas) {
        _canvas = GetComponent<platform::Canvas>();
        // A depth set before the canvas was known was only stored; this is where it reaches the
        // canvas.
        if (_canvas) _canvas->sortingOrder(_uguiScreenDepth);
    }
    if (!_panel) _panel = GetComponent<platform::CanvasGroup>();
}

void ScreenBase<void>::OnShowScreen() {
    _onShowScreen.Raise();
    // Fits the safe area before ShowScreen starts the tweens, rather than at the next OnUpdate.
    if (_pUseSafeArea()) RefeshScreenSafe();
}

void ScreenBase<void>::OnExitScreen() { _onExitScreen.Raise(); }

void ScreenBase<void>::OnScreenShowComplete() {
    // The screen's clock and a tweener's own may disagree, so auto tweeners that still report
    // running are forced to their end before the callbacks. A ScreenAnimator reports false and is
    // left alone. One-shot callbacks run before the lasting listeners.
    for (const Tweener& t : _tweeners) {
        IScreenTweener* tw = t.get();
        if (tw && tw->_pIsAutoTweenIn() && tw->_pIsTweeningIn()) tw->ForceEndTween();
    }
    _onNextShowComplete.InvokeAndClear();
    _onShowComplete.Raise();
}

void ScreenBase<void>::OnScreenExitComplete() {
    for (const Tweener& t : _tweeners) {
        IScreenTweener* tw = t.get();
        if (tw && tw->_pIsAutoTweenOut() && tw->_pIsTweeningOut()) tw->ForceEndTween();
    }
    // The state is reset before the callbacks run, so one that shows this screen again meets an
    // idle screen.
    _isVisible = false;
    _isShowing = false;
    _isManualShow = false;
    // Releasing the flow lets a different one show this screen. _screenFlowForNavigateEndFlow is
    // kept, so the screen can still navigate after it has left.
    _screenFlow = nullptr;
    _tweenType = ScreenTweenType::Idle;
    sceneObject().SetActive(false);
    _onExitComplete.Raise();
    _onNextHardExitComplete.InvokeAndClear();
    // Soft callbacks still waiting run here at the latest; if the soft end has already passed,
    // their list is empty and nothing runs twice.
    OnScreenSoftExitComplete();
}

void ScreenBase<void>::OnScreenSoftExitComplete() { _onNextSoftExitComplete.InvokeAndClear(); }

void ScreenBase<void>::OnUpdate() {
    CheckTweenTimes();
    if (_pUseSafeArea()) RefeshScreenSafe();
}

void ScreenBase<void>::CheckTweenTimes() {
    // A negative time means that no tweener gave a duration; the tween then waits for EndTweenIn
    // or EndTweenOut to be called from outside. Unscaled time keeps the tweens ending while the
    // game is paused. The hard end is tested first because it also runs the soft callbacks when
    // both times fall in the same frame.
    const double now = platform::Time::unscaledTime();
    if (_tweenType == ScreenTweenType::TweenIn) {
        if (_screenStartTime >= 0 && now >= _screenStartTime) EndTweenIn();
    } else if (_tweenType == ScreenTweenType::TweenOut) {
        if (_screenHardExitTime >= 0 && now >= _screenHardExitTime) {
            EndTweenOut();
        } else if (_screenSoftExitTime >= 0 && now >= _screenSoftExitTime) {
            // The callbacks run once: the list is empty after the first time.
            OnScreenSoftExitComplete();
        }
    }
}

// ---- showing and leaving ------------------------------------------------------------

void ScreenBase<void>::CollectTweeners() {
    // ShowScreen calls this while _initialised is false, so tweeners that join the hierarchy after
    // the first show are not picked up by later ones.
    std::vector<IScreenTweener*> found;
    sceneObject().GetComponentsInChildren<IScreenTweener>(found, true);
    _tweeners.clear();
    _tweeners.reserve(found.size());
    for (IScreenTweener* t : found) _tweeners.push_back(Tweener{dynamic_cast<platform::Component*>(t), t});
    _initialised = true;
    OnInitialise();
}

void ScreenBase<void>::ShowScreen(ScreenFlow* screenFlow, bool /*isScreenTransition*/, Action onComplete) {
    if (!_initialised) CollectTweeners();
    // A screen belongs to one flow until its exit completes. Showing it again in the same flow is
    // allowed; a refused call drops onComplete without running it.
    if (_screenFlow && _screenFlow != screenFlow) {
        platform::Log::Error("ShowScreen: '" + _pScreenName() +
                             "' already has a different screen flow set, ie already shown in a different flow!");
        return;
    }
    _screenFlow = screenFlow;
    _screenFlowForNavigateEndFlow = screenFlow;
    sceneObject().SetActive(true);
    _isVisible = true;

    // Read before _isShowing is set below. A screen that was already showing starts no second
    // tween in and goes straight to OnScreenShowComplete.
    const bool wasShowing = _isShowing;
    OnShowScreen();
    _isShowing = true;
    // Queued before the tweens are started: if there are none, OnScreenShowComplete runs it within
    // this call.
    _onNextShowComplete.Add(std::move(onComplete));

    if (!wasShowing) {
        _screenStartTime = -1;
        int started = 0;
        for (const Tweener& t : _tweeners) {
            IScreenTweener* tw = t.get();
            if (!tw || !tw->_pIsAutoTweenIn()) continue;
            const float duration = tw->_pAutoTweenInDuration();
            tw->BeginAutoTweenIn();
            ++started;
            // Keeps the longest known duration. Tweeners giving 0.3, -1 and 0.5 leave 0.5, and at
            // time 20 the show ends at 20.5. If they all give -1 the time stays -1.
            if (duration >= 0) _screenStartTime = std::max(_screenStartTime, static_cast<double>(duration));
        }
        if (_screenStartTime >= 0) _screenStartTime += platform::Time::unscaledTime();
        // Counts untimed tweeners too, so a screen with just those still waits for its end instead
        // of completing now.
        if (started > 0) {
            _tweenType = ScreenTweenType::TweenIn;
            return;
        }
    }
    OnScreenShowComplete();
}

void ScreenBase<void>::EndTweenIn() {
    if (_tweenType != ScreenTweenType::TweenIn) {
        platform::Log::Error(std::string(LOG_TAG) + "EndTweenIn - Tween state = " + platform::EnumName(_tweenType));
        return;
    }
    // Set before the callbacks: one of them may call ExitScreen, and the TweenOut it sets must not
    // be overwritten afterwards.
    _tweenType = ScreenTweenType::Idle;
    OnScreenShowComplete();
}

float ScreenBase<void>::ExitScreen(bool isScreenTransition, bool isForceExitImmediate) {
    OnExitScreen();
    if (_screenFlow && isScreenTransition) {
        // The manager is captured as a raw pointer because OnScreenExitComplete clears _screenFlow
        // before these callbacks run. Each job begun here is ended by one callback. They must be
        // queued before the tweens are considered, since an exit without tweens completes inside
        // this call and would otherwise leave its jobs open until the next exit.
        IScreenTransitionManager* manager = &_screenFlow->_pTransitionManager();
        manager->BeginExitScreenJob();
        manager->BeginBlockNextScreenJob();
        _onNextHardExitComplete.Add([manager] { manager->EndExitScreenJob(); });
        _onNextSoftExitComplete.Add([manager] { manager->EndBlockNextScreenJob(); });
    }
    _screenHardExitTime = -1;
    _screenSoftExitTime = -1;
    int started = 0;
    if (!isForceExitImmediate) {
        for (const Tweener& t : _tweeners) {
            IScreenTweener* tw = t.get();
            if (!tw || !tw->_pIsAutoTweenOut()) continue;
            const double duration = tw->_pAutoTweenOutDuration();
            tw->BeginAutoTweenOut();
            ++started;
            if (duration >= 0) {
                // With now at 10, a blocking tweener of 0.5 and a non-blocking one of 1.0 give a
                // soft end at 10.5 and a hard end at 11: the next screen may start while the
                // longer tween is still playing.
                _screenHardExitTime = std::max(_screenHardExitTime, duration);
                if (tw->_pIsAutoTweenOutBlocking()) _screenSoftExitTime = std::max(_screenSoftExitTime, duration);
            }
        }
    }
    // Taken before the clock is added, because the caller gets a length in seconds (1.0 in that
    // example), or -1 if no tweener gave a duration.
    const double longest = _screenHardExitTime;
    const double now = platform::Time::unscaledTime();
    if (_screenHardExitTime >= 0) _screenHardExitTime += now;
    if (_screenSoftExitTime >= 0) _screenSoftExitTime += now;
    // A forced exit skips the loop, so it lands here with zero and completes at once.
    if (started == 0) OnScreenExitComplete();
    else _tweenType = ScreenTweenType::TweenOut;
    return static_cast<float>(longest);
}

void ScreenBase<void>::EndTweenOut() {
    if (_tweenType != ScreenTweenType::TweenOut) {
        platform::Log::Error(std::string(LOG_TAG) + "EndTweenOut - Tween state = " + platform::EnumName(_tweenType));
        return;
    }
    _tweenType = ScreenTweenType::Idle;
    OnScreenExitComplete();
}

void ScreenBase<void>::CancelShowScreen() {
    if (!_isVisible) return;
    // Otherwise a completion still waiting for the cancelled show would run at the end of the next
    // one. The exit below is no transition, so it opens no jobs on the manager.
    _onNextShowComplete.Clear();
    ExitScreen(false, true);
}

void ScreenBase<void>::ForgetScreenFlow(const ScreenFlow* flow) {
    // Tested apart from _screenFlow, which is already null once an exit has completed while this
    // pointer still names the flow.
    if (_screenFlowForNavigateEndFlow == flow) _screenFlowForNavigateEndFlow = nullptr;
    if (_screenFlow != flow) return;
    _screenFlow = nullptr;
    // The exit callbacks may hold the flow's transition manager, so they are dropped with the flow
    // and not run.
    _onNextShowComplete.Clear();
    _onNextHardExitComplete.Clear();
    _onNextSoftExitComplete.Clear();
}

// ---- navigation ---------------------------------------------------------------------

void ScreenBase<void>::Navigate(ScreenBase<>* nextScreen, bool doClearHistory, bool doAddCurrentScreenToHistory,
                                Action onComplete) {
    // Names the flow that last showed the screen, even after the exit. With none set, the
    // navigation calls log an error and leave onComplete uncalled.
    if (!_screenFlowForNavigateEndFlow) {
        platform::Log::Error(_pScreenName() + ": Navigate: Null _screenFlowForNavigateEndFlow");
        return;
    }
    _screenFlowForNavigateEndFlow->ShowScreen(nextScreen, doClearHistory, doAddCurrentScreenToHistory,
                                              std::move(onComplete));
}

void ScreenBase<void>::NavigateBack(Action onComplete) {
    if (!_screenFlowForNavigateEndFlow) {
        platform::Log::Error(_pScreenName() + ": NavigateBack: Null _screenFlowForNavigateEndFlow");
        return;
    }
    _screenFlowForNavigateEndFlow->ShowPreviousScreen(std::move(onComplete));
}

void ScreenBase<void>::EndFlow(Action onComplete) {
    if (!_screenFlowForNavigateEndFlow) {
        platform::Log::Error(_pScreenName() + ": EndFlow: Null _screenFlowForNavigateEndFlow");
        return;
    }
    _screenFlowForNavigateEndFlow->End(std::move(onComplete));
}

void ScreenBase<void>::ShowPopupOverlay(ScreenBase<>* popupOverlay, Action onShowComplete, Action onPopupOverlayEnd) {
    ScreenFacade* facade = Facades<ScreenFacade>::Instance();
    if (!facade) {
        platform::Log::Error(_pScreenName() + ": ShowPopupOverlay: No ScreenFacade");
        return;
    }
    facade->ShowPopupOverlay(popupOverlay, std::move(onShowComplete), std::move(onPopupOverlayEnd));
}

// ---- layers -------------------------------------------------------------------------

bool ScreenBase<void>::HasLayer(const ScreenBase<>* layer) const {
    for (const auto& l : _layers)
        if (l.get() == layer) return true;
    return false;
}

void ScreenBase<void>::AddLayer(ScreenBase<>* layer) {
    // Null is turned away before HasLayer, where an entry that reads null would match it.
    if (!layer) return;
    if (!HasLayer(layer)) _layers.emplace_back(layer);
    // The layer joins the same flow. While this screen is not showing, the layer is stored without
    // being shown.
    if (_isShowing && !layer->_isShowing) layer->ShowScreen(_screenFlow, false);
}

void ScreenBase<void>::RemoveLayer(ScreenBase<>* layer) {
    if (!layer || !HasLayer(layer)) return;
    // Exits outside any transition, so no manager waits for it. The layer may still be tweening
    // out when it leaves the list below.
    if (_isShowing && layer->_isShowing) layer->ExitScreen(false);
    _layers.erase(std::remove_if(_layers.begin(), _layers.end(), [layer](const auto& l) { return l.get() == layer; }),
                  _layers.end());
}

void ScreenBase<void>::RemoveAllLayers() {
    if (_isShowing) {
        for (const auto& l : _layers)
            if (l && l->_isShowing) l->ExitScreen(false);
    }
    _layers.clear();
}

void ScreenBase<void>::SetLayers(const std::vector<ScreenBase<>*>& layers) {
    RemoveAllLayers();
    for (ScreenBase<>* l : layers) AddLayer(l);
}

// The predicate filters layers and is not asked about this screen itself. A layer appended by the
// action is visited in the same walk.
void ScreenBase<void>::ForEachLayer(bool includeSelf, const ScreenAction& action, const ScreenPredicate& layerMatch) {
    if (!action) return;
    if (includeSelf) action(this);
    // By index: an action may add layers.
    for (std::size_t i = 0; i < _layers.size(); ++i) {
        ScreenBase<>* l = _layers[i].get();
        if (l && (!layerMatch || layerMatch(l))) action(l);
    }
}

void ScreenBase<void>::ForEachLayerAsync(JobCounter& jobs, bool includeSelf, const AsyncScreenAction& asyncAction,
                                         const ScreenPredicate& layerMatch) {
    JobCounter* counter = &jobs;
    // Holds a raw pointer, so the caller's counter must outlive the last action to finish. Each
    // action must call `done` exactly once.
    const Action done = [counter] { counter->EndJob(); };
    // A job for the walk itself. With two actions that finish at once, an empty counter goes 1, 2,
    // 1, 2, 1 and reaches 0 at the final EndJob; without this job it would reach 0 after the first
    // action, with a layer still to visit.
    jobs.BeginJob();
    // The walk is written out here: a callback capturing the counter, the action and
    // `done` would not fit a std::function's own buffer, and transitions run this in
    // frames that should not allocate.
    auto visit = [&](ScreenBase<>* s) {
        counter->BeginJob();
        asyncAction(s, done);
    };
    if (includeSelf) visit(this);
    for (std::size_t i = 0; i < _layers.size(); ++i) {
        ScreenBase<>* l = _layers[i].get();
        if (l && (!layerMatch || layerMatch(l))) visit(l);
    }
    jobs.EndJob();
}

std::shared_ptr<JobCounter> ScreenBase<void>::ForEachLayerAsync(bool includeSelf, const AsyncScreenAction& asyncAction,
                                                                Action onComplete, const ScreenPredicate& layerMatch) {
    if (!asyncAction) {
        if (onComplete) onComplete();
        return nullptr;
    }
    auto jobs = std::make_shared<JobCounter>(std::move(onComplete));
    // The callbacks keep the counter alive for actions that finish later.
    const std::shared_ptr<JobCounter>& shared = jobs;
    // Holds the count above zero during the walk, as in the overload above.
    jobs->BeginJob();
    ForEachLayer(
        includeSelf,
        [&](ScreenBase<>* s) {
            shared->BeginJob();
            asyncAction(s, [keep = shared] { keep->EndJob(); });
        },
        layerMatch);
    jobs->EndJob();
    // Null means that no job is left: the actions finished within this call, or there were none to
    // run. Otherwise the caller can watch the counter.
    return jobs->_pHasJobs() ? jobs : nullptr;
}

ScreenBase<>* ScreenBase<void>::FindLayer(bool includeSelf, const ScreenPredicate& pred) {
    // Without a predicate the first candidate is taken: this screen, or else the front layer,
    // whose entry may read null.
    if (!pred) {
        if (includeSelf) return this;
        return _layers.empty() ? nullptr : _layers.front().get();
    }
    if (includeSelf && pred(this)) return this;
    for (const auto& l : _layers)
        if (l && pred(l.get())) return l.get();
    return nullptr;
}

void ScreenBase<void>::NotifyDeviceBackButtonPressed(bool& isHandled) {
    // This screen is asked first, then its showing layers in list order until one sets the flag.
    // Layers get OnDeviceBackButtonPressed and not this method, so their own layers are not asked
    // from here.
    if (isHandled) return;
    OnDeviceBackButtonPressed(isHandled);
    for (std::size_t i = 0; i < _layers.size() && !isHandled; ++i) {
        ScreenBase<>* l = _layers[i].get();
        if (l && l->_isShowing) l->OnDeviceBackButtonPressed(isHandled);
    }
}

// ---- depth, alpha, safe area --------------------------------------------------------

float ScreenBase<void>::_pAlpha() const { return _panel ? _panel->alpha : 1.0f; }

void ScreenBase<void>::_pAlpha(float alpha) {
    if (_panel) _panel->alpha = alpha;
}

void ScreenBase<void>::_pDepth(int depth) {
    // Setting the same depth again raises no event. A new one is stored and announced even without
    // a canvas.
    if (depth == _uguiScreenDepth) return;
    _uguiScreenDepth = depth;
    if (_canvas) _canvas->sortingOrder(depth);
    _pOnScreenDepthChanged().Raise(this);
}

std::string ScreenBase<void>::Localise(const std::string& key) {
    // Appended rather than added: GCC 12 at -O3 misreads `string + literal` here (array-bounds).
    std::string message(LOG_TAG);
    message += "Localisation not supported!";
    platform::Log::Error(message);
    return key;
}

platform::Rect ScreenBase<void>::GetSafeArea() { return platform::Screen::safeArea(); }

void ScreenBase<void>::RefeshScreenSafe() {
    const platform::Rect area = GetSafeArea();
    // OnUpdate comes here each frame, so the anchors are rewritten only when the area has changed.
    if (area.x != _lastSafeArea.x || area.y != _lastSafeArea.y || area.width != _lastSafeArea.width ||
        area.height != _lastSafeArea.height)
        ApplySafeArea(area);
}

void ScreenBase<void>::ApplySafeArea(const platform::Rect& area) {
    // Leaves before the area is remembered, so it still counts as new when a rect is assigned
    // later.
    if (!_screenSafeRect) return;
    _lastSafeArea = area;
    const float w = static_cast<float>(platform::Screen::width());
    const float h = static_cast<float>(platform::Screen::height());
    if (w <= 0 || h <= 0) return;
    // Anchors are fractions of the screen. On 1000 x 2000 pixels, an area at (0, 100) sized 1000 x
    // 1800 gives a minimum of (0, 0.05) and a maximum of (1, 0.95).
    _screenSafeRect->anchorMin(platform::Vector2(area.x / w, area.y / h));
    _screenSafeRect->anchorMax(platform::Vector2((area.x + area.width) / w, (area.y + area.height) / h));
}

// ---- helpers ------------------------------------------------------------------------

platform::Color ScreenBase<void>::getColourFromArray(const std::vector<platform::Color>& colours,
                                                     float decimalProgress) {
    if (colours.size() < 2) {
        platform::Log::Info("ScreenBase: Must have at least 2 colours in order to use 'getColourFromArray'!");
        return platform::Color::white();
    }
    const std::size_t n = colours.size();
    // Splits the progress into as many equal segments as there are colours, the last one blending
    // back to the first colour. With four colours a segment is 0.25: progress 0.6 picks i = 2
    // (0.75 > 0.6) and blends colours[2] to colours[3] at 0.1 / 0.25 = 0.4, while 0.9 blends
    // colours[3] to colours[0] at 0.6.
    const float segment = 1.0f / static_cast<float>(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (static_cast<float>(i + 1) / static_cast<float>(n) > decimalProgress) {
            const float local = std::fmod(decimalProgress, segment) / segment;
            return platform::Color::Lerp(colours[i], colours[(i + 1) % n], local);
        }
    }
    return platform::Color::white();
}

std::string ScreenBase<void>::formatCamelCaseForDebug(const std::string& camelCase) {
    std::string out;
    if (camelCase.empty()) return out;
    // Room for the worst case, a space before each character after the first.
    out.reserve(camelCase.size() * 2);
    // The unsigned cast matters: toupper is undefined for negative char values other than EOF.
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(camelCase[0]))));
    for (std::size_t i = 1; i < camelCase.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(camelCase[i]);
        // Capitals, digits and punctuation equal their upper-case form and start a word.
        if (std::toupper(c) == c) out.push_back(' ');
        out.push_back(static_cast<char>(c));
    }
    return out;
}
