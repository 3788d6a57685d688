/*
 * Feeds the engine callbacks of one surviving component into two handlers, OnAppOpened and
 * OnAppClosed, which share a pair of flags. Each handler returns at once if its own flag is set,
 * and on finishing sets it and clears the other's, so repeated notifications collapse and opens
 * alternate with closes. A real open or close records its time first, then raises the ordinary
 * listeners and after them the last ones. The events are globals while flags and times belong to
 * the run, so listeners stay subscribed across an engine reset.
 */
#include "framework/startup/app_open_close_events.h"

#include <exception>
#include <optional>
#include <string>

#include "framework/time/internet_time.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/text/format.h"

using QuarroEngine::SaveData::SaveDataFacade;
using QuarroEngine::SaveData::SaveDataValue;

namespace {

// The events outlive scenes and engine resets: their listeners remove themselves.
platform::Event<> g_onAppOpen;
platform::Event<> g_onAppOpenLast;
platform::Event<> g_onAppClose;
platform::Event<> g_onAppCloseLast;

// What one run knows; an engine reset starts a new run.
struct State {
    platform::Ref<AppOpenCloseEvents> instance;
    // Both flags start false, so either an open or a close can be the first event of a run.
    bool hasHandledAppOpen = false;
    bool hasHandledAppClose = false;
    platform::DateTime appOpenedTime = platform::DateTime::MinValue();  // MinValue: not opened yet
    std::optional<SaveDataValue<platform::DateTime>> appClosedTime;
    bool isClosedForPopup = false;
};

State& St() { return platform::ResettingState<State>(); }

void Info(const std::string& text) { platform::Log::Info(std::string(AppOpenCloseEvents::LOG_TAG) + text); }

// A failing listener must not keep the last listeners (the save) from running.
void RaiseGuarded(const platform::Event<>& event, const char* operation) {
    try {
        event.Raise();
    } catch (const std::exception& error) {
        platform::Log::Error(std::string(AppOpenCloseEvents::LOG_TAG) + operation +
                             ": A listener failed: " + error.what());
    }
}

}  // namespace

// ---- events -------------------------------------------------------------------------

platform::ListenerToken AppOpenCloseEvents::EventAccess::Add(Handler handler) const {
    EnsureInstance();
    return _event->Add(std::move(handler));
}

platform::ListenerToken AppOpenCloseEvents::EventAccess::AddLast(Handler handler) const {
    EnsureInstance();
    return _last->Add(std::move(handler));
}

void AppOpenCloseEvents::EventAccess::Remove(platform::ListenerToken token) const {
    // Nothing here tells which of the two lists the token came from, so both are asked to drop it.
    _event->Remove(token);
    _last->Remove(token);
}

AppOpenCloseEvents::EventAccess AppOpenCloseEvents::_pOnAppOpen() {
    return EventAccess(&g_onAppOpen, &g_onAppOpenLast);
}

AppOpenCloseEvents::EventAccess AppOpenCloseEvents::_pOnAppClose() {
    return EventAccess(&g_onAppClose, &g_onAppCloseLast);
}

void AppOpenCloseEvents::EnsureInstance() {
    if (St().instance) return;
    platform::SceneObject::Create("AppOpenCloseEvents")->AddComponent<AppOpenCloseEvents>();
}

// ---- state --------------------------------------------------------------------------

SaveDataValue<platform::DateTime>& AppOpenCloseEvents::AppClosedTime() {
    State& s = St();
    if (!s.appClosedTime) {
        s.appClosedTime.emplace(APP_CLOSED_TIME_KEY, SaveDataFacade::GetDateTime, SaveDataFacade::SetDateTime,
                                INVALID_APP_CLOSED_TIME, SAVE_DATA_GROUP_ID);
    }
    return *s.appClosedTime;
}

AppOpenCloseEvents* AppOpenCloseEvents::_pInstance() { return St().instance.get(); }
bool AppOpenCloseEvents::_pHasHandledAppOpen() { return St().hasHandledAppOpen; }
bool AppOpenCloseEvents::_pHasHandledAppClose() { return St().hasHandledAppClose; }

bool AppOpenCloseEvents::_pHasAppClosedTime() { return AppClosedTime()._pValue() != INVALID_APP_CLOSED_TIME; }

// Meaningful only after _pHasAppClosedTime has returned true; without a saved time this subtracts
// DateTime::MinValue.
platform::TimeSpan AppOpenCloseEvents::_pAppClosedTimeSpan() {
    return InternetTime::_pFallbackNow() - AppClosedTime()._pValue();
}

