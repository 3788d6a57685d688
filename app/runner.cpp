#include "app/runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "framework/savedata/save_data_facade.h"
#include "framework/screens/screen_facade.h"
#include "framework/time/internet_time.h"
#include "game/autoplay/autoplay.h"
#include "game/game_controller.h"
#include "game/gem_controller.h"
#include "game/screens/game_screens.h"
#include "platform/app/app_events.h"
#include "platform/app/screen.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_writer.h"
#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/gui/gui.h"
#include "platform/physics/physics.h"
#include "platform/render/screenshot.h"
#include "platform/scene/scene.h"
#include "platform/services/files.h"
#include "platform/services/preference_store.h"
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
           "  --headless            no window (offscreen rendering when an image is wanted)\n"
           "  --autoplay[=reckless] a built-in player plays; reckless drives straight ahead\n"
           "  --runs N              play N runs, then exit\n"
           "  --frames N            stop after N frames\n"
           "  --seed N              seed of the random source\n"
           "  --fixed-dt S          fixed frame time in seconds (deterministic runs)\n"
           "  --data-dir DIR        where saved data lives\n"
           "  --assets DIR          another assets folder\n"
           "  --screenshot FILE     write a PNG of the frame at --at SECONDS\n"
           "  --at SECONDS          simulated time of the screenshot\n"
           "  --window WxH          window size (default 540x960)\n"
           "  --stats               measure frame times, heap allocations per frame and the time to the front end\n"
           "  --safe-area TOP,BOTTOM  pixels of the screen kept free at the top and bottom (try a notch)\n"
           "  --debug-gui           show the developer overlays (screen flows and their histories)\n"
           "  --record-audio FILE   write everything the mixer plays to a WAV file (no speaker output)\n"
           "  --time-server URL|off where internet time comes from; off uses the device clock\n"
           "                        (default: the built-in server with a window, off when headless)\n";
}

std::optional<RunnerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    RunnerOptions o;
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
            if (arg == "--fixed-dt") o.fixedDt = d;
            else o.screenshotAt = d;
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
    return o;
}

