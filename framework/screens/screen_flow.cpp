/*
 * Turns navigation requests into transitions and records their outcome. ShowScreen, ShowNoScreen,
 * ShowPreviousScreen and End go through DoScreenTransition, which edits the history and starts,
 * redirects or restarts the single ScreenTransition. When that finishes, its completion calls
 * OnTransitionComplete, which sets _currentScreen and then raises the events. In between,
 * _currentScreen is null and the transition tells which screen is current.
 */
#include "framework/screens/screen_flow.h"

#include <utility>

#include "platform/core/log.h"
#include "platform/gui/gui.h"

ScreenFlow::ScreenFlow() { _screenHistory.reserve(8); }

ScreenFlow::~ScreenFlow() {
    // Screens keep plain pointers to the flow that shows them and callbacks into its
    // transition: neither may outlive it.
    for (ScreenBase<>* s : detail::AllScreens()) s->ForgetScreenFlow(this);
}

ScreenBase<>* ScreenFlow::_pCurrentScreen() const {
    if (_currentScreen) return _currentScreen.get();
    return _screenTransition._pCurrentScreen();
}

// A completion still pending in the transition is dropped uncalled, so the last caller's
// onComplete does not run.
void ScreenFlow::Reset() {
    _onEnd.Clear();
    _currentScreen = nullptr;
    _screenHistory.clear();
    _screenTransition.Reset();
}

void ScreenFlow::ShowScreen(ScreenBase<>* nextScreen, bool doClearHistory, bool doAddCurrentScreenToHistory,
                            Action onComplete) {
    if (!nextScreen) {
        platform::Log::Error(std::string(LOG_TAG) + "Null nextScreen");
        return;
    }
    // Clearing the history always wins over adding to it.
    DoScreenTransition(doClearHistory, doAddCurrentScreenToHistory && !doClearHistory, nextScreen,
                       std::move(onComplete), false);
}

void ScreenFlow::ShowNoScreen(bool doClearHistory, bool doAddCurrentScreenToHistory, Action onComplete) {
    DoScreenTransition(doClearHistory, doAddCurrentScreenToHistory && !doClearHistory, nullptr, std::move(onComplete),
                       false);
}

void ScreenFlow::ShowPreviousScreen(Action onComplete) {
    // _currentScreen is null while a transition runs, so going back then changes nothing and only
    // runs onComplete.
    if (!_currentScreen || _screenHistory.empty()) {
        if (onComplete) onComplete();
        return;
    }
    platform::Ref<ScreenBase<>> previous = std::move(_screenHistory.back());
    _screenHistory.pop_back();
    if (!previous) {
        platform::Log::Error(std::string(LOG_TAG) + "Null prevScreen");
        return;
    }
    // With history [A, B] and C shown, B was popped above: B comes in, [A] remains and C is not
    // recorded.
    DoScreenTransition(false, false, previous.get(), std::move(onComplete), false);
}

void ScreenFlow::End(Action onComplete) { DoScreenTransition(false, true, nullptr, std::move(onComplete), true); }

void ScreenFlow::OnTransitionComplete(ScreenBase<>* nextScreen, bool isEnd, const Action& onComplete) {
    // Set before the events, so that their handlers and onComplete already see the new screen, or
    // null after ShowNoScreen or End.
    _currentScreen = nextScreen;
    _onScreenChanged.Raise();
    if (isEnd) _onEnd.Raise();
    if (onComplete) onComplete();
}

void ScreenFlow::DoScreenTransition(bool doClearHistory, bool doAddCurrScreenToHistory, ScreenBase<>* nextScreen,
                                    Action onComplete, bool isEnd) {
    if (doClearHistory) _screenHistory.clear();
    ScreenTransition::Completion completion = [this, next = platform::Ref<ScreenBase<>>(nextScreen), isEnd,
                                               done = std::move(onComplete)] {
        OnTransitionComplete(next.get(), isEnd, done);
    };
    switch (_screenTransition._pCurrentStage()) {
        case ScreenTransition::EStage::IN:
            // The half-shown screen goes at once; the request that brought it is forgotten.
            _screenTransition.Cancel();
            break;
        // The request that started this stage already decided whether the outgoing screen joins
        // the history, so doAddCurrScreenToHistory has no effect here. The earlier completion is
        // replaced and never runs.
        case ScreenTransition::EStage::OUT: _screenTransition.Modify(nextScreen, std::move(completion)); return;
        case ScreenTransition::EStage::NULL_: break;
    }
    if (_currentScreen) {
        ScreenBase<>* out = _currentScreen.get();
        if (doAddCurrScreenToHistory) _screenHistory.push_back(_currentScreen);
        // Must come before Init: if nothing holds the stages back, the transition can finish
        // inside that call, and clearing afterwards would wipe the screen its completion has just
        // set.
        _currentScreen = nullptr;
        _screenTransition.Init(out, nextScreen, std::move(completion));
    } else {
        // Also reached after the Cancel above, since _currentScreen is still null then.
        _screenTransition.Init(this, nextScreen, std::move(completion));
    }
}

void ScreenFlow::DebugRender(int leftX, int topY, int columnWidth, int lineHeight) const {
    const float x = static_cast<float>(leftX);
    const float w = static_cast<float>(columnWidth);
    const float h = static_cast<float>(lineHeight);
    const float top = static_cast<float>(topY);
    auto nameOf = [](const ScreenBase<>* s) { return s ? std::string_view(s->_pScreenName()) : std::string_view(); };
    // With topY 0 and lineHeight 20, the incoming screen is drawn at 10 and the outgoing at 30, or
    // a settled screen at 20; history starts at 60, newest first.
    if (_pIsTransitioning()) {
        platform::Gui::Box(platform::Rect(x, top + h * 0.5f, w, h), nameOf(_screenTransition._pScreenIn()));
        platform::Gui::Box(platform::Rect(x, top + h * 1.5f, w, h), nameOf(_screenTransition._pScreenOut()));
    } else {
        platform::Gui::Box(platform::Rect(x, top + h, w, h), nameOf(_currentScreen.get()));
    }
    float y = top + h * 3;
    for (auto it = _screenHistory.rbegin(); it != _screenHistory.rend(); ++it, y += h)
        platform::Gui::Box(platform::Rect(x, y, w, h), *it ? nameOf(it->get()) : std::string_view("null"));
}
