/*
 * Splits a text of "key=value" lines into two parallel lists kept in per-run state, and answers
 * queries by scanning them. Queries reach that state through Loaded(), which pulls in the resource
 * on first use, so callers need no set-up call. The two screen sizes are also kept as parsed
 * numbers beside the lists, so a newly given text has to drop them.
 */
#include "framework/device/brennic_build_info.h"

#include <optional>

#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/text/culture.h"
#include "platform/text/string_util.h"

namespace {

// keys[i] belongs to values[i]; Parse pushes to both for each line it keeps, so their lengths stay
// equal.
struct State {
    bool loaded = false;
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::string data;
    std::optional<int> _width;  // read once per run
    std::optional<int> _height;
};

// An engine reset starts a new run, which reads the text again.
State& S() { return platform::ResettingState<State>(); }

void Parse(State& s, const std::string& data) {
    s.loaded = true;
    s.data = data;
    s.keys.clear();
    s.values.clear();
    for (const std::string& piece : platform::Split(data, '\n')) {
        std::string_view line = piece;
        // Text with Windows line ends leaves a '\r' here, which would otherwise become part of the
        // value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // Without a '=' the whole line becomes the key, with an empty value.
        const std::size_t first = line.find('=');
        const std::string key(line.substr(0, first));
        std::string value;
        if (first != std::string_view::npos) {
            const std::string_view rest = line.substr(first + 1);
            // The value stops at the next '=': "A=b=c" gives key "A" and value "b".
            value = std::string(rest.substr(0, rest.find('=')));
        }
        platform::Log::Info("Brennic added key: " + key);
        if (!value.empty()) platform::Log::Info("Brennic added value: " + value);
        s.keys.push_back(key);
        s.values.push_back(std::move(value));
    }
}

State& Loaded() {
    State& s = S();
    if (!s.loaded) BrennicBuildInfo::Initialize();
    return s;
}

// The screen's size goes in as the default text, so a missing key parses back to that size. The
// result is cached even when it is the 0 of an unreadable value.
int ReadSize(std::optional<int>& cache, const char* key, int screenSize) {
    if (!cache) {
        int32_t value = 0;
        if (!platform::TryParseInt(BrennicBuildInfo::GetVar(key, std::to_string(screenSize)), value)) value = 0;
        cache = value;
    }
    return *cache;
}

}  // namespace

void BrennicBuildInfo::Initialize() {
    State& s = S();
    // Also keeps a text given through the other overload from being replaced by the resource.
    if (s.loaded) return;
    const auto* text = platform::Resources::Load<platform::TextAsset>("BuildInfo");
    Parse(s, text ? text->text : std::string());
}

void BrennicBuildInfo::Initialize(const std::string& data) {
    State& s = S();
    Parse(s, data);
    // Sizes come from the new text.
    s._width.reset();
    s._height.reset();
}

std::string BrennicBuildInfo::GetVar(const std::string& key, const std::string& defaultValue) {
    const State& s = Loaded();
    for (std::size_t i = 0; i < s.keys.size(); ++i) {
        // The first match settles it: if its value is empty the default is returned, even when a
        // later line repeats the key with a value.
        if (s.keys[i] == key) return s.values[i].empty() ? defaultValue : s.values[i];
    }
    return defaultValue;
}

std::string BrennicBuildInfo::GetDefine(const std::string& partialKey, const std::string& defaultValue) {
    for (const std::string& define : platform::Split(_pDefines(), ' ', true)) {
        if (define.find(partialKey) != std::string::npos) return define.substr(partialKey.size());
    }
    return defaultValue;
}

std::string BrennicBuildInfo::GetData() { return Loaded().data; }

int BrennicBuildInfo::_pWidth() { return ReadSize(Loaded()._width, "WIDTH", platform::Screen::width()); }
int BrennicBuildInfo::_pHeight() { return ReadSize(Loaded()._height, "HEIGHT", platform::Screen::height()); }

bool BrennicBuildInfo::_pSplitApk() {
    bool value = false;
    return platform::TryParseBool(GetVar("SPLIT_APK", "false"), value) && value;
}

bool BrennicBuildInfo::_pWantAab() { return platform::ToLowerInvariant(_pExportFormat()) == "aab"; }
bool BrennicBuildInfo::_pWantBitcode() { return platform::ToLowerInvariant(_pExportFormat()) == "bitcode"; }

// Refers to the live list, which Initialize(data) clears and refills under a caller still holding
// it.
const std::vector<std::string>& BrennicBuildInfo::keys() { return Loaded().keys; }
const std::vector<std::string>& BrennicBuildInfo::values() { return Loaded().values; }
