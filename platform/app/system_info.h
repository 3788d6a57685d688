#pragma once
// Facts about the device. Graphics facts come from the GL context of the open window;
// without one they read "none" / 0.
//
// The processor count and the two memory sizes can be forced (the runner's --device), so
// that a low-end phone's quality choices can be tried on any machine.

#include <string>

namespace platform {

class SystemInfo {
public:
    static int processorCount();                  // hardware threads (at least 1)
    static std::string processorType();           // CPU model name, else the machine architecture
    static int systemMemorySize();                // MB of RAM (0 when unknown)
    static std::string operatingSystem();         // "Linux 6.1.0-… #1 SMP … x86_64"
    static std::string deviceModel();             // the machine's product name, else the architecture
    static std::string deviceName();              // the host name
    static std::string deviceType();              // "Desktop" or "Handheld"
    static std::string deviceUniqueIdentifier();  // stable per machine (machine id), else ""

    static std::string graphicsDeviceName();     // GL_RENDERER
    static std::string graphicsDeviceVendor();   // GL_VENDOR
    static std::string graphicsDeviceVersion();  // GL_VERSION
    static int graphicsMemorySize();             // MB, from GL memory-info extensions; 0 when unknown
    static int maxTextureSize();                 // GL_MAX_TEXTURE_SIZE; 0 without a context
    static int supportedRenderTargetCount();     // GL_MAX_DRAW_BUFFERS; 0 without a context
    static bool supportsRenderTextures();
    static bool supports3DTextures();
    static bool supportsComputeShaders();  // GL ES 3.1
    static bool npotSupport();             // full support in GL ES 3
    static bool supportsShadows();

    static bool supportsVibration();  // a phone's vibrator (false on the desktop)
    static bool supportsAccelerometer();
    static bool supportsGyroscope();
    static bool supportsLocationService();

    // Forces processorCount(), systemMemorySize() and graphicsMemorySize(); a negative value
    // keeps the machine's own. Kept until cleared (an engine reset does not clear it).
    struct ForcedFacts {
        int processorCount = -1;
        int systemMemorySize = -1;    // MB
        int graphicsMemorySize = -1;  // MB
    };
    static void ForceFacts(const ForcedFacts& facts);
    static void ClearForcedFacts() { ForceFacts({}); }
    static const ForcedFacts& forcedFacts();
};

}  // namespace platform
