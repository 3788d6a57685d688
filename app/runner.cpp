#include "app/runner.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/build_info.h"
#include "app/frame_stats.h"
#include "framework/device/brennic_build_info.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/screens/screen_facade.h"
#include "framework/time/internet_time.h"
#include "game/game_controller.h"
#include "game/gem_controller.h"
#include "game/registration.h"
#include "game/screens/game_screens.h"
#include "platform/app/app_events.h"
#include "platform/app/screen.h"
#include "platform/app/system_info.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_writer.h"
#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/gui/gui.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/render/screenshot.h"
#include "platform/scene/scene.h"
#include "platform/services/files.h"
#include "platform/services/preference_store.h"
#include "platform/time/time.h"
#include "platform/window/window.h"

namespace app {

namespace {

bool ParseInt(const std::string& text, std::int64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ParseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size();
}

}  // namespace

std::string Usage() {
    return "usage: evolve [options]\n"
           "Plays Evolve in a window. Click or touch = tap, drag sideways = steer, Escape = back (the phone's\n"
           "back key); close the window or press Ctrl+C to quit.\n"
           "\n"
           "  --headless            no window (offscreen rendering when a screenshot is wanted)\n"
           "  --autoplay[=MODE]     a built-in player plays. MODE: good (the default) steers for the good\n"
           "                        pickups and round the bad ones; reckless drives straight ahead\n"
           "  --runs N              stop after N runs. Without it a window plays until it is closed,\n"
           "                        --autoplay without a window plays one run, and a headless run\n"
           "                        without --autoplay (nobody plays) stops after a second\n"
           "  --frames N            stop after N frames\n"
           "  --seed N              seed of the random source (default 1)\n"
           "  --fixed-dt S          fixed frame time in seconds (deterministic runs)\n"
           "  --data-dir DIR        where saved data lives (default " +
           platform::Files::DefaultPersistentDataPath() +
           ")\n"
           "  --assets DIR          another assets folder (default assets/ beside the program)\n"
           "  --screenshot FILE     write a PNG of the frame at --at SECONDS (default 0), then stop\n"
           "                        unless --runs asks for more\n"
           "  --at SECONDS          simulated time of the screenshot; only with --screenshot\n"
           "  --window WxH          window size (default 540x960)\n"
           "  --stats               measure frame times, heap allocations per frame and the time to the front end\n"
           "                        (and, with --render or a window, draw calls, triangles and drawing time)\n"
           "  --render              headless: draw every frame offscreen all the same (for measuring)\n"
           "  --safe-area TOP,BOTTOM  pixels of the screen kept free at the top and bottom (try a notch)\n"
           "  --debug-gui           show the developer overlays (screen flows and their histories)\n"
           "  --record-audio FILE   write everything the mixer plays to a WAV file (no speaker output)\n"
           "  --device cpus=N,memory=MB,gpu=MB  play as a device with these facts (try a low-end phone)\n"
           "  --version             print the version and the build's facts\n"
           "  --time-server URL|off where internet time comes from; off uses the device clock\n"
           "                        (default: the built-in server with a window, off when headless)\n"
           "  -h, --help            this text\n"
           "\n"
           "Exit status: 0 done, 1 failed (one line on stderr says why), 2 bad arguments.\n";
}

std::optional<RunnerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    RunnerOptions o;
    bool atGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInlineValue = true;
        }
        auto next = [&](std::string& out) {
            if (hasInlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        std::int64_t n = 0;
        double d = 0;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--autoplay") {
            if (!hasInlineValue || value == "good") {
                o.autoplay = AutoplayMode::Good;
            } else if (value == "reckless") {
                o.autoplay = AutoplayMode::Reckless;
            } else {
                error = "unknown autoplay mode '" + value + "' (expected good or reckless)";
                return std::nullopt;
            }
        } else if (arg == "--stats") {
            o.stats = true;
        } else if (arg == "--render") {
            o.render = true;
        } else if (arg == "--device") {
            if (!next(v)) return std::nullopt;
            ForcedDevice device;
            if (!ParseDevice(v, device, error)) return std::nullopt;
            o.device = device;
        } else if (arg == "--debug-gui") {
            o.debugGui = true;
        } else if (arg == "--safe-area") {
            if (!next(v)) return std::nullopt;
            auto comma = v.find(',');
            std::int64_t top = 0, bottom = 0;
            if (comma == std::string::npos || !ParseInt(v.substr(0, comma), top) ||
                !ParseInt(v.substr(comma + 1), bottom) || top < 0 || bottom < 0 || top > 8192 || bottom > 8192) {
                error = "option --safe-area needs TOP,BOTTOM in pixels between 0 and 8192, got '" + v + "'";
                return std::nullopt;
            }
            o.safeAreaTop = static_cast<int>(top);
            o.safeAreaBottom = static_cast<int>(bottom);
        } else if (arg == "--runs" || arg == "--frames" || arg == "--seed") {
            if (!next(v)) return std::nullopt;
            if (!ParseInt(v, n) || n < 0) {
                error = "option " + arg + " needs a whole number >= 0, got '" + v + "'";
                return std::nullopt;
            }
            if (arg == "--runs") o.runs = static_cast<int>(n);
            else if (arg == "--frames") o.frames = n;
            else o.seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--fixed-dt" || arg == "--at") {
            if (!next(v)) return std::nullopt;
            if (!ParseDouble(v, d) || d < 0 || (arg == "--fixed-dt" && (d <= 0 || d > 1))) {
                error = "option " + arg + " needs a number of seconds" +
                        (arg == "--fixed-dt" ? std::string(" in (0, 1]") : std::string(" >= 0")) + ", got '" + v + "'";
                return std::nullopt;
            }
            if (arg == "--fixed-dt") {
                o.fixedDt = d;
            } else {
                o.screenshotAt = d;
                atGiven = true;
            }
        } else if (arg == "--data-dir" || arg == "--assets" || arg == "--screenshot" || arg == "--record-audio") {
            if (!next(v)) return std::nullopt;
            if (v.empty()) {
                error = "option " + arg + " needs a non-empty path";
                return std::nullopt;
            }
            if (arg == "--data-dir") o.dataDir = v;
            else if (arg == "--assets") o.assetsDir = v;
            else if (arg == "--record-audio") o.recordAudioFile = v;
            else o.screenshotFile = v;
        } else if (arg == "--time-server") {
            if (!next(v)) return std::nullopt;
            if (v != "off" && v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
                error = "option --time-server needs an http:// or https:// address or 'off', got '" + v + "'";
                return std::nullopt;
            }
            o.timeServer = v == "off" ? std::string() : v;
        } else if (arg == "--window") {
            if (!next(v)) return std::nullopt;
            auto x = v.find('x');
            std::int64_t w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 64 ||
                h < 64 || w > 8192 || h > 8192) {
                error = "option --window needs WIDTHxHEIGHT between 64 and 8192, got '" + v + "'";
                return std::nullopt;
            }
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
        } else {
            error = "unknown option '" + args[i] + "'";
            return std::nullopt;
        }
    }
    if (atGiven && o.screenshotFile.empty()) {
        error = "option --at goes with --screenshot FILE";
        return std::nullopt;
    }
    return o;
}

