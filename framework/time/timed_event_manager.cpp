/*
 * Keeps a list of named events with absolute expiry times and, on each update, calls the listeners
 * of those that are due. The manager's static calls work on one TimedEventSystem held in per-run
 * state, and the id asked from the ITimedEvent ties a feature to its entry. An event completes
 * only once it is active and has a listener, whichever came first. The start-up job hooks saving
 * to app close and then loads; a successful load replaces the whole list, including listeners
 * registered before it, so features must register after it.
 */
#include "framework/time/timed_event_manager.h"

#include "framework/savedata/save_data_facade.h"
#include "framework/startup/app_open_close_events.h"
#include "framework/time/internet_time.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/text/format.h"

using platform::DateTime;
using QuarroEngine::SaveData::SaveDataFacade;

namespace {

// What one run knows; an engine reset starts a new run.
struct State {
    TimedEventSystem eventSystem;
};

State& St() { return platform::ResettingState<State>(); }

// Empty and unreadable text both give MinValue(). No clock reading comes before that, so Update
// takes an active event with such text as due at once instead of leaving it waiting for ever.
DateTime ParseExpiry(const std::string& text) {
    DateTime value;
    if (text.empty() || !platform::TryParseDateTime(text, value)) return DateTime::MinValue();
    return value;
}

}  // namespace

// ---- TimedEventSystem ---------------------------------------------------------------

EventItem* TimedEventSystem::Find(std::string_view id) {
    // The result points into the vector, so it holds only until an item is added.
    for (EventItem& item : _eventItems) {
        if (item._id == id) return &item;
    }
    return nullptr;
}

const EventItem* TimedEventSystem::Find(std::string_view id) const {
    // The cast only lets both overloads share one search: the other Find changes nothing, and the
    // result is const again for the caller.
    return const_cast<TimedEventSystem*>(this)->Find(id);
}

EventItem& TimedEventSystem::GetOrCreate(std::string_view id) {
    if (EventItem* item = Find(id)) return *item;
    // A new item has no expiry and is neither active nor expired, so a listener can be registered
    // before the first start. The returned reference is good until the next creation.
    _eventItems.push_back(EventItem{std::string(id), {}, false, false, {}});
    return _eventItems.back();
}

// Starting an id again reuses its item: the expiry is set anew, the flags are reset and the
// listener stays. With a duration of 90 at 12:00:00 the stored expiry is 12:01:30.
void TimedEventSystem::StartEvent(std::string_view id, double duration) {
    const DateTime expiry = InternetTime::_pFallbackNow().AddSeconds(duration);
    EventItem& item = GetOrCreate(id);
    item._expiryDateTimeStr = platform::FormatGeneralDateTime(expiry);
    item._hasExpired = false;
    item._isActive = true;
}

bool TimedEventSystem::HasEventExpired(std::string_view id) const {
    const EventItem* item = Find(id);
    return item && item->_hasExpired;
}

bool TimedEventSystem::IsEventActive(std::string_view id) const {
    const EventItem* item = Find(id);
    return item && item->_isActive;
}

DateTime TimedEventSystem::GetEventExpiryDateTime(std::string_view id) const {
    const EventItem* item = Find(id);
    return item ? ParseExpiry(item->_expiryDateTimeStr) : DateTime::MinValue();
}

void TimedEventSystem::RegisterEventOnCompleteListener(ITimedEvent& timedEvent, std::function<void()> onComplete) {
    const std::string id = timedEvent._pTimedEventId();
    platform::Log::Info(std::string(DEBUG_LOG_PREFIX) + " RegisterEventOnCompleteListener - id:" + id);
    // A second registration for the same id replaces the first listener.
    GetOrCreate(id)._onComplete = std::move(onComplete);
}

void TimedEventSystem::UnRegisterEventOnCompleteListener(ITimedEvent& timedEvent) {
    const std::string id = timedEvent._pTimedEventId();
    if (EventItem* item = Find(id)) {
        platform::Log::Info(std::string(DEBUG_LOG_PREFIX) + " UnRegisterEventOnCompleteListener - id:" + id);
        // Only the listener goes. The event keeps its expiry and flags, and if it runs out
        // meanwhile it completes after the next registration.
        item->_onComplete = nullptr;
    }
}

void TimedEventSystem::ForceEventFinished(std::string_view id) {
    EventItem& item = GetOrCreate(id);
    // Completion is left to Update, so the listener never runs inside this call. An id that was
    // unknown has just been created inactive and gets no expiry.
    if (item._isActive) item._expiryDateTimeStr = platform::FormatGeneralDateTime(InternetTime::_pFallbackNow());
}

