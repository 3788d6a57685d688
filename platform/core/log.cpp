/*
 * Sends each message to stderr and then to the registered listeners. The four shorthand calls all
 * go through Log::Write, which reads the echo flags and listener list from one shared LogState.
 * LogCapture is itself a listener: it registers in its constructor, stores a copy of each message
 * it receives, and unregisters in its destructor.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {

struct LogState {
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextToken = 1;
    bool echoProblems = true;
    bool echoInfo = true;
    int depth = 0;  // a listener that logs must not recurse forever
};

// Created on first use, so logging works even from another file's static constructors.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Log::Info(std::string_view message) { Write(LogType::Log, message); }
void Log::Warning(std::string_view message) { Write(LogType::Warning, message); }
void Log::Error(std::string_view message) { Write(LogType::Error, message); }
void Log::Exception(std::string_view message) { Write(LogType::Exception, message); }

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    LogState& state = State();
    const bool isInfo = type == LogType::Log;
    if (isInfo ? state.echoInfo : state.echoProblems) {
        // A string_view need not end in a null character, so its length is passed explicitly.
        std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()), message.data());
    }
    // Depths 0 to 4 reach the listeners; a sixth nested Write is still echoed above but goes no
    // further.
    if (state.depth > 4) return;
    ++state.depth;
    // Iterate over a copy: a listener may add or remove listeners.
    auto listeners = state.listeners;
    // Because of the copy, a listener removed during this message is still called for it, and one
    // added has to wait for the next Write.
    for (auto& [token, listener] : listeners) {
        if (listener) listener(type, message, stackTrace);
    }
    --state.depth;
}

int Log::AddListener(Listener listener) {
    LogState& state = State();
    // Tokens count up from 1 and are not reused, so removing with an old token cannot hit a newer
    // listener.
    const int token = state.nextToken++;
    state.listeners.emplace_back(token, std::move(listener));
    return token;
}

void Log::RemoveListener(int token) {
    auto& listeners = State().listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->first == token) {
            listeners.erase(it);
            return;
        }
    }
}

void Log::SetEcho(bool errorsAndWarnings, bool information) {
    State().echoProblems = errorsAndWarnings;
    State().echoInfo = information;
}

LogCapture::LogCapture() {
    // The listener captures this, so the object must stay at one address and unregister before it
    // goes away.
    _token = Log::AddListener([this](LogType type, std::string_view message, std::string_view) {
        _entries.push_back({type, std::string(message)});
    });
}

LogCapture::~LogCapture() { Log::RemoveListener(_token); }

// The search is case-sensitive; an empty fragment matches any entry, yet the result is false when
// nothing was captured.
bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& e : _entries)
        if (e.message.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogType type, std::string_view fragment) const {
    for (const auto& e : _entries)
        if (e.type == type && e.message.find(fragment) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogType type) const {
    int n = 0;
    for (const auto& e : _entries)
        if (e.type == type) ++n;
    return n;
}

}  // namespace platform