bool ParseDevice(const std::string& text, ForcedDevice& out, std::string& error) {
    out = ForcedDevice{};
    const auto fail = [&](const std::string& why) {
        error = "option --device needs cpus=N,memory=MB,gpu=MB (" + why + "), got '" + text + "'";
        return false;
    };
    if (text.empty()) return fail("nothing given");
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        const std::size_t eq = item.find('=');
        std::int64_t n = 0;
        if (eq == std::string::npos || !ParseInt(item.substr(eq + 1), n) || n < 1 || n > 1 << 24)
            return fail("'" + item + "' is not a name=number between 1 and 16777216");
        const std::string name = item.substr(0, eq);
        int* slot = name == "cpus"     ? &out.cpus
                    : name == "memory" ? &out.memoryMB
                    : name == "gpu"    ? &out.gpuMB
                                       : nullptr;
        if (!slot) return fail("unknown fact '" + name + "'");
        *slot = static_cast<int>(n);
        start = comma + 1;
    }
    return true;
}

namespace {

// The build's facts become the built-in "BuildInfo" text before anything reads it.
void UseBuildInfo() { platform::Resources::SetBuiltInText("BuildInfo", BuildInfoText()); }

void ForceDeviceFacts(const RunnerOptions& options) {
    if (!options.device) return;
    const ForcedDevice& d = *options.device;
    platform::SystemInfo::ForceFacts({d.cpus, d.memoryMB, d.gpuMB});
    std::printf("device cpus=%d memory=%d gpu=%d\n", platform::SystemInfo::processorCount(),
                platform::SystemInfo::systemMemorySize(), platform::SystemInfo::graphicsMemorySize());
}

}  // namespace