void TimedEventSystem::Update() {
    // The clock is read once per frame, and only when some event is waiting on it.
    bool haveNow = false;
    DateTime now;
    for (std::size_t i = 0; i < _eventItems.size(); ++i) {
        EventItem& item = _eventItems[i];
        // A completed event is passed over until StartEvent makes it active again, so registering
        // a listener late does not replay an old completion.
        if (!item._onComplete || item._hasExpired || !item._isActive) continue;
        if (!haveNow) {
            now = InternetTime::_pFallbackNow();
            haveNow = true;
        }
        // An expiry equal to the current time counts as due.
        if (now < ParseExpiry(item._expiryDateTimeStr)) continue;
        // A listener may start other events (growing the list) or restart its own:
        // copy it out, and mark the item through its index afterwards.
        const std::function<void()> listener = item._onComplete;
        listener();
        EventItem& done = _eventItems[i];
        done._hasExpired = true;
        done._isActive = false;
    }
}

// ---- TimedEventManager --------------------------------------------------------------

TimedEventSystem& TimedEventManager::_pEventSystem() { return St().eventSystem; }

void TimedEventManager::StartEvent(ITimedEvent& timedEvent, double duration) {
    const std::string id = timedEvent._pTimedEventId();
    platform::Log::Info(platform::Format("{0} StartEvent - id:{1}, duration:{2}", DEBUG_LOG_PREFIX, id, duration));
    _pEventSystem().StartEvent(id, duration);
}

void TimedEventManager::RegisterListener(ITimedEvent& timedEvent, std::function<void()> onComplete) {
    platform::Log::Info(std::string(DEBUG_LOG_PREFIX) +
                        " RegisterEventOnCompleteListener - id:" + timedEvent._pTimedEventId());
    _pEventSystem().RegisterEventOnCompleteListener(timedEvent, std::move(onComplete));
}

void TimedEventManager::UnRegisterListener(ITimedEvent& timedEvent) {
    _pEventSystem().UnRegisterEventOnCompleteListener(timedEvent);
}

void TimedEventManager::ForceEventFinished(std::string_view id) { _pEventSystem().ForceEventFinished(id); }

std::string TimedEventManager::GetEventTimeFormatted(ITimedEvent& timedEvent) {
    const std::string id = timedEvent._pTimedEventId();
    const TimedEventSystem& events = _pEventSystem();
    // For an unknown or never started event the expiry is MinValue(), so the span is negative, no
    // part below is printed and the result is "0s".
    const platform::TimeSpan remaining = events.GetEventExpiryDateTime(id) - InternetTime::_pFallbackNow();
    // Parts that are not above zero are left out, even between others: 1 day, 0 hours, 5 minutes
    // and 30 seconds gives "1d 5m 30s".
    const std::string days = remaining.Days() > 0 ? platform::Format("{0:0}d ", remaining.Days()) : std::string();
    const std::string hours = remaining.Hours() > 0 ? platform::Format("{0:0}h ", remaining.Hours()) : std::string();
    const std::string minutes =
        remaining.Minutes() > 0 ? platform::Format("{0:0}m ", remaining.Minutes()) : std::string();
    const std::string seconds =
        remaining.Seconds() > 0 ? platform::Format("{0:0}s", remaining.Seconds()) : std::string();
    std::string text = platform::Format("{0}{1}{2}{3}", days, hours, minutes, seconds);
    // Every part but the seconds ends in a space, so exactly two hours would otherwise read "2h ".
    if (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && !events.HasEventExpired(id) && events.IsEventActive(id)) return text;
    return "0s";
}

void TimedEventManager::Load() {
    const std::string text = SaveDataFacade::GetString(SAVE_KEY, std::string()).value_or(std::string());
    if (text.empty()) return;
    // Parsed into a separate object, so that a text failing halfway cannot leave a half-filled
    // list in the run's state.
    TimedEventSystem loaded;
    if (!platform::FromJson(text, loaded)) {
        // Keep what was there for whoever can mend it: the next save writes over "tem_ed".
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) +
                             "Load: The saved events are damaged; they are kept under \"" + DAMAGED_SAVE_KEY +
                             "\" and the events start empty");
        SaveDataFacade::SetString(DAMAGED_SAVE_KEY, text);
        return;
    }
    St().eventSystem = std::move(loaded);
}

void TimedEventManager::Save() { SaveDataFacade::SetString(SAVE_KEY, platform::ToJson(_pEventSystem())); }

void TimedEventManager::startInitialising() {
    InitialisationObject::startInitialising();
    _currentState = InitialisationState::INITIALISING;
    // The token check keeps a repeated initialisation from hooking the save twice.
    if (!_saveToken) _saveToken = AppOpenCloseEvents::_pOnAppClose().Add([] { Save(); });
    Load();
    _currentState = InitialisationState::FINISHED;
}

void TimedEventManager::OnUpdate() { _pEventSystem().Update(); }

void TimedEventManager::OnDestroy() {
    // The listener has to go with this object, as the token needed to remove it is kept only here.
    if (_saveToken) AppOpenCloseEvents::_pOnAppClose().Remove(_saveToken);
    _saveToken = {};
    InitialisationObject::OnDestroy();
}