platform::TimeSpan AppOpenCloseEvents::_pAppOpenTimeSpan() {
    // A close can come before the first open of a run (a focus loss in the very first
    // frame); the app has then been open for no time, not since year one.
    const platform::DateTime opened = St().appOpenedTime;
    if (opened == platform::DateTime::MinValue()) return platform::TimeSpan::Zero();
    return InternetTime::_pFallbackNow() - opened;
}

// ---- component ----------------------------------------------------------------------

void AppOpenCloseEvents::OnCreate() {
    State& s = St();
    if (s.instance && s.instance.get() != this) {
        platform::Log::Error(std::string(LOG_TAG) + "Singleton instance already exists");
        platform::Destroy(this);
        return;
    }
    s.instance = this;
    platform::DontDestroyOnLoad(&sceneObject());
    AppClosedTime();
}

void AppOpenCloseEvents::OnStart() {
    // The first open skips the popup check, so it takes the full path with time and listeners
    // unless a focus or resume callback has opened the app already.
    if (St().instance.get() == this) OnAppOpened(false);
}

void AppOpenCloseEvents::OnApplicationPause(bool paused) {
    if (St().instance.get() != this) return;
    if (paused) OnAppClosed(true);
    else OnAppOpened(true);
}

void AppOpenCloseEvents::OnApplicationFocus(bool focused) {
    if (St().instance.get() != this) return;
    if (focused) OnAppOpened(true);
    else OnAppClosed(true);
}

void AppOpenCloseEvents::OnApplicationQuit() {
    if (St().instance.get() == this) OnAppClosed(false);
}

void AppOpenCloseEvents::OnDestroy() {
    State& s = St();
    // A refused duplicate leaves here, so its destruction does not count as closing the app.
    if (s.instance.get() != this) return;
    s.instance = nullptr;
    // After a quit this call returns at once, because OnApplicationQuit has already set the close
    // flag.
    OnAppClosed(false);
}

// ---- open / close -------------------------------------------------------------------

bool AppOpenCloseEvents::CheckClosingForPopup() { return _pIsShowingFullScreenAd() || _pIsMakingPurchase(); }

void AppOpenCloseEvents::OnAppOpened(bool checkPopup) {
    State& s = St();
    if (s.hasHandledAppOpen) return;
    Info("OnAppOpened");
    if (checkPopup && s.isClosedForPopup) {
        Info("OnAppOpened: Was closed for popup");
        // Coming back from a popup continues the same session: appOpenedTime is kept and no
        // listener runs.
        s.isClosedForPopup = false;
    } else {
        // Set before the listeners run, so that _pAppOpenTimeSpan counts from this open when they
        // ask.
        s.appOpenedTime = InternetTime::_pFallbackNow();
        if (_pHasAppClosedTime()) {
            Info("OnAppOpened: Closed for " + platform::Format("{0}", _pAppClosedTimeSpan().TotalSeconds()) + " secs");
        }
        RaiseGuarded(g_onAppOpen, "OnAppOpened");
        RaiseGuarded(g_onAppOpenLast, "OnAppOpened");
    }
    // Changed after the listeners, so one that reads _pHasHandledAppOpen during the open event
    // still gets false.
    s.hasHandledAppOpen = true;
    s.hasHandledAppClose = false;
}

void AppOpenCloseEvents::OnAppClosed(bool checkPopup) {
    State& s = St();
    if (s.hasHandledAppClose) return;
    Info("OnAppClosed");
    // CheckClosingForPopup is asked only for a pause or focus loss; quit and destruction pass
    // false and take the full path when they get this far.
    s.isClosedForPopup = checkPopup && CheckClosingForPopup();
    if (s.isClosedForPopup) {
        Info("OnAppClosed: Closed for popup");
    } else {
        const platform::DateTime now = InternetTime::_pFallbackNow();
        // An app opened at 10:00:00 and closed at 10:05:00 logs 300 seconds; a close before the
        // first open logs zero.
        Info("OnAppClosed: Open for " + platform::Format("{0}", _pAppOpenTimeSpan().TotalSeconds()) + " secs");
        // Stored before the listeners run, so a save made by one of them, above all by the last
        // ones, can include it.
        AppClosedTime()._pValue(now);
        RaiseGuarded(g_onAppClose, "OnAppClosed");
        RaiseGuarded(g_onAppCloseLast, "OnAppClosed");
    }
    s.hasHandledAppClose = true;
    s.hasHandledAppOpen = false;
}