std::string VersionText() {
    platform::Log::SetEcho(true, false);  // the facts, not the lines logged while reading them
    UseBuildInfo();
    std::string text = "evolve " + BrennicBuildInfo::_pVersion() + "\n";
    const auto& keys = BrennicBuildInfo::keys();
    const auto& values = BrennicBuildInfo::values();
    for (std::size_t i = 0; i < keys.size(); ++i) text += keys[i] + "=" + values[i] + "\n";
    return text;
}

namespace {

// SIGINT and SIGTERM end the session in order (the close event, the save, the summary)
// at the end of the frame they arrive in. A second one ends the process at once.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int number) { g_stopSignal = number; }

class StopSignals {
public:
    StopSignals() {
        g_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &_previousInt);
        sigaction(SIGTERM, &action, &_previousTerm);
    }
    ~StopSignals() {
        sigaction(SIGINT, &_previousInt, nullptr);
        sigaction(SIGTERM, &_previousTerm, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static int Received() { return g_stopSignal; }

private:
    struct sigaction _previousInt {};
    struct sigaction _previousTerm {};
};

// Reads project.json: fails with one message naming the file.
bool LoadProject(const std::filesystem::path& file, nlohmann::json& project, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    project = nlohmann::json::parse(text.str(), nullptr, false);
    if (project.is_discarded() || !project.is_object()) {
        error = file.string() + " is damaged: not a JSON object";
        return false;
    }
    if (!project.contains("mainScene") || !project["mainScene"].is_string()) {
        error = file.string() + " is damaged: \"mainScene\" must name a scene";
        return false;
    }
    return true;
}

// Runs `step` with the log's echo off; returns the first error (else warning) it logged,
// so that the runner can say in one line of its own what went wrong.
template <class Step>
std::string Quietly(Step&& step) {
    using namespace platform;
    LogCapture capture;
    Log::SetEcho(false, false);
    step();
    Log::SetEcho(true, false);
    std::string warning;
    for (const auto& e : capture.Entries()) {
        if (e.type == LogType::Error || e.type == LogType::Exception) return e.message;
        if (e.type == LogType::Warning && warning.empty()) warning = e.message;
    }
    return warning;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "evolve: error: %s\n", message.c_str());
    return 1;
}

// The data folder must hold the session's progress: made when missing and written to once,
// before anything is played, so that a session never ends claiming progress it could not keep.
bool PrepareDataFolder(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        error = "cannot create the data folder '" + folder +
                "': " + (ec ? ec.message() : std::string("a file of that name is in the way"));
        return false;
    }
    const fs::path probe = fs::path(folder) / ".evolve-write-check";
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) {
        error = "cannot write in the data folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    fs::remove(probe, ec);
    return true;
}

// A screenshot that cannot be written is known before the session is played for it. The
// file is opened for appending, so an existing picture stays as it is until it is replaced.
bool CheckScreenshotPath(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
        error = "cannot write the screenshot '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    if (!existed) fs::remove(path, ec);
    return true;
}

#ifdef __EMSCRIPTEN__
constexpr bool kInBrowser = true;
#else
constexpr bool kInBrowser = false;
#endif

