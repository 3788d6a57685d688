// Audio joins the frame loop: once per frame, after the late-frame steps (which place
// listeners and sources), group volumes and poses reach the playing voices.
#include "platform/audio/audio_device.h"
#include "platform/engine/engine.h"

namespace {
[[maybe_unused]] const bool g_audioUpdated = [] {
    platform::Engine::Join(platform::FrameSlot::Audio, [] { platform::audio::AudioDevice::Instance().Update(); });
    return true;
}();
}  // namespace
