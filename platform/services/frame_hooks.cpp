// Services that need a turn every frame join the frame loop here.
#include "platform/engine/engine.h"
#include "platform/services/http.h"
#include "platform/services/preference_store.h"

namespace {
// Requests are polled once per frame, after the late-frame steps, on the main thread.
[[maybe_unused]] const bool g_httpPolled = [] {
    platform::Engine::Hook(platform::FramePhase::AfterLate).Add([] { platform::Http::Poll(); });
    return true;
}();

// The store's changes of a frame reach the file at its very end, in one transaction, so a
// killed process loses at most the frame it was in.
[[maybe_unused]] const bool g_prefsCommitted = [] {
    platform::Engine::Hook(platform::FramePhase::EndOfFrame).Add([] { platform::PreferenceStore::CommitInstance(); });
    return true;
}();
}  // namespace
