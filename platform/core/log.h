#pragma once
// The platform log: information, warning and error messages, with listeners.
// Developer tools and tests listen to it; by default messages also go to stderr.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogType { Error, Assert, Warning, Log, Exception };

const char* LogTypeName(LogType type);

class Log {
public:
    using Listener = std::function<void(LogType type, std::string_view message, std::string_view stackTrace)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Exception(std::string_view message);
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    // Returns a token for RemoveListener. Listeners run on the calling thread, in the order added.
    static int AddListener(Listener listener);
    static void RemoveListener(int token);

    // Whether messages are also printed to stderr (on by default; the runner turns
    // information lines off when it prints its own progress).
    static void SetEcho(bool errorsAndWarnings, bool information);
};

// Collects every message logged while it lives; tests assert on what it saw.
class LogCapture {
public:
    struct Entry {
        LogType type;
        std::string message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return _entries; }
    bool Contains(std::string_view fragment) const;
    bool Contains(LogType type, std::string_view fragment) const;
    int Count(LogType type) const;
    void Clear() { _entries.clear(); }

private:
    std::vector<Entry> _entries;
    int _token = 0;
};

}  // namespace platform
