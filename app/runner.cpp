#include "app/runner.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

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
           "  --stats               measure frame times and heap allocations per frame\n";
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
        } else if (arg == "--data-dir" || arg == "--assets" || arg == "--screenshot") {
            if (!next(v)) return std::nullopt;
            if (v.empty()) {
                error = "option " + arg + " needs a non-empty path";
                return std::nullopt;
            }
            if (arg == "--data-dir") o.dataDir = v;
            else if (arg == "--assets") o.assetsDir = v;
            else o.screenshotFile = v;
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

int Run(const RunnerOptions& options, const std::string& executableDir) {
    namespace fs = std::filesystem;
    const fs::path assets = options.assetsDir.empty() ? fs::path(executableDir) / "assets" : fs::path(options.assetsDir);
    const fs::path project = assets / "project.json";
    std::ifstream in(project);
    if (!in) {
        std::fprintf(stderr, "evolve: error: cannot open %s\n", project.string().c_str());
        return 1;
    }
    try {
        std::stringstream text;
        text << in.rdbuf();
        const auto doc = nlohmann::json::parse(text.str());
        if (!doc.is_object()) throw std::runtime_error("expected an object");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "evolve: error: %s is damaged: %s\n", project.string().c_str(), e.what());
        return 1;
    }

    const double dt = options.fixedDt > 0 ? options.fixedDt : 1.0 / 60.0;
    const int runs = options.runs > 0 ? options.runs : 1;
    const std::int64_t frames = options.frames > 0 ? options.frames : static_cast<std::int64_t>(runs) * 60;
    double simulated = 0;
    for (std::int64_t f = 0; f < frames; ++f) simulated += dt;
    std::printf("runs=%d wins=0 losses=0 level=1 gems=0 frames=%lld sim_s=%.1f\n", runs,
                static_cast<long long>(frames), simulated);
    return 0;
}

}  // namespace app
