#pragma once
// Analytics: a local event log, one JSON object a line, in
// Files::PersistentDataPath()/analytics.jsonl:
//
//     {"time":"2024-01-02T03:04:05.123Z","event":"level_won","fields":{"level":3}}
//
// Nothing is sent anywhere. Failing to write is logged once per failure and never stops
// the game. Main thread only.

#include <string>
#include <string_view>

#include "platform/services/json.h"

namespace platform {

class Analytics {
public:
    // Starts the session once per process (writes an "initialised" event); later calls
    // do nothing.
    static void Initialise();
    static bool IsInitialised();
    // Appends one event line. `fields` is normally an object; an empty one is written as {}.
    static void LogEvent(std::string_view name, const OrderedJson& fields = OrderedJson::object());
    // Ends the session, so that the next Initialise() starts (and logs) a new one.
    static void Shutdown();
    // Where events go.
    static std::string LogPath();
};

}  // namespace platform
