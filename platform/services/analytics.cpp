/*
 * Builds one compact JSON line for each event and appends it to a local file that is opened and
 * closed for every event, so there is nothing to flush at shutdown. The session flag only decides
 * whether Initialise writes its event; LogEvent does not look at it and works before Initialise or
 * after Shutdown.
 */
#include "platform/services/analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <fmt/core.h>

#include "platform/core/log.h"
#include "platform/services/android_bridge.h"
#include "platform/services/files.h"

namespace platform {

namespace {

bool g_initialised = false;

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder within the second, padded to three digits below: 5 seconds and 7 ms ends in
    // 05.007Z.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return fmt::format("{}.{:03}Z", text, ms);
}

}  // namespace

void Analytics::Initialise() {
    if (g_initialised) return;
    g_initialised = true;
    LogEvent("initialised", OrderedJson{{"os", AndroidBridge::OperatingSystemDescription()}});
}

bool Analytics::IsInitialised() { return g_initialised; }

void Analytics::Shutdown() { g_initialised = false; }

std::string Analytics::LogPath() { return Files::Combine(Files::PersistentDataPath(), "analytics.jsonl"); }

void Analytics::LogEvent(std::string_view name, const OrderedJson& fields) {
    OrderedJson line;
    line["time"] = UtcNow();
    line["event"] = std::string(name);
    // A null value becomes an empty object, so a reader can rely on "fields" not being null.
    line["fields"] = fields.is_null() ? OrderedJson::object() : fields;
    std::string text = ToCompactText(line);
    text += '\n';

    const std::string path = LogPath();
    // O_APPEND with one write() per line: a line is never interleaved with another
    // writer's, and a crash can at worst cut the last line short.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error(fmt::format("Analytics: cannot open '{}': {}", path, std::strerror(errno)));
        return;
    }
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written != static_cast<ssize_t>(text.size())) {
        // errno is set only when write() returns -1. A partial write leaves it meaningless, hence
        // the fixed text.
        Log::Error(fmt::format("Analytics: cannot write to '{}': {}", path,
                               written < 0 ? std::strerror(errno) : "short write"));
    }
    ::close(fd);
}

}  // namespace platform