// A page always has its canvas; natively a window needs a display server.
bool DisplayNamed() { return kInBrowser || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// With a speaker the device mixes on its own; headless runs mix into a scratch buffer as the
// frames advance, so that sounds end on time. Without a sound card the loopback device keeps
// that timing too, and one line says that sound is off. True when the loopback device is used.
bool OpenSound(bool wantSpeaker) {
    using platform::audio::AudioDevice;
    using platform::audio::DeviceMode;
    if (wantSpeaker) {
        bool opened = false;
        Quietly([&] { opened = AudioDevice::Instance().Open(DeviceMode::Default); });
        if (opened) return false;
        if (kInBrowser) {
            std::printf("no sound device: sound is off\n");
            return false;
        }
        std::printf("no sound device: sound is off (mixed to the loopback device, which nobody hears)\n");
    }
    bool opened = false;
    const std::string why = Quietly([&] { opened = AudioDevice::Instance().Open(DeviceMode::Loopback); });
    if (!opened) std::printf("sound is off: %s\n", why.c_str());
    return true;
}

struct WindowChoice {
    platform::Window* window = nullptr;
    bool headless = true;
    std::string error;  // set when the session cannot go on
};

platform::Window* OpenWindow(const RunnerOptions& options, bool headless, std::string& why) {
    platform::WindowSettings settings;
    settings.width = options.windowWidth;
    settings.height = options.windowHeight;
    settings.headless = headless;
    settings.vsync = options.fixedDt <= 0;
    platform::Window* window = nullptr;
    why = Quietly([&] { window = platform::Window::Open(settings); });
    return window;
}

// A window at a display; an offscreen one when a headless run wants a picture. A display
// that cannot be reached never leaves a window-less session waiting for a player: the
// built-in player goes on headless, anyone else is told and the runner stops.
WindowChoice ChooseWindow(const RunnerOptions& options, bool playing) {
    WindowChoice choice;
    const bool hasDisplay = DisplayNamed();
    choice.headless = options.headless || !hasDisplay;
    if (!options.headless && !hasDisplay) std::printf("no display: running headless\n");
    std::string why;
    if (!choice.headless) {
        choice.window = OpenWindow(options, false, why);
        if (choice.window) return choice;
        if (!playing) {
            choice.error = why + "; to play without a window, use --headless --autoplay";
            return choice;
        }
        std::printf("%s; playing headless\n", why.c_str());
        choice.headless = true;
    }
    if (!options.screenshotFile.empty() || options.render) {
        choice.window = OpenWindow(options, true, why);
        if (!choice.window)
            choice.error =
                std::string(options.render ? "no window to render in: " : "no window to take the screenshot in: ") +
                why;
        // Only the frame of the picture is drawn: the simulation does not depend on drawing.
        else platform::Window::drawEveryFrame(options.render);
    }
    // Drawing times count the GPU's work on the frame, not only the calls that queue it.
    if (choice.window && options.stats) platform::Window::finishEachFrame(true);
    return choice;
}

// The picture asked for with --screenshot and --at.
struct ScreenshotPlan {
    bool wanted = false;
    bool queued = false;
    bool taken = false;
    bool written = false;
};

}  // namespace

// Everything a session keeps between its frames.
struct Session::State {
    explicit State(const RunnerOptions& o) : options(o), mode(ModeOf(o)), autoplay(mode) {}

    static Autoplay::Mode ModeOf(const RunnerOptions& o) {
        return o.autoplay == AutoplayMode::Good       ? Autoplay::Mode::Good
               : o.autoplay == AutoplayMode::Reckless ? Autoplay::Mode::Reckless
                                                      : Autoplay::Mode::Watch;
    }

    RunnerOptions options;
    Autoplay::Mode mode;
    Autoplay autoplay;
    std::string dataFolder;
    platform::Window* window = nullptr;
    bool headless = true;
    bool interactive = false;
    bool loopbackAudio = false;
    std::vector<float> mixBuffer;
    platform::audio::WavWriter recording;
    int runs = 0;
    std::int64_t totalFrames = 0;
    ScreenshotPlan shot;
    bool stopAtShot = false;
    std::chrono::steady_clock::time_point lastFrame;
    FrameStats stats;
    // Cold start: from the start of the session (the process has only parsed its options)
    // to the first frame that draws the front end; -1 until then.
    std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
    double frontEndMs = -1;
    double simulated = 0;
    std::int64_t frames = 0;
    bool over = false;
    std::unique_ptr<StopSignals> stopSignals;  // installed for the session's length
};

Session::Session(const RunnerOptions& options) : _state(std::make_unique<State>(options)) {}
Session::~Session() = default;

bool Session::headless() const { return _state->headless; }
bool Session::interactive() const { return _state->interactive; }
int Session::runsFinished() const { return _state->autoplay.runsFinished(); }

