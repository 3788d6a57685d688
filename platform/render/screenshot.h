#pragma once
// Screenshots of the window as PNG files.

#include <functional>
#include <string>

namespace platform {

class Screenshot {
public:
    // Writes the current frame to `path`: inside the frame's drawing, what is drawn so
    // far; otherwise the scene and UI drawn again as they are now (the developer overlay
    // is not in it). False, with an error logged, without a window or when the file
    // cannot be written.
    static bool Capture(const std::string& path);
    // Writes the next drawn frame, overlay included, just before it is shown; `written`
    // (when set) then learns whether the file was written.
    static void CaptureNextFrame(const std::string& path, std::function<void(bool written)> written = {});
};

namespace detail {
// The window calls this before showing each frame.
void TakePendingScreenshots();
bool HasPendingScreenshots();
// Makes the back buffer hold the current frame (the window redraws it if it was shown).
void PrepareFrameForReading();
}  // namespace detail

}  // namespace platform
