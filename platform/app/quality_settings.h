#pragma once
// Named quality levels from the project file:
//   project.json: "quality": {"names": ["Low", "Medium", "High"], "default": 2, "vSyncCount": 1}
// Read from the assets folder on first use (again after an engine reset). Without a
// "quality" entry the levels are Low, Medium, High at High; a damaged entry logs one error
// naming the file and the same levels are used.

#include <string>
#include <vector>

#include "platform/core/event.h"

namespace platform {

class QualitySettings {
public:
    static const std::vector<std::string>& names();
    static int GetQualityLevel();
    // An index outside names() logs an error and changes nothing. `applyExpensiveChanges`
    // is passed on to listeners (changes such as anti-aliasing that rebuild GPU state).
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    // The level's index by name, -1 when there is none.
    static int IndexOf(const std::string& name);

    // Frames shown per display refresh: 0 runs unsynchronised (the runner then paces to
    // Application::targetFrameRate), 1 waits for every refresh, 2 every second one.
    static int vSyncCount();
    static void vSyncCount(int count);

    // Raised after the level changed: (new level, applyExpensiveChanges).
    static Event<int, bool>& changed();

    // Reads the settings from a project.json now (tests, tools); the file need not exist.
    static void LoadProjectFile(const std::string& path);
};

}  // namespace platform