std::optional<int> Session::Begin(const std::string& executableDir) {
    namespace fs = std::filesystem;
    using namespace platform;
    State& st = *_state;
    const RunnerOptions& options = st.options;
    RegisterGame();
    // Before the window: SDL leaves handlers that are already there alone.
    st.stopSignals = std::make_unique<StopSignals>();
    const fs::path assets =
        options.assetsDir.empty() ? fs::path(executableDir) / "assets" : fs::path(options.assetsDir);
    nlohmann::json project;
    std::string error;
    if (!LoadProject(assets / "project.json", project, error)) return Fail(error);
    Assets::SetRoot(assets.string());
    UseBuildInfo();
    ForceDeviceFacts(options);
    if (!options.dataDir.empty()) {
        Files::SetPersistentDataPath(options.dataDir);
        PreferenceStore::SetInstancePath("");  // the store moves with the data folder
    }
    st.dataFolder = options.dataDir.empty() ? Files::DefaultPersistentDataPath() : options.dataDir;
    if (!PrepareDataFolder(st.dataFolder, error)) return Fail(error);
    if (!options.screenshotFile.empty() && !CheckScreenshotPath(options.screenshotFile, error)) return Fail(error);
    Random::InitState(options.seed);
    Screen::SetSafeAreaInsets(static_cast<float>(options.safeAreaTop), static_cast<float>(options.safeAreaBottom));
    ScreenFacade::_pIsDebugRenderEnabled(options.debugGui);
    Time::SetDeterministic(options.fixedDt > 0);
    if (project.contains("physics")) Physics::LoadSettings(project["physics"]);
    // Progress lines are the runner's own; the log keeps warnings and errors on stderr.
    Log::SetEcho(true, false);

    const bool playing = st.mode != Autoplay::Mode::Watch;
    const WindowChoice windowChoice = ChooseWindow(options, playing);
    if (!windowChoice.error.empty()) {
        Window::Close();
        return Fail(windowChoice.error);
    }
    st.window = windowChoice.window;
    st.headless = windowChoice.headless;
    // A recording takes what the loopback device mixes, so it never goes to a speaker. A
    // browser has its Web Audio output, headless or not, and no loopback device.
    st.loopbackAudio = OpenSound(kInBrowser || (!st.headless && options.recordAudioFile.empty()));
    if (!options.recordAudioFile.empty()) {
        if (!audio::AudioDevice::Instance().isOpen() || !st.loopbackAudio) {
            Window::Close();
            return Fail("cannot record audio: no audio device could be opened");
        }
        if (!st.recording.Open(options.recordAudioFile, audio::AudioDevice::kChannels,
                               audio::AudioDevice::Instance().frequency(), error)) {
            Window::Close();
            audio::AudioDevice::Instance().Close();
            return Fail("cannot record audio: " + error);
        }
    }

    // The player exists before the scene, so that it hears the first state of the first run.
    Autoplay& autoplay = st.autoplay;
    autoplay.onStateChange.Add([](const Autoplay::StateChange& change) {
        std::printf("level=%d state=%s taps=%d vehicle=%d\n", change.level, EnumName(change.state).c_str(), change.taps,
                    change.vehicle);
    });
    autoplay.onRunFinished.Add([](const Autoplay::RunResult& run) {
        std::printf("level=%d result=%s reward=%d run_s=%.1f\n", run.level, run.won ? "win" : "loss", run.reward,
                    run.runSeconds);
    });

    // Internet time is a service of the main scene's kind: it lives before and across the
    // game's scenes. Headless runs (tests, CI, tools) are deterministic and offline by
    // default, so they ask no server unless --time-server names one; nothing waits for
    // the answer either way (the fall-back clock is the device's until it arrives).
    InternetTime::OverrideTimeServerUrl(
        options.timeServer ? *options.timeServer
                           : (st.headless ? std::string() : std::string(InternetTime::DEFAULT_TIME_SERVER_URL)));
    SceneObject::Create("InternetTime")->AddComponent<InternetTime>();

    const std::string mainScene = project["mainScene"].get<std::string>();
    {
        // A run that cannot start says why in one line, naming the file.
        LogCapture capture;
        Log::SetEcho(false, false);
        Scene* scene = SceneManager::LoadSceneImmediate(mainScene);
        Log::SetEcho(true, false);
        if (!scene) {
            std::string why = "scene '" + mainScene + "' (" + Assets::FullPath("scenes/" + mainScene + ".json") +
                              ") is missing or damaged";
            for (const auto& e : capture.Entries())
                if (e.type == LogType::Error || e.type == LogType::Exception) {
                    why = e.message;
                    break;
                }
            Engine::Reset();
            Window::Close();
            audio::AudioDevice::Instance().Close();
            return Fail("cannot start: " + why);
        }
        for (const auto& e : capture.Entries())
            if (e.type != LogType::Log) std::fprintf(stderr, "[%s] %s\n", LogTypeName(e.type), e.message.c_str());
    }

    // With the built-in player a session lasts until it has finished --runs runs; a window
    // without --runs stays open until it is closed. A headless run without the player has
    // nobody to play, so it only shows that the game starts: a short stretch of frames (or
    // as far as the screenshot asks).
    st.interactive = st.window && !st.headless && options.runs == 0 && options.frames == 0;
    st.runs = options.runs > 0 ? options.runs : (playing && !st.interactive ? 1 : 0);
    const double nominalDt = options.fixedDt > 0 ? options.fixedDt : 1.0 / 60.0;
    // Every run ends by itself within its give-up time, plus the front end and the result.
    const Autoplay::Settings settings;
    const double runBound = settings.stuckSeconds + settings.frontEndPause + settings.resultPause + 30.0;
    st.shot.wanted = !options.screenshotFile.empty();
    st.totalFrames = std::numeric_limits<std::int64_t>::max();
    if (options.frames > 0) {
        st.totalFrames = options.frames;
    } else if (!st.interactive && playing) {
        st.totalFrames = static_cast<std::int64_t>(st.runs * runBound / nominalDt) + 1;
    } else if (!st.interactive && st.headless) {
        st.totalFrames = std::max(st.runs, 1) * 60;
        if (st.shot.wanted)
            st.totalFrames = std::max(st.totalFrames, static_cast<std::int64_t>(options.screenshotAt / nominalDt) + 2);
    }
    if (st.headless && !playing && options.frames == 0)
        std::printf("nobody plays a headless run without --autoplay: stopping after %lld frames\n",
                    static_cast<long long>(st.totalFrames));
    // A picture ends the session unless more runs were asked for (or a person plays on).
    st.stopAtShot = st.shot.wanted && options.runs == 0 && !st.interactive;
    st.lastFrame = std::chrono::steady_clock::now();
    return std::nullopt;
}

