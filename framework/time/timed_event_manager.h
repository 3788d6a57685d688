#pragma once
// Named events that expire at an absolute time on the fall-back clock (internet time when
// known, else the device clock), so that closing the app or moving the device clock does
// not stop them. Each event has one completion listener, called on the first frame at or
// after its expiry; an event without a listener waits until one is registered.
//
// The events are saved as one JSON text under "tem_ed" on every app close and loaded when
// the manager runs as a start-up job. Listeners are not saved: features register theirs
// again each run. A damaged saved text is kept aside under "tem_ed_damaged" and the
// manager starts without events. Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/startup/initialisation_object.h"
#include "platform/core/event.h"
#include "platform/services/json.h"
#include "platform/text/date_time.h"

// How a feature names and drives one timed event.
class ITimedEvent {
public:
    virtual ~ITimedEvent() = default;
    virtual std::string _pTimedEventId() const = 0;
    virtual void StartTimedEvent(ITimedEvent& timedEvent, double duration) = 0;
    virtual void RegisterTimedEventListener(ITimedEvent& timedEvent, std::function<void()> onComplete) = 0;
    virtual void UnRegisterTimedEventListener(ITimedEvent& timedEvent) = 0;
};

struct EventItem {
    std::string _id;
    // Local date-time text to the second; empty: never started.
    std::string _expiryDateTimeStr;
    bool _hasExpired = false;
    bool _isActive = false;
    std::function<void()> _onComplete;  // not saved
};
PLATFORM_JSON_FIELDS(EventItem, _id, _expiryDateTimeStr, _hasExpired, _isActive)

class TimedEventSystem {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[EventData] ";

    void StartEvent(std::string_view id, double duration);
    bool HasEventExpired(std::string_view id) const;
    bool IsEventActive(std::string_view id) const;
    // MinValue() for an unknown id or one never started.
    platform::DateTime GetEventExpiryDateTime(std::string_view id) const;
    void RegisterEventOnCompleteListener(ITimedEvent& timedEvent, std::function<void()> onComplete);
    void UnRegisterEventOnCompleteListener(ITimedEvent& timedEvent);
    // An active event expires now; it completes at the next update if it has a listener.
    void ForceEventFinished(std::string_view id);
    // Completes, in list order, every active event with a listener whose expiry has come.
    void Update();

    // In creation order; items are never removed.
    std::vector<EventItem> _eventItems;

private:
    EventItem* Find(std::string_view id);
    const EventItem* Find(std::string_view id) const;
    EventItem& GetOrCreate(std::string_view id);
};
PLATFORM_JSON_FIELDS(TimedEventSystem, _eventItems)

class TimedEventManager : public InitialisationObject {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[TimedEventManager] ";
    static constexpr const char* SAVE_KEY = "tem_ed";
    static constexpr const char* DAMAGED_SAVE_KEY = "tem_ed_damaged";

    static void StartEvent(ITimedEvent& timedEvent, double duration);
    static void RegisterListener(ITimedEvent& timedEvent, std::function<void()> onComplete);
    static void UnRegisterListener(ITimedEvent& timedEvent);
    static void ForceEventFinished(std::string_view id);
    // The time left as "1d 5m 30s"; "0s" once expired, when not active or unknown.
    static std::string GetEventTimeFormatted(ITimedEvent& timedEvent);

    // The events of this run (created empty on first use).
    static TimedEventSystem& _pEventSystem();

    void startInitialising() override;
    void OnUpdate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<TimedEventManager>& t) { t.Base<InitialisationObject>(); }

private:
    static void Load();
    static void Save();

    platform::ListenerToken _saveToken;
};
