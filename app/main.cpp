/*
 * Turns the command line into options for app::Run and returns its status; help, version and bad
 * arguments end the process earlier.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/runner.h"

int main(int argc, char** argv) {
    // Progress lines show up as they happen, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Scanned before parsing, so `--runs x --help` prints the usage and returns 0 instead of
    // failing on x.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::printf("%s", app::Usage().c_str());
            return 0;
        }
        if (a == "--version") {
            std::printf("%s", app::VersionText().c_str());
            return 0;
        }
    }
    std::string error;
    auto options = app::ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "evolve: %s\n%s", error.c_str(), app::Usage().c_str());
        return 2;
    }
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    // Without --assets, assets/ is looked for here; an unresolved link falls back to the working
    // directory.
    const std::string exeDir = ec ? std::string(".") : exe.parent_path().string();
    return app::Run(*options, exeDir);
}