bool Session::Step() {
    using namespace platform;
    State& st = *_state;
    if (st.over) return false;
    const RunnerOptions& options = st.options;
    Autoplay& autoplay = st.autoplay;
    if (st.frames >= st.totalFrames || Engine::quitRequested() || StopSignals::Received() != 0 ||
        (st.runs > 0 && autoplay.runsFinished() >= st.runs) || (st.stopAtShot && st.shot.taken)) {
        st.over = true;
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    // Headless runs simulate 60 frames a second as fast as they can; a window runs on
    // the clock.
    const double dt = options.fixedDt > 0 ? options.fixedDt
                      : st.headless
                          ? 1.0 / 60.0
                          : std::clamp(std::chrono::duration<double>(start - st.lastFrame).count(), 1.0 / 240.0, 0.1);
    st.lastFrame = start;
    if (st.shot.wanted && !st.shot.queued && st.window && st.simulated + dt >= options.screenshotAt) {
        ScreenshotPlan& shot = st.shot;
        Screenshot::CaptureNextFrame(options.screenshotFile, [&shot](bool written) {
            shot.taken = true;
            shot.written = written;
        });
        st.shot.queued = true;
    }
    const std::uint64_t allocsBefore = AllocStats::Count();
    const std::int64_t drawnBefore = Window::framesDrawn();
    // The last run of the session ends on its result: a loss is not replayed (a win's claim
    // is pressed all the same, so that its gems are paid before the session ends).
    autoplay.replay(st.runs == 0 || autoplay.runsFinished() + 1 < st.runs);
    autoplay.Update();
    Engine::Step(dt);
    if (st.loopbackAudio && audio::AudioDevice::Instance().isOpen()) {
        const int mixFrames = static_cast<int>(dt * audio::AudioDevice::Instance().frequency() + 0.5);
        st.mixBuffer.resize(static_cast<std::size_t>(mixFrames) * 2);
        audio::AudioDevice::Instance().Render(mixFrames, st.mixBuffer.data());
        st.recording.Append(st.mixBuffer.data(), mixFrames);
    }
    if (options.stats) {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - start).count();
        const bool drawn = Window::framesDrawn() != drawnBefore;
        const RenderStats& drawing = Renderer::Stats();
        st.stats.Add({ms, AllocStats::Count() - allocsBefore, drawn ? drawing.drawCalls : -1,
                      drawn ? drawing.triangles : -1, drawn ? Window::lastDrawMs() : -1.0});
        if (st.frontEndMs < 0 && ScreenFrontEnd::_pInstance() && ScreenFrontEnd::_pInstance()->_pIsVisible())
            st.frontEndMs = std::chrono::duration<double, std::milli>(now - st.begun).count();
    }
    st.simulated += dt;
    ++st.frames;
    return true;
}

