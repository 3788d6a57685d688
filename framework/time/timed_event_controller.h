#pragma once
// Named countdown timers in seconds that run down with game time while the app is open
// and, when loaded, are reduced by the time the app was closed. Timers go below zero and
// stay until removed; a timer at zero or below is dropped when the timers are saved.
//
// Saved in group "TEC" under "D" on every app close as id|seconds~id|seconds (invariant
// decimal text), read back and deleted from the store on every app open. The seconds are
// kept as an exact decimal (nanoseconds in a 64-bit integer), so that a timer of 12.5 s
// saves as 12.5 however many frames have run it down. Ids may not hold "|" or "~"; a
// saved text with pieces that do not read is kept aside under "D_damaged" in the group and
// the pieces that do read are loaded. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/savedata/save_data_group.h"
#include "platform/core/event.h"
#include "platform/scene/scene_object.h"

class TimedEventController : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[TimedEventController] ";
    static constexpr const char* SAVE_DATA_GROUP_ID = "TEC";
    static constexpr const char* SAVE_DATA_KEY = "D";
    static constexpr const char* DAMAGED_SAVE_DATA_KEY = "D_damaged";

    static bool IsTimedEventActive(std::string_view eventId);
    static bool HasEventId(std::string_view eventId);
    static float GetTimedEventNormalised(std::string_view eventId, float maxTime);
    // Replaces any timer of that id (saving first). Refuses, with an error, an id holding "|" or "~".
    static void AddEventTimer(std::string_view eventId, float time);
    static void RemoveEventTimer(std::string_view eventId);
    static void ReduceEventTime(std::string_view eventId, float timeToReduce, float minTime);
    // Adds up to maxTime to a running timer; a missing or run-down one starts at timeToAdd.
    static void AddToEventTime(std::string_view eventId, float timeToAdd, float maxTime);
    static bool TryGetEventTime(std::string_view eventId, float& remainingTime);
    static bool IsTimedEventExpired(std::string_view eventId);
    static void SaveEventTimers();
    static void LoadEventTimers();

    // The saved form of the timers now ("" when none is above zero).
    static std::string _pSavedForm();

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // Seconds as nanoseconds: exact for every decimal of up to nine places.
    using Nanoseconds = std::int64_t;

private:
    static std::shared_ptr<QuarroEngine::SaveData::SaveDataGroup>& SaveDataGroup();

    platform::ListenerToken _saveToken;
    platform::ListenerToken _loadToken;
};
