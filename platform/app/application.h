#pragma once
// Facts about the running application and the few settings it owns.

#include <string>

namespace platform {

class Application {
public:
    // Frames per second the runner paces to; -1 (the default) runs at the display's rate
    // (vsync) or as fast as it can. Values below -1 or 0 are stored as -1.
    static int targetFrameRate();
    static void targetFrameRate(int fps);
    // Seconds a frame should last for the target rate; 0 when not paced.
    static double targetFrameInterval();

    static bool isPlaying() { return true; }  // always the game, never editor tooling
    static bool isEditor() { return false; }
    static bool isFocused();
    // "Linux", "Android", "Emscripten", … (SDL's platform name).
    static std::string platform();
    // The "version" entry of the built-in "BuildInfo" text (also read as "bundleVersion" or
    // "appVersion", any case); kDefaultVersion when there is none.
    static std::string version();
    static constexpr const char* kDefaultVersion = "0.1.0";

    // Where saved data lives, and the packaged assets folder (the file service's folders).
    static std::string persistentDataPath();
    static std::string assetsPath();

    // Asks the application to quit at the next frame (OnApplicationQuit first).
    static void Quit();
};

}  // namespace platform
