#pragma once
// One navigation stack of screens: the screen it shows, the screens to go back to, and
// the transition between them. Created only by the screen facade's pool of flows.
//
// A request made while a transition runs never queues: while the old screen goes out it
// changes the destination, while the new one comes in it aborts that screen and starts
// over from an empty flow.

#include <functional>
#include <vector>

#include "framework/screens/screen_base.h"
#include "framework/screens/screen_transition.h"
#include "platform/core/event.h"

class ScreenFlow {
public:
    static constexpr const char* LOG_TAG = "[ScreenFlow] ";
    using Action = std::function<void()>;

    ScreenFlow();
    ~ScreenFlow();
    ScreenFlow(const ScreenFlow&) = delete;
    ScreenFlow& operator=(const ScreenFlow&) = delete;

    // The shown screen; during a transition the screen going out, then the one coming in.
    ScreenBase<>* _pCurrentScreen() const;
    bool _pIsTransitioning() const { return _screenTransition._pCurrentStage() != ScreenTransition::EStage::NULL_; }
    bool _pIsTransitioningIn() const { return _screenTransition._pCurrentStage() == ScreenTransition::EStage::IN; }
    bool _pIsTransitioningOut() const { return _screenTransition._pCurrentStage() == ScreenTransition::EStage::OUT; }
    IScreenTransitionManager& _pTransitionManager() { return _screenTransition; }
    const ScreenTransition& _pTransition() const { return _screenTransition; }
    // Oldest first; the last entry is the most recent.
    const std::vector<platform::Ref<ScreenBase<>>>& _pScreenHistory() const { return _screenHistory; }

    // Fired each time a transition of this flow completes.
    platform::Event<>& _pOnScreenChanged() { return _onScreenChanged; }
    // Fired when the flow is ended, before the End call's completion.
    platform::Event<>& _pOnEnd() { return _onEnd; }

    void ShowScreen(ScreenBase<>* nextScreen, bool doClearHistory = false, bool doAddCurrentScreenToHistory = true,
                    Action onComplete = {});
    // Back to the most recent history entry, without pushing the screen that is left.
    void ShowPreviousScreen(Action onComplete = {});
    void ShowNoScreen(bool doClearHistory = false, bool doAddCurrentScreenToHistory = true, Action onComplete = {});
    // The current screen goes out (onto the history) and nothing comes in.
    void End(Action onComplete = {});
    // Back to an empty flow; the facade's handler on _pOnScreenChanged stays.
    void Reset();

    // Developer overlay: the screens of this flow in one column (GUI pixels from the top left).
    void DebugRender(int leftX, int topY, int columnWidth, int lineHeight) const;

private:
    void DoScreenTransition(bool doClearHistory, bool doAddCurrScreenToHistory, ScreenBase<>* nextScreen,
                            Action onComplete, bool isEnd);
    void OnTransitionComplete(ScreenBase<>* nextScreen, bool isEnd, const Action& onComplete);

    platform::Ref<ScreenBase<>> _currentScreen;
    std::vector<platform::Ref<ScreenBase<>>> _screenHistory;
    ScreenTransition _screenTransition;
    platform::Event<> _onScreenChanged;
    platform::Event<> _onEnd;
};
