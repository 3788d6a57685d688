#pragma once
// Vibration for the game's moments (pickups, taps, walls, game over, win), through the
// Android vibrator service reached over the platform's Android bridge, honouring the
// player's "vibrate" switch in the preference store. On the desktop the bridge's stand-in
// records the calls and rumbles a connected pad. Class-wide only; main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/data/fields.h"

namespace platform {
class JavaObject;
}

#define EVOLVE_HAPTIC_TYPE_MEMBERS(X) \
    X(SELECTION, 0)                   \
    X(SUCCESS, 1)                     \
    X(WARNING, 2)                     \
    X(FAILURE, 3)                     \
    X(LIGHT_IMPACT, 4)                \
    X(MEDIUM_IMPACT, 5)               \
    X(HEAVY_IMPACT, 6)
EVOLVE_ENUM(eHapticType, std::int32_t, EVOLVE_HAPTIC_TYPE_MEMBERS)

class HapticManager {
public:
    static constexpr const char* LOG_TAG = "[HapticManager] ";
    static constexpr bool IS_DEFAULT_ON = true;
    static constexpr const char* VIBRATE_KEY = "vibrate";
    // The API level assumed off Android, where the bridge's desktop stand-in answers.
    static constexpr std::int32_t DESKTOP_SDK_VERSION = 34;

    // The one operation the game calls; nothing when vibration is switched off. Any bridge
    // failure is swallowed: the game goes on without vibration.
    static void DoHaptic(eHapticType type);

    static bool IsActive();
    static void SetIsActive(bool isActive);
    static void ToggleVibrate();
    static void DoVibrate();

    static void AndroidVibrate(std::int64_t milliseconds);
    static void AndroidVibrate(std::int64_t milliseconds, std::int32_t amplitude);
    static void AndroidVibrate(const std::vector<std::int64_t>& pattern, std::int32_t repeat);
    static void AndroidVibrate(const std::vector<std::int64_t>& pattern, const std::vector<std::int32_t>& amplitudes,
                               std::int32_t repeat);
    static void AndroidCancelVibrations();
    static std::int32_t AndroidSDKVersion();

    static bool IsAndroid() { return true; }
    static bool IsiOS() { return false; }
    static bool IsHapticsSupported() { return false; }
    static void iOSSDKVersion() {}
    // The iOS feedback generators do nothing on this platform.
    static void InstantiateFeedbackGenerators() {}
    static void ReleaseFeedbackGenerators() {}
    static void SelectionHaptic() {}
    static void SuccessHaptic() {}
    static void WarningHaptic() {}
    static void FailureHaptic() {}
    static void LightImpactHaptic() {}
    static void MediumImpactHaptic() {}
    static void HeavyImpactHaptic() {}
    static void iOSInitializeHaptics() {}
    static void iOSReleaseHaptics() {}
    static void iOSTriggerHaptics(eHapticType) {}

    // The API level written in an operating-system description ("... API-29 ..." gives 29):
    // the three characters after the first '-', blanks around the number allowed. Empty when
    // the description carries none (the desktop's does not: there DESKTOP_SDK_VERSION is used).
    static std::optional<std::int32_t> ParseSDKVersion(std::string_view description);
    // Fixes the API level instead of reading it from the operating system (tests).
    static void SetSDKVersion(std::int32_t level);

    // Forgets the class-wide state (the bridge objects and the cached API level), so the
    // next use initialises again: for tests that swap the bridge.
    static void ResetForTests();

private:
    static void VibrationEffectClassInitialization();
};
