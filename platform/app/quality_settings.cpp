/*
 * Keeps one process-wide state of level names, current level and vsync count, filled from
 * project.json the first time a getter or setter needs it. An engine reset only clears the loaded
 * flag; the next access reads the file again, which drops a level or vsync count set since the
 * last read. Listeners hear of changes made through SetQualityLevel, not of values that come from
 * loading.
 */
#include "platform/app/quality_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"

namespace platform {

namespace {
struct QualityState {
    bool loaded = false;
    std::vector<std::string> names;
    int level = 0;
    int vSync = 1;
    // Neither loading nor the reset hook below touches the event, so listeners stay subscribed
    // when the settings are read again.
    Event<int, bool> changed;
};
QualityState& S() {
    static QualityState s;
    return s;
}

void UseDefaults(QualityState& s) {
    s.names = {"Low", "Medium", "High"};
    s.level = 2;
    s.vSync = 1;
}

// Fills `s` from the "quality" entry; false with `error` when it is damaged.
bool Parse(const nlohmann::json& q, QualityState& s, std::string& error) {
    if (!q.is_object()) {
        error = "\"quality\" must be an object";
        return false;
    }
    // Values are gathered in locals and moved into `s` after the last check, so a bad entry cannot
    // leave new names beside an old level.
    std::vector<std::string> names;
    if (q.contains("names")) {
        const auto& n = q["names"];
        if (!n.is_array() || n.empty()) {
            error = "\"quality.names\" must be a non-empty list of names";
            return false;
        }
        for (const auto& v : n) {
            if (!v.is_string() || v.get<std::string>().empty()) {
                error = "\"quality.names\" holds something that is not a name";
                return false;
            }
            names.push_back(v.get<std::string>());
        }
    } else {
        names = {"Low", "Medium", "High"};
    }
    // Without a "default" the last name is chosen: four names give level 3.
    int level = static_cast<int>(names.size()) - 1;
    if (q.contains("default")) {
        const auto& d = q["default"];
        // Compared as long long, so a number too large for int is refused before get<int>()
        // narrows it. With three names, 0 to 2 pass.
        if (!d.is_number_integer() || d.get<long long>() < 0 ||
            d.get<long long>() >= static_cast<long long>(names.size())) {
            error = "\"quality.default\" must be an index into \"quality.names\"";
            return false;
        }
        level = d.get<int>();
    }
    int vSync = 1;
    if (q.contains("vSyncCount")) {
        const auto& v = q["vSyncCount"];
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 4) {
            error = "\"quality.vSyncCount\" must be 0 to 4";
            return false;
        }
        vSync = v.get<int>();
    }
    s.names = std::move(names);
    s.level = level;
    s.vSync = vSync;
    return true;
}

void Load(QualityState& s, const std::string& path) {
    // Set before the file is opened, so a missing or damaged file is tried once and its error is
    // not logged again on each access.
    s.loaded = true;
    // The early returns below rely on the defaults being in place already.
    UseDefaults(s);
    std::ifstream in(path);
    if (!in) return;  // no project file: the built-in levels
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off; a syntax error gives a discarded value, tested next.
    const auto project = nlohmann::json::parse(text.str(), nullptr, false);
    if (project.is_discarded() || !project.is_object()) {
        Log::Error("Quality settings: " + path + " is damaged (not a JSON object); using Low, Medium, High");
        return;
    }
    if (!project.contains("quality")) return;
    std::string error;
    if (!Parse(project["quality"], s, error)) {
        UseDefaults(s);
        Log::Error("Quality settings in " + path + ": " + error + "; using Low, Medium, High");
    }
}

QualityState& Loaded() {
    QualityState& s = S();
    if (!s.loaded) Load(s, Assets::FullPath("project.json"));
    return s;
}

// The constant exists only so that its initialiser registers the hook during static
// initialisation; Engine::resetting() must be callable that early.
[[maybe_unused]] const bool g_qualityReset = [] {
    // Tests point the assets folder elsewhere between resets: read it again then.
    Engine::resetting().Add([] { S().loaded = false; });
    return true;
}();
}  // namespace

const std::vector<std::string>& QualitySettings::names() { return Loaded().names; }

int QualitySettings::GetQualityLevel() { return Loaded().level; }

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    QualityState& s = Loaded();
    if (index < 0 || index >= static_cast<int>(s.names.size())) {
        Log::Error("QualitySettings.SetQualityLevel: no level " + std::to_string(index) + " (there are " +
                   std::to_string(s.names.size()) + ")");
        return;
    }
    if (index == s.level) return;
    // Stored before the event is raised, so a listener calling GetQualityLevel() sees the new
    // level.
    s.level = index;
    s.changed.Raise(index, applyExpensiveChanges);
}

// Case matters here, and of two equal names the first index is returned.
int QualitySettings::IndexOf(const std::string& name) {
    const auto& n = Loaded().names;
    for (std::size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return static_cast<int>(i);
    return -1;
}

int QualitySettings::vSyncCount() { return Loaded().vSync; }

void QualitySettings::vSyncCount(int count) {
    if (count < 0 || count > 4) {
        Log::Error("QualitySettings.vSyncCount: " + std::to_string(count) + " is not 0 to 4");
        return;
    }
    // Going through Loaded() makes the first read happen before the assignment; otherwise a later
    // first read would overwrite the count.
    Loaded().vSync = count;
}

// Uses S() and not Loaded(), so subscribing does not read the project file.
Event<int, bool>& QualitySettings::changed() { return S().changed; }

// Loads even when settings are present and marks them loaded, so project.json in the assets folder
// does not replace them until the next reset.
void QualitySettings::LoadProjectFile(const std::string& path) { Load(S(), path); }

}  // namespace platform
