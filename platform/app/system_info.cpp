/*
 * Gathers device facts from the system's text files, uname and the host name, from SDL, and from
 * the GL context of the current window. Facts are read again on each call; the forced numbers are
 * the only state kept here, and they are looked at before the machine is asked. A source that
 * fails is not logged: the next one is tried, or the result is empty, 0, "none" or "unknown". The
 * graphics queries call GL directly, so they belong on the thread where the context is current.
 */
#include "platform/app/system_info.h"

#include <SDL.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string_view>
#include <thread>

#include "platform/render/gl.h"
#include "platform/window/window.h"

namespace platform {

namespace {

// The first line of a small text file, trimmed ("" when unreadable).
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// "name : value" lines of /proc files.
std::string ProcValue(const char* path, std::string_view key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Only the start of the line is compared, so a longer name beginning with the key matches
        // too; the first match with a colon is used. An unreadable file ends the loop at once and
        // gives "".
        if (line.compare(0, key.size(), key) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        auto start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

bool HasContext() { return Window::Current() != nullptr && gpu::Available(); }

std::string GlString(GLenum name) {
    if (!HasContext()) return "none";
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? std::string(s) : std::string("none");
}

int GlInt(GLenum name) {
    if (!HasContext()) return 0;
    GLint v = 0;
    glGetIntegerv(name, &v);
    // A name the driver does not know leaves v at 0 and records a GL error. Emptying the queue
    // keeps that error from showing up in a later, unrelated check, but also drops errors recorded
    // before this call.
    while (glGetError() != GL_NO_ERROR) {}
    return v;
}

bool HasExtension(std::string_view name) {
    if (!HasContext()) return false;
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        // The whole name is compared, so an extension whose name merely begins with the wanted one
        // does not count.
        if (e && name == e) return true;
    }
    return false;
}

SystemInfo::ForcedFacts g_forced;

bool IsHandheld() {
    const std::string p = SDL_GetPlatform();
    return p == "Android" || p == "iOS";
}

}  // namespace

// Replaces all three facts together: a field left at -1 goes back to the machine's own value even
// if it was forced before.
void SystemInfo::ForceFacts(const ForcedFacts& facts) { g_forced = facts; }
const SystemInfo::ForcedFacts& SystemInfo::forcedFacts() { return g_forced; }

int SystemInfo::processorCount() {
    // A forced 0 becomes 1 here, whereas the two memory sizes accept a forced 0 as it is.
    if (g_forced.processorCount >= 0) return std::max(1, g_forced.processorCount);
    // hardware_concurrency() may return 0 when the count is not known.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string SystemInfo::processorType() {
    std::string model = ProcValue("/proc/cpuinfo", "model name");
    // x86 kernels write "model name"; some ARM kernels have "Hardware" instead.
    if (model.empty()) model = ProcValue("/proc/cpuinfo", "Hardware");
    if (!model.empty()) return model;
    utsname u{};
    return uname(&u) == 0 ? std::string(u.machine) : std::string("unknown");
}

int SystemInfo::systemMemorySize() {
    if (g_forced.systemMemorySize >= 0) return g_forced.systemMemorySize;
    const std::string total = ProcValue("/proc/meminfo", "MemTotal");  // "16318776 kB"
    long long kb = 0;
    for (char c : total) {
        // Stops at the blank before "kB".
        if (c < '0' || c > '9') break;
        kb = kb * 10 + (c - '0');
        // Past this check kb is at most a twentieth of LLONG_MAX, so the next multiplication by
        // ten and added digit cannot overflow.
        if (kb > LLONG_MAX / 20) break;
    }
    if (kb <= 0) {
        // SDL already reports megabytes, so this path does not divide.
        const int sdl = SDL_GetSystemRAM();
        return sdl > 0 ? sdl : 0;
    }
    // 16318776 kB becomes 15936 MB; the limit keeps the cast to int in range.
    return static_cast<int>(std::min<long long>(kb / 1024, INT_MAX));
}

std::string SystemInfo::operatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return SDL_GetPlatform();
    return std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
}

std::string SystemInfo::deviceModel() {
    std::string vendor = FirstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    std::string product = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    // A vendor without a product name is not used; the architecture is returned instead.
    if (!product.empty()) return vendor.empty() ? product : vendor + " " + product;
    utsname u{};
    return uname(&u) == 0 ? std::string(u.machine) : std::string("unknown");
}

std::string SystemInfo::deviceName() {
    char host[256] = {};
    // The buffer starts zeroed and its last byte is held back from the call, so the name is
    // terminated even when it was cut short.
    if (gethostname(host, sizeof(host) - 1) == 0 && host[0]) return host;
    return "unknown";
}

std::string SystemInfo::deviceType() { return IsHandheld() ? "Handheld" : "Desktop"; }

std::string SystemInfo::deviceUniqueIdentifier() {
    std::string id = FirstLine("/etc/machine-id");
    // The D-Bus copy serves systems that lack the first file or have it empty.
    if (id.empty()) id = FirstLine("/var/lib/dbus/machine-id");
    return id;
}

std::string SystemInfo::graphicsDeviceName() { return GlString(GL_RENDERER); }
std::string SystemInfo::graphicsDeviceVendor() { return GlString(GL_VENDOR); }
std::string SystemInfo::graphicsDeviceVersion() { return GlString(GL_VERSION); }

int SystemInfo::graphicsMemorySize() {
    if (g_forced.graphicsMemorySize >= 0) return g_forced.graphicsMemorySize;
    if (!HasContext()) return 0;
    // NVIDIA: dedicated video memory in kB; AMD: free texture memory in kB (a lower bound).
    constexpr GLenum kNvxDedicated = 0x9047;
    constexpr GLenum kAtiTextureFree = 0x87FC;
    if (HasExtension("GL_NVX_gpu_memory_info")) return GlInt(kNvxDedicated) / 1024;
    if (HasExtension("GL_ATI_meminfo")) {
        // This query writes four numbers, so GlInt with its single GLint has no room for it. The
        // first is the total free memory of the pool.
        GLint v[4] = {};
        glGetIntegerv(kAtiTextureFree, v);
        while (glGetError() != GL_NO_ERROR) {}
        return v[0] / 1024;
    }
    // GPUs that draw from system memory (software renderers, integrated graphics) get a
    // quarter of the RAM as an estimate, the usual share such drivers give themselves.
    const std::string renderer = GlString(GL_RENDERER);
    // The name may stand anywhere in the renderer string. With 8000 MB of RAM the estimate is
    // 2000, with 32000 it is capped at 4096. A forced RAM size changes it too, as it goes through
    // systemMemorySize().
    for (const char* shared : {"llvmpipe", "softpipe", "SwiftShader", "Intel"})
        if (renderer.find(shared) != std::string::npos) return std::min(systemMemorySize() / 4, 4096);
    return 0;
}

int SystemInfo::maxTextureSize() { return GlInt(GL_MAX_TEXTURE_SIZE); }
int SystemInfo::supportedRenderTargetCount() { return GlInt(GL_MAX_DRAW_BUFFERS); }
// Render textures, 3D textures, free texture sizes and shadow comparison are core in GL ES 3, so
// for these a context is the whole test.
bool SystemInfo::supportsRenderTextures() { return HasContext(); }
bool SystemInfo::supports3DTextures() { return HasContext(); }
bool SystemInfo::supportsComputeShaders() {
    if (!HasContext()) return false;
    // Version 3.1 makes 31 and passes, 3.0 makes 30 and does not.
    return GlInt(GL_MAJOR_VERSION) * 10 + GlInt(GL_MINOR_VERSION) >= 31;
}
bool SystemInfo::npotSupport() { return HasContext(); }
bool SystemInfo::supportsShadows() { return HasContext(); }

bool SystemInfo::supportsVibration() { return IsHandheld(); }
bool SystemInfo::supportsAccelerometer() { return IsHandheld() && SDL_NumSensors() > 0; }
bool SystemInfo::supportsGyroscope() { return IsHandheld() && SDL_NumSensors() > 0; }
bool SystemInfo::supportsLocationService() { return false; }

}  // namespace platform
