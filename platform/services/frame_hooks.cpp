// Services that need a turn every frame join the frame loop here.
#include "platform/engine/engine.h"
#include "platform/services/http.h"

namespace {
// Requests are polled once per frame, after the late-frame steps, on the main thread.
[[maybe_unused]] const bool g_httpPolled = [] {
    platform::Engine::Join(platform::FrameSlot::Http, [] { platform::Http::Poll(); });
    return true;
}();
}  // namespace