int Session::End() {
    using namespace platform;
    State& st = *_state;
    const RunnerOptions& options = st.options;
    Autoplay& autoplay = st.autoplay;
    st.over = true;
    std::string error;
    int status = 0;
    if (st.recording.isOpen()) {
        const double seconds =
            static_cast<double>(st.recording.framesWritten()) / std::max(audio::AudioDevice::Instance().frequency(), 1);
        if (st.recording.Finish(error)) {
            std::printf("recording %s %.1f s\n", options.recordAudioFile.c_str(), seconds);
        } else {
            std::fprintf(stderr, "evolve: error: cannot record audio: %s\n", error.c_str());
            status = 1;
        }
    }
    const int stopSignal = StopSignals::Received();
    if (stopSignal != 0) std::printf("stopped by %s: closing\n", stopSignal == SIGINT ? "SIGINT" : "SIGTERM");
    AppEvents::DeliverQuitNow();
    // The level the next session starts on and the wallet it opens with, as saved: the
    // close has saved everything, unless the store could not take it.
    const int savedLevel = QuarroEngine::SaveData::SaveDataFacade::GetInt(GameController::LEVEL_SAVE_KEY, 0) + 1;
    const int savedGems = QuarroEngine::SaveData::SaveDataFacade::GetInt(GemController::SAVE_KEY, 0);
    const PreferenceStore* store = PreferenceStore::OpenInstance();
    const bool progressKept = !store || (store->NotSavingReason().empty() && !store->HasUnsavedChanges());
    const std::string savedLevelText = progressKept ? std::to_string(savedLevel) : std::string("unsaved");
    Engine::Reset();
    Gui::Shutdown();
    Window::Close();
    audio::AudioDevice::Instance().Close();
    if (st.shot.written) std::printf("screenshot %s\n", options.screenshotFile.c_str());

    std::printf("runs=%d wins=%d losses=%d level=%s gems=%lld frames=%lld sim_s=%.1f", autoplay.runsFinished(),
                autoplay.wins(), autoplay.losses(), savedLevelText.c_str(), static_cast<long long>(savedGems),
                static_cast<long long>(st.frames), st.simulated);
    if (options.stats) {
        const FrameStats::Summary f = st.stats.Summarise();
        // p99 and max show the event frames (a pickup, a wall, a swap) that the median hides;
        // the mean is the whole run's cost per frame, what a comparison between builds wants.
        std::printf(
            " frame_ms_p50=%.3f frame_ms_p99=%.3f frame_ms_mean=%.4f allocs_per_frame_p50=%.0f"
            " allocs_per_frame_p99=%.0f allocs_per_frame_max=%.0f allocating_frames=%llu front_end_ms=%.0f",
            f.msP50, f.msP99, f.msMean, f.allocsP50, f.allocsP99, f.allocsMax,
            static_cast<unsigned long long>(f.allocatingFrames), st.frontEndMs);
        // Drawing figures over the frames that drew (every frame with a window or --render).
        if (f.drawnFrames > 1) {
            std::printf(
                " draw_calls_p50=%.0f draw_calls_max=%.0f triangles_p50=%.0f render_ms_p50=%.2f"
                " render_ms_p99=%.2f",
                f.drawCallsP50, f.drawCallsMax, f.trianglesP50, f.renderMsP50, f.renderMsP99);
        }
    }
    std::printf("\n");
    if (!progressKept) return Fail("the progress of this session could not be saved in '" + st.dataFolder + "'");
    // Stopped by a signal: the session was closed in order, but not finished.
    if (stopSignal != 0) return 128 + stopSignal;
    if (st.shot.wanted && !st.shot.taken) {
        char at[64];
        std::snprintf(at, sizeof at, "%g", options.screenshotAt);
        char end[64];
        std::snprintf(end, sizeof end, "%.1f", st.simulated);
        return Fail(std::string("--at ") + at + " is past the end of the session (" + end +
                    " s simulated): no screenshot written");
    }
    if (st.shot.wanted && !st.shot.written)
        return Fail("the screenshot '" + options.screenshotFile + "' could not be written");
    return status;
}

int Run(const RunnerOptions& options, const std::string& executableDir) {
    Session session(options);
    if (const std::optional<int> failed = session.Begin(executableDir)) return *failed;
    while (session.Step()) {}
    return session.End();
}

}  // namespace app
