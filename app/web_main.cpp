// The browser's entry point: the page (web/index.html) mounts the saved data, then calls
// main, which starts a session and hands its frames to the browser's animation frames.
// The options come from the page's query string (?args=--autoplay%20--runs%201).

#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "framework/startup/web_gl_boot_params.h"
#include "platform/app/app_events.h"

extern "C" void evolve_install_page_hooks();
extern "C" void evolve_session_ended(int status);

namespace {

std::unique_ptr<app::Session> g_session;

void Frame() {
    // Without a window nothing is drawn: such runs play as fast as the page lets them.
    if (!g_session->Step()) {
        const int status = g_session->End();
        g_session.reset();
        emscripten_cancel_main_loop();
        std::fflush(stdout);
        evolve_session_ended(status);
    }
}

std::vector<std::string> SplitArgs(const std::string& text) {
    std::vector<std::string> args;
    std::istringstream in(text);
    for (std::string word; in >> word;) args.push_back(word);
    return args;
}

}  // namespace

// The page is hidden (another tab, the phone's home screen) or closed: it runs no more
// frames, so the app's close (and the saves behind it) happens now.
extern "C" EMSCRIPTEN_KEEPALIVE void evolve_page_hidden() {
    if (g_session) platform::AppEvents::DeliverNow(platform::AppEventKind::EnterBackground);
}

extern "C" EMSCRIPTEN_KEEPALIVE void evolve_page_shown() {
    if (g_session) platform::AppEvents::DeliverNow(platform::AppEventKind::EnterForeground);
}

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string bootParams = WebGLBootParams::ReadBootParams("");
    if (const auto pageArgs = WebGLBootParams::GetParam(bootParams, "args")) {
        for (std::string& a : SplitArgs(*pageArgs)) args.push_back(std::move(a));
    }
    bool windowGiven = false;
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::printf("%s", app::Usage().c_str());
            evolve_session_ended(0);
            return 0;
        }
        windowGiven = windowGiven || a.rfind("--window", 0) == 0;
    }
    std::string error;
    auto options = app::ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "evolve: %s\n%s", error.c_str(), app::Usage().c_str());
        evolve_session_ended(2);
        return 2;
    }
    // A size that differs from the canvas's makes the window take the page's size (the
    // canvas fills the screen) and follow its resizes and rotations.
    if (!windowGiven) options->windowWidth = options->windowHeight = 64;
    g_session = std::make_unique<app::Session>(*options);
    if (const std::optional<int> failed = g_session->Begin("/")) {
        g_session.reset();
        evolve_session_ended(*failed);
        return *failed;
    }
    evolve_install_page_hooks();
    emscripten_set_main_loop(&Frame, 0, 0);
    if (g_session->headless()) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    return 0;
}
