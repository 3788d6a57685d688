#pragma once
// The `evolve` runner: command-line options and the loop that plays runs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class AutoplayMode { Off, Good, Reckless };

struct RunnerOptions {
    bool headless = false;
    AutoplayMode autoplay = AutoplayMode::Off;
    int runs = 0;                  // 0: play until the window closes
    std::int64_t frames = 0;       // 0: as many as the runs need
    std::uint64_t seed = 1;
    double fixedDt = 0.0;          // 0: real frame time
    std::string dataDir;           // empty: $XDG_DATA_HOME/evolve
    std::string assetsDir;         // empty: assets/ beside the executable
    std::string screenshotFile;
    double screenshotAt = 0.0;
    int windowWidth = 540;
    int windowHeight = 960;
    bool stats = false;
    int safeAreaTop = 0;           // pixels cut from the safe area (a notch on the desktop)
    int safeAreaBottom = 0;
    bool debugGui = false;         // developer overlays (the screen flows and their histories)
    std::string recordAudioFile;   // empty: no recording
    // nullopt: the built-in time server with a window, none headless; "": none (off).
    std::optional<std::string> timeServer;
};

// Parses argv. On a bad argument returns nothing and fills `error` with one line.
std::optional<RunnerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();

// Plays the runs; returns the process exit status.
int Run(const RunnerOptions& options, const std::string& executableDir);

}  // namespace app
