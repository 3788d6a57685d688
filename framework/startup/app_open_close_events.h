#pragma once
// Turns the platform's pause, focus, quit and shutdown notifications into one strict
// alternation of app-opened and app-closed events, and remembers when the app was last
// closed (saved, key "ACT") and last opened.
//
// Going to the background usually brings both a focus loss and a pause (and coming back
// both a resume and a focus gain); only the first of each pair is an event. The first open
// of a run is raised when the component first starts. Services save on app-closed and
// refresh on app-opened. Times come from InternetTime's fall-back clock.
//
// Adding a listener creates the component (on a new object "AppOpenCloseEvents" that
// survives scene loads) when none exists. Main thread only.

#include <functional>

#include "framework/savedata/save_data_value.h"
#include "platform/core/event.h"
#include "platform/scene/scene_object.h"
#include "platform/text/date_time.h"

class AppOpenCloseEvents : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[AppOpenCloseEvents] ";
    static constexpr const char* SAVE_DATA_GROUP_ID = "AOCE";
    static constexpr const char* APP_CLOSED_TIME_KEY = "ACT";
    // No closed time recorded.
    static constexpr platform::DateTime INVALID_APP_CLOSED_TIME = platform::DateTime::MinValue();

    // Add/remove access to one of the two events.
    class EventAccess {
    public:
        using Handler = platform::Event<>::Handler;

        // Creates the component first when none exists. Listeners run in the order added.
        platform::ListenerToken Add(Handler handler) const;
        template <class C>
        void Add(C* object, void (C::*method)()) const {
            EnsureInstance();
            _event->Add(object, method);
        }
        // A listener that runs after every ordinary listener, whenever those were added
        // (for flushing what they wrote). Creates the component like Add.
        platform::ListenerToken AddLast(Handler handler) const;

        void Remove(platform::ListenerToken token) const;
        template <class C>
        void Remove(C* object, void (C::*method)()) const {
            _event->Remove(object, method);
        }

    private:
        friend class AppOpenCloseEvents;
        EventAccess(platform::Event<>* event, platform::Event<>* last) : _event(event), _last(last) {}
        platform::Event<>* _event;
        platform::Event<>* _last;
    };

    static EventAccess _pOnAppOpen();
    static EventAccess _pOnAppClose();

    static AppOpenCloseEvents* _pInstance();
    static bool _pHasHandledAppOpen();
    static bool _pHasHandledAppClose();
    // A closed time is saved (also from an earlier run).
    static bool _pHasAppClosedTime();
    // Fall-back now minus the saved closed time.
    static platform::TimeSpan _pAppClosedTimeSpan();
    // Fall-back now minus the last open of this run; zero before the first open.
    static platform::TimeSpan _pAppOpenTimeSpan();
    // There is no full-screen advert or purchase dialogue to detect on this platform.
    static bool _pIsShowingFullScreenAd() { return false; }
    static bool _pIsMakingPurchase() { return false; }

    void OnCreate() override;
    void OnStart() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    static void EnsureInstance();
    static QuarroEngine::SaveData::SaveDataValue<platform::DateTime>& AppClosedTime();
    static void OnAppOpened(bool checkPopup);
    static void OnAppClosed(bool checkPopup);
    static bool CheckClosingForPopup();
};