namespace {

// One frame's cost, for --stats.
struct FrameSample {
    double ms;
    std::uint64_t allocs;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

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

}  // namespace

int Run(const RunnerOptions& options, const std::string& executableDir) {
    namespace fs = std::filesystem;
    using namespace platform;
    // Cold start is measured from here (the process has only parsed its options) to the
    // first frame that draws the front end.
    const auto runStart = std::chrono::steady_clock::now();
    double frontEndMs = -1;
    const fs::path assets = options.assetsDir.empty() ? fs::path(executableDir) / "assets" : fs::path(options.assetsDir);
    nlohmann::json project;
    std::string error;
    if (!LoadProject(assets / "project.json", project, error)) {
        std::fprintf(stderr, "evolve: error: %s\n", error.c_str());
        return 1;
    }
    Assets::SetRoot(assets.string());
    if (!options.dataDir.empty()) {
        Files::SetPersistentDataPath(options.dataDir);
        PreferenceStore::SetInstancePath("");  // the store moves with the data folder
    }
    Random::InitState(options.seed);
    Screen::SetSafeAreaInsets(static_cast<float>(options.safeAreaTop), static_cast<float>(options.safeAreaBottom));
    ScreenFacade::_pIsDebugRenderEnabled(options.debugGui);
    Time::SetDeterministic(options.fixedDt > 0);
    if (project.contains("physics")) Physics::LoadSettings(project["physics"]);
    // Progress lines are the runner's own; the log keeps warnings and errors on stderr.
    Log::SetEcho(true, false);

    // With a speaker the device mixes on its own; headless runs mix into a scratch buffer
    // as the frames advance, so that sounds end on time.
    // Without a speaker (no sound card) the loopback device keeps sound timing right too.
    // A recording takes what the loopback device mixes, so it never goes to a speaker.
    bool loopbackAudio = options.headless || !options.recordAudioFile.empty() ||
                         !(std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
    if (loopbackAudio || !audio::AudioDevice::Instance().Open(audio::DeviceMode::Default)) {
        loopbackAudio = true;
        audio::AudioDevice::Instance().Open(audio::DeviceMode::Loopback);
    }
    std::vector<float> mixBuffer;
    audio::WavWriter recording;
    if (!options.recordAudioFile.empty()) {
        if (!audio::AudioDevice::Instance().isOpen()) {
            std::fprintf(stderr, "evolve: error: cannot record audio: no audio device could be opened\n");
            return 1;
        }
        if (!recording.Open(options.recordAudioFile, audio::AudioDevice::kChannels,
                            audio::AudioDevice::Instance().frequency(), error)) {
            std::fprintf(stderr, "evolve: error: cannot record audio: %s\n", error.c_str());
            return 1;
        }
    }

    // The player exists before the scene, so that it hears the first state of the first run.
    const Autoplay::EMode mode = options.autoplay == AutoplayMode::Good       ? Autoplay::EMode::GOOD
                                 : options.autoplay == AutoplayMode::Reckless ? Autoplay::EMode::RECKLESS
                                                                              : Autoplay::EMode::WATCH;
    Autoplay autoplay(mode);
    autoplay._OnStateChange.Add([](const Autoplay::StateChange& change) {
        std::printf("level=%d state=%s taps=%d vehicle=%d\n", change._level, EnumName(change._state).c_str(),
                    change._taps, change._vehicle);
    });
    autoplay._OnRunFinished.Add([](const Autoplay::RunResult& run) {
        std::printf("level=%d result=%s reward=%d run_s=%.1f\n", run._level, run._won ? "win" : "loss", run._reward,
                    run._runSeconds);
    });

    // Internet time is a service of the main scene's kind: it lives before and across the
    // game's scenes. Headless runs (tests, CI, tools) are deterministic and offline by
    // default, so they ask no server unless --time-server names one; nothing waits for
    // the answer either way (the fall-back clock is the device's until it arrives).
    InternetTime::OverrideTimeServerUrl(
        options.timeServer ? *options.timeServer
                           : (options.headless || !(std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
                                  ? std::string() : std::string(InternetTime::DEFAULT_TIME_SERVER_URL)));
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
            std::fprintf(stderr, "evolve: error: cannot start: %s\n", why.c_str());
            Engine::Reset();
            return 1;
        }
        for (const auto& e : capture.Entries())
            if (e.type != LogType::Log) std::fprintf(stderr, "[%s] %s\n", LogTypeName(e.type), e.message.c_str());
    }

    // A window with a display; an offscreen one when a headless run wants a picture.
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const bool headless = options.headless || !hasDisplay;
    if (!options.headless && !hasDisplay) std::printf("no display: running headless\n");
    Window* window = nullptr;
    if (!headless || !options.screenshotFile.empty()) {
        WindowSettings settings;
        settings.width = options.windowWidth;
        settings.height = options.windowHeight;
        settings.headless = headless;
        settings.vsync = options.fixedDt <= 0;
        window = Window::Open(settings);
        if (!window) std::printf("no window could be opened: running without rendering\n");
    }

    // With the built-in player a session lasts until it has finished --runs runs; a window
    // without --runs stays open until it is closed. A headless run without the player has
    // nobody to play, so it only shows that the game starts: a short stretch of frames.
    const bool interactive = window && !headless && options.runs == 0 && options.frames == 0;
    const bool playing = mode != Autoplay::EMode::WATCH;
    const int runs = options.runs > 0 ? options.runs : (playing && !interactive ? 1 : 0);
    const double nominalDt = options.fixedDt > 0 ? options.fixedDt : 1.0 / 60.0;
    // Every run ends by itself within its give-up time, plus the front end and the result.
    const Autoplay::Settings settings;
    const double runBound = settings._stuckSeconds + settings._frontEndPause + settings._resultPause + 30.0;
    std::int64_t totalFrames = std::numeric_limits<std::int64_t>::max();
    if (options.frames > 0) totalFrames = options.frames;
    else if (!interactive && playing) totalFrames = static_cast<std::int64_t>(runs * runBound / nominalDt) + 1;
    else if (!interactive && headless) totalFrames = std::max(runs, 1) * 60;
    if (headless && !playing && options.frames == 0)
        std::printf("nobody plays a headless run without --autoplay: stopping after %lld frames\n",
                    static_cast<long long>(totalFrames));
    bool screenshotTaken = options.screenshotFile.empty();
    auto lastFrame = std::chrono::steady_clock::now();

    std::vector<FrameSample> samples;
    if (options.stats) samples.reserve(static_cast<std::size_t>(std::min<std::int64_t>(totalFrames, 1 << 20)));
    double simulated = 0;
    std::int64_t frames = 0;
    for (; frames < totalFrames && !Engine::quitRequested(); ++frames) {
        if (runs > 0 && autoplay._pRunsFinished() >= runs) break;
        const auto start = std::chrono::steady_clock::now();
        // Headless runs simulate 60 frames a second as fast as they can; a window runs on
        // the clock.
        const double dt = options.fixedDt > 0 ? options.fixedDt
                          : headless          ? 1.0 / 60.0
                                              : std::clamp(std::chrono::duration<double>(start - lastFrame).count(),
                                                           1.0 / 240.0, 0.1);
        lastFrame = start;
        if (!screenshotTaken && simulated + dt >= options.screenshotAt) {
            Screenshot::CaptureNextFrame(options.screenshotFile);
            screenshotTaken = true;
        }
        const std::uint64_t allocsBefore = AllocStats::Count();
        // The last run of the session ends on its result: a loss is not replayed (a win's
        // claim is pressed all the same, so that its gems are paid before the session ends).
        autoplay._pReplay(runs == 0 || autoplay._pRunsFinished() + 1 < runs);
        autoplay.Update();
        Engine::Step(dt);
        if (loopbackAudio && audio::AudioDevice::Instance().isOpen()) {
            const int mixFrames = static_cast<int>(dt * audio::AudioDevice::Instance().frequency() + 0.5);
            mixBuffer.resize(static_cast<std::size_t>(mixFrames) * 2);
            audio::AudioDevice::Instance().Render(mixFrames, mixBuffer.data());
            recording.Append(mixBuffer.data(), mixFrames);
        }
        if (options.stats) {
            const auto now = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(now - start).count();
            samples.push_back({ms, AllocStats::Count() - allocsBefore});
            if (frontEndMs < 0 && ScreenFrontEnd::_pInstance() && ScreenFrontEnd::_pInstance()->_pIsVisible())
                frontEndMs = std::chrono::duration<double, std::milli>(now - runStart).count();
        }
        simulated += dt;
    }
    if (!screenshotTaken && window) {
        Screenshot::Capture(options.screenshotFile);
        screenshotTaken = true;
    }
    int status = 0;
    if (recording.isOpen()) {
        const double seconds = static_cast<double>(recording.framesWritten()) /
                               std::max(audio::AudioDevice::Instance().frequency(), 1);
        if (recording.Finish(error)) {
            std::printf("recording %s %.1f s\n", options.recordAudioFile.c_str(), seconds);
        } else {
            std::fprintf(stderr, "evolve: error: cannot record audio: %s\n", error.c_str());
            status = 1;
        }
    }
    AppEvents::DeliverQuitNow();
    // The level the next session starts on and the wallet it opens with, as saved.
    const int savedLevel = QuarroEngine::SaveData::SaveDataFacade::GetInt(GameController::LEVEL_SAVE_KEY, 0) + 1;
    const int savedGems = QuarroEngine::SaveData::SaveDataFacade::GetInt(GemController::SAVE_KEY, 0);
    Engine::Reset();
    Gui::Shutdown();
    Window::Close();
    audio::AudioDevice::Instance().Close();
    if (!options.screenshotFile.empty() && window)
        std::printf("screenshot %s\n", options.screenshotFile.c_str());

    std::printf("runs=%d wins=%d losses=%d level=%d gems=%lld frames=%lld sim_s=%.1f", autoplay._pRunsFinished(),
                autoplay._pWins(), autoplay._pLosses(), savedLevel, static_cast<long long>(savedGems),
                static_cast<long long>(frames), simulated);
    if (options.stats) {
        std::vector<double> ms, allocs;
        // The first frames load and warm caches; steady state is what the figures are for.
        const std::size_t skip = std::min<std::size_t>(samples.size() / 10, 30);
        for (std::size_t i = skip; i < samples.size(); ++i) {
            ms.push_back(samples[i].ms);
            allocs.push_back(static_cast<double>(samples[i].allocs));
        }
        // p99 and max show the event frames (a pickup, a wall, a swap) that the median hides.
        const double allocsMax = allocs.empty() ? 0 : *std::max_element(allocs.begin(), allocs.end());
        std::printf(" frame_ms_p50=%.3f frame_ms_p99=%.3f allocs_per_frame_p50=%.0f allocs_per_frame_p99=%.0f"
                    " allocs_per_frame_max=%.0f front_end_ms=%.0f",
                    Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(allocs, 0.5), Percentile(allocs, 0.99),
                    allocsMax, frontEndMs);
    }
    std::printf("\n");
    return status;
}

}  // namespace app
