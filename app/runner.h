#pragma once
// The `evolve` runner: command-line options and the loop that plays runs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class AutoplayMode { Off, Good, Reckless };

// Device facts the runner forces (--device), so that a low-end phone can be tried on the
// desktop; -1 keeps the machine's own.
struct ForcedDevice {
    int cpus = -1;
    int memoryMB = -1;
    int gpuMB = -1;
};

struct RunnerOptions {
    bool headless = false;
    AutoplayMode autoplay = AutoplayMode::Off;
    int runs = 0;             // 0: play until the window closes
    std::int64_t frames = 0;  // 0: as many as the runs need
    std::uint64_t seed = 1;
    double fixedDt = 0.0;   // 0: real frame time
    std::string dataDir;    // empty: $XDG_DATA_HOME/evolve
    std::string assetsDir;  // empty: assets/ beside the executable
    std::string screenshotFile;
    double screenshotAt = 0.0;
    int windowWidth = 540;
    int windowHeight = 960;
    bool stats = false;
    bool render = false;  // headless: still draw every frame offscreen (for measuring)
    int safeAreaTop = 0;  // pixels cut from the safe area (a notch on the desktop)
    int safeAreaBottom = 0;
    bool debugGui = false;        // developer overlays (the screen flows and their histories)
    std::string recordAudioFile;  // empty: no recording
    std::optional<ForcedDevice> device;
    // nullopt: the built-in time server with a window, none headless; "": none (off).
    std::optional<std::string> timeServer;
};

// Parses argv. On a bad argument returns nothing and fills `error` with one line.
std::optional<RunnerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();
// Parses --device's "cpus=N,memory=MB,gpu=MB" (any of them, in any order).
bool ParseDevice(const std::string& text, ForcedDevice& out, std::string& error);
// What --version prints: the version and the build's facts, a line each.
std::string VersionText();

// A session of runs, one frame at a time, for hosts that own the loop (the browser calls
// Step once per animation frame); Run drives it to the end natively.
class Session {
public:
    explicit Session(const RunnerOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Loads the project and the main scene, opens the window. An exit status when the
    // session cannot start (the reason is printed), nothing when it can.
    std::optional<int> Begin(const std::string& executableDir);
    // One frame; false once the session is over (no frame was played then).
    bool Step();
    // Delivers the quit, closes everything and prints the summary line; the exit status.
    int End();

    bool headless() const;
    // A window that stays until it is closed (no --runs or --frames).
    bool interactive() const;
    // The runs the built-in player has finished so far.
    int runsFinished() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

// Plays the runs; returns the process exit status.
int Run(const RunnerOptions& options, const std::string& executableDir);

}  // namespace app
