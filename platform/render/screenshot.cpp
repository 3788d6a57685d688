/*
 * Reads the window's framebuffer back and writes it as a PNG. Capture does so at once, while
 * CaptureNextFrame queues a request that TakePendingScreenshots later passes to Capture, reporting
 * the result to the request's callback. The queue is one list shared by the whole program.
 */
#include "platform/render/screenshot.h"

#include <stb_image_write.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/gl.h"
#include "platform/render/graphics.h"

namespace platform {

namespace {
struct PendingShot {
    std::string path;
    std::function<void(bool)> written;
};
std::vector<PendingShot>& Pending() {
    static std::vector<PendingShot> list;
    return list;
}
}  // namespace

bool Screenshot::Capture(const std::string& path) {
    int w = 0, h = 0;
    if (!gpu::Available() || !detail::WindowPixelSize(w, h) || w <= 0 || h <= 0) {
        Log::Error("Screenshot '" + path + "' needs a window; none is open");
        return false;
    }
    // This has to precede the read. It may redraw the frame, so the framebuffer binding is saved
    // after it.
    detail::PrepareFrameForReading();
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The window has no alpha of its own: the image is opaque.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    // GL's first row is the bottom one, PNG's the top (flipped here: stb's flip flag is
    // global and other writers share it).
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // Stopping at half the height keeps rows from being swapped back. With h = 5, row 0 trades
    // with 4 and 1 with 3, while row 2 stays.
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + 1) * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(h - 1 - y) * row));
    const int ok = stbi_write_png(path.c_str(), w, h, 4, pixels.data(), static_cast<int>(row));
    if (!ok) {
        Log::Error("Screenshot '" + path + "' cannot be written");
        return false;
    }
    Log::Info("Screenshot " + std::to_string(w) + "x" + std::to_string(h) + " written to " + path);
    return true;
}

void Screenshot::CaptureNextFrame(const std::string& path, std::function<void(bool written)> written) {
    Pending().push_back({path, std::move(written)});
}

namespace detail {
void TakePendingScreenshots() {
    auto& pending = Pending();
    if (pending.empty()) return;
    // The requests move to a local list because a callback may call CaptureNextFrame, and growing
    // the list being walked would invalidate the loop. Such a request waits for the next call.
    std::vector<PendingShot> shots;
    shots.swap(pending);
    for (const PendingShot& shot : shots) {
        const bool ok = Screenshot::Capture(shot.path);
        if (shot.written) shot.written(ok);
    }
}

bool HasPendingScreenshots() { return !Pending().empty(); }
}  // namespace detail

}  // namespace platform
