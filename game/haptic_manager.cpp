/*
 * Plays vibrations through Android's vibrator service over the Java bridge, or through the
 * browser's vibration call in a web build. DoHaptic checks the player's switch, picks a duration
 * or pattern from one shared state object and passes it to an AndroidVibrate overload, which
 * chooses effect objects or plain calls by API level. The state fills itself on first use, so no
 * start-up call is needed. Exceptions from the bridge travel up to DoHaptic and DoVibrate, which
 * log the first one; code calling AndroidVibrate or AndroidCancelVibrations directly receives them
 * itself.
 */
#include "game/haptic_manager.h"

#include <cctype>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/app/browser_vibration.h"
#include "platform/core/log.h"
#include "platform/services/android_bridge.h"
#include "platform/services/preference_store.h"

namespace {

using platform::AndroidBridge;
namespace BrowserVibration = platform::BrowserVibration;

namespace {
// In a browser there is no Android bridge: navigator.vibrate plays the same patterns
// (without their strengths).
#ifdef __EMSCRIPTEN__
constexpr bool kInBrowser = true;
#else
constexpr bool kInBrowser = false;
#endif
}  // namespace
using platform::JavaArgs;
using platform::JavaObject;
using platform::JavaValue;

// VibrationEffect exists from API level 26 on. UsesEffects compares with a strict "greater than",
// so 25 still takes the plain calls and 26 is the first to build effects.
constexpr std::int32_t kLastLevelWithoutEffects = 25;
constexpr const char* kVibrationEffectClassName = "android.os.VibrationEffect";

// Class-wide state, set up on first use like a static constructor would.
struct HapticState {
    // Turns true before the bridge lookups start, so it says that they were tried, not that they
    // succeeded.
    bool initialised = false;

    std::int64_t lightDuration = 0;
    std::int64_t mediumDuration = 0;
    std::int64_t heavyDuration = 0;
    std::int32_t lightAmplitude = 0;
    std::int32_t mediumAmplitude = 0;
    std::int32_t heavyAmplitude = 0;

    // -1 means not read yet; AndroidSDKVersion replaces it with the level it finds and from then
    // on returns the stored value.
    std::int32_t sdkVersion = -1;
    // The description was read once and carried no level: not parsed again on every haptic.
    bool sdkVersionUnreadable = false;

    // Each pattern has an amplitude list of the same length, entry for entry; Android's
    // createWaveform rejects lists of different lengths.
    std::vector<std::int64_t> successPattern;
    std::vector<std::int32_t> successPatternAmplitude;
    std::vector<std::int64_t> warningPattern;
    std::vector<std::int32_t> warningPatternAmplitude;
    std::vector<std::int64_t> failurePattern;
    std::vector<std::int32_t> failurePatternAmplitude;

    std::shared_ptr<JavaObject> HostPlayerClass;
    std::shared_ptr<JavaObject> CurrentActivity;
    std::shared_ptr<JavaObject> AndroidVibrator;
    std::shared_ptr<JavaObject> VibrationEffectClass;
    // The effect built last, replaced by each effect-based vibration.
    std::shared_ptr<JavaObject> VibrationEffect;

    // A phone without a vibrator fails on every haptic: say so once, not on every pickup.
    bool failureLogged = false;

    // Argument lists kept from call to call and refilled in place, so that a vibration
    // (a pickup's, a tap's) allocates nothing.
    JavaArgs durationArgs{std::int64_t{0}};
    JavaArgs oneShotArgs{std::int64_t{0}, std::int32_t{0}};
    JavaArgs effectArgs{std::shared_ptr<JavaObject>()};
    // Timings, then repeat index. The same list serves the vibrator's own pattern call and
    // createWaveform without amplitudes.
    JavaArgs patternArgs{std::vector<std::int64_t>(), std::int32_t{0}};
    JavaArgs waveformArgs{std::vector<std::int64_t>(), std::vector<std::int32_t>(), std::int32_t{0}};
};

// A function-local static is built on the first call, so haptics asked for during another object's
// static set-up still find a finished state.
HapticState& State() {
    static HapticState state;
    return state;
}

// One flag covers all causes: after the first warning a different failure is silent too, until
// ResetForTests clears the state.
void LogFailureOnce(std::string_view what) {
    HapticState& s = State();
    if (s.failureLogged) return;
    s.failureLogged = true;
    platform::Log::Warning(std::string(HapticManager::LOG_TAG) + "Vibration unavailable: " + std::string(what));
}

// Gives null when the value holds something other than an object, where std::get would throw.
std::shared_ptr<JavaObject> AsObject(const JavaValue& value) {
    if (const auto* object = std::get_if<std::shared_ptr<JavaObject>>(&value)) return *object;
    return nullptr;
}

// Fills in the durations and patterns first and only then turns to the bridge, so the numbers are
// there even when the lookups throw.
HapticState& Initialised() {
    HapticState& s = State();
    if (s.initialised) return s;
    // Set ahead of the work: when a lookup below throws, later haptics do not repeat it, and the
    // vibrator stays null until ResetForTests.
    s.initialised = true;

    s.lightDuration = 20;
    s.mediumDuration = 40;
    s.heavyDuration = 80;
    s.lightAmplitude = 40;
    s.mediumAmplitude = 120;
    s.heavyAmplitude = 255;

    // Each pattern alternates a pause and a vibration, starting with a 0 ms pause; pauses
    // have amplitude 0.
    s.successPattern = {0, s.lightDuration, s.lightDuration, s.heavyDuration};
    // Read together with the pattern: 0 ms pause, 20 ms at strength 40, 20 ms pause, 80 ms at full
    // strength 255.
    s.successPatternAmplitude = {0, s.lightAmplitude, 0, s.heavyAmplitude};
    // The reverse feel of success: 80 ms at 255, a 20 ms pause, then 40 ms at 120.
    s.warningPattern = {0, s.heavyDuration, s.lightDuration, s.mediumDuration};
    s.warningPatternAmplitude = {0, s.heavyAmplitude, 0, s.mediumAmplitude};
    // Four pulses of 40, 40, 80 and 20 ms with 20 ms pauses between them, 240 ms in all.
    s.failurePattern = {0,
                        s.mediumDuration,
                        s.lightDuration,
                        s.mediumDuration,
                        s.lightDuration,
                        s.heavyDuration,
                        s.lightDuration,
                        s.lightDuration};
    s.failurePatternAmplitude = {0, s.mediumAmplitude, 0, s.mediumAmplitude, 0, s.heavyAmplitude, 0, s.lightAmplitude};

    // Without the activity or its vibrator the values above still stand; every vibration
    // then fails on the missing vibrator and DoHaptic swallows it.
    try {
        AndroidBridge& bridge = AndroidBridge::Instance();
        // Each lookup needs the result of the one before: class, then activity, then vibrator
        // service. An exception at one step leaves the later ones null.
        s.HostPlayerClass = bridge.FindClass(AndroidBridge::kPlayerClassName);
        s.CurrentActivity = AsObject(bridge.GetStatic(s.HostPlayerClass, "currentActivity"));
        s.AndroidVibrator =
            AsObject(bridge.Call(s.CurrentActivity, "getSystemService", JavaArgs{std::string("vibrator")}));
    } catch (const std::exception& e) {
        LogFailureOnce(e.what());
    }
    return s;
}

void VibrateWith(HapticState& s, const JavaArgs& args) {
    AndroidBridge::Instance().Call(s.AndroidVibrator, "vibrate", args);
}

// Keeps the new effect in the state and puts it in the reused one-element list, so the vibrate
// call takes an effect instead of a duration.
void VibrateWithEffect(HapticState& s, const JavaValue& effect) {
    s.VibrationEffect = AsObject(effect);
    s.effectArgs[0] = s.VibrationEffect;
    VibrateWith(s, s.effectArgs);
}

// Assigning over the same alternative keeps its storage.
const JavaArgs& Fill(JavaArgs& args, const std::vector<std::int64_t>& pattern, std::int32_t repeat) {
    args[0] = pattern;
    args[1] = repeat;
    return args;
}

const JavaArgs& Fill(JavaArgs& args, const std::vector<std::int64_t>& pattern,
                     const std::vector<std::int32_t>& amplitudes, std::int32_t repeat) {
    args[0] = pattern;
    args[1] = amplitudes;
    args[2] = repeat;
    return args;
}

// Can throw when the operating system's description names no API level; within DoHaptic that ends
// in the one-time log.
bool UsesEffects() { return HapticManager::AndroidSDKVersion() > kLastLevelWithoutEffects; }

}  // namespace

// The durations come from Initialised even in a browser, where the overloads then leave the bridge
// alone. The second catch keeps exceptions outside std::exception from reaching the game.
void HapticManager::DoHaptic(eHapticType type) {
    if (!IsActive()) return;
    try {
        HapticState& s = Initialised();
        switch (type) {
            case eHapticType::SELECTION: AndroidVibrate(s.lightDuration, s.lightAmplitude); break;
            // A repeat index of -1 makes Android play the pattern once; an index from 0 up would
            // loop from that entry until cancelled.
            case eHapticType::SUCCESS: AndroidVibrate(s.successPattern, s.successPatternAmplitude, -1); break;
            case eHapticType::WARNING: AndroidVibrate(s.warningPattern, s.warningPatternAmplitude, -1); break;
            case eHapticType::FAILURE: AndroidVibrate(s.failurePattern, s.failurePatternAmplitude, -1); break;
            case eHapticType::LIGHT_IMPACT: AndroidVibrate(s.lightDuration, s.lightAmplitude); break;
            case eHapticType::MEDIUM_IMPACT: AndroidVibrate(s.mediumDuration, s.mediumAmplitude); break;
            case eHapticType::HEAVY_IMPACT: AndroidVibrate(s.heavyDuration, s.heavyAmplitude); break;
        }
    } catch (const std::exception& e) {
        LogFailureOnce(e.what());
    } catch (...) {
        LogFailureOnce("unknown error");
    }
}

// A missing key counts as on, because IS_DEFAULT_ON supplies the fallback of 1. A stored value
// other than 1 reads as off.
bool HapticManager::IsActive() {
    return platform::PreferenceStore::Instance().GetInt(VIBRATE_KEY, IS_DEFAULT_ON ? 1 : 0) == 1;
}

void HapticManager::SetIsActive(bool isActive) {
    platform::PreferenceStore::Instance().SetInt(VIBRATE_KEY, isActive ? 1 : 0);
}

// With nothing stored yet the first toggle writes 0, since the default already counts as on.
void HapticManager::ToggleVibrate() { SetIsActive(!IsActive()); }

// Leaves the shared durations and the API level out of it and uses the bridge's own Vibrate, with
// the same switch and the same one-time failure log as DoHaptic.
void HapticManager::DoVibrate() {
    if (!IsActive()) {
        platform::Log::Info(std::string(LOG_TAG) + "Vibrate DISABLED");
        return;
    }
    platform::Log::Info(std::string(LOG_TAG) + "Standard Vibrate");
    try {
        AndroidBridge::Instance().Vibrate();
    } catch (const std::exception& e) {
        LogFailureOnce(e.what());
    }
}

// The last resort of the duration overloads: it needs neither an amplitude nor the API level. Like
// the other overloads it does not look at the player's switch; DoHaptic has done so.
void HapticManager::AndroidVibrate(std::int64_t milliseconds) {
    if (kInBrowser) {
        // The leading 0 is the pause that the phone patterns start with too, so the web conversion
        // gets the same pause-first layout.
        BrowserVibration::Vibrate(BrowserVibration::ToWebPattern({0, milliseconds}));
        return;
    }
    HapticState& s = Initialised();
    s.durationArgs[0] = milliseconds;
    VibrateWith(s, s.durationArgs);
}

void HapticManager::AndroidVibrate(std::int64_t milliseconds, std::int32_t amplitude) {
    if (kInBrowser) {
        BrowserVibration::Vibrate(BrowserVibration::ToWebPattern({0, milliseconds}, {0, amplitude}));
        return;
    }
    // Asked before the effect class is looked up, because phones up to level 25 have no such
    // class. They get the same duration without the strength.
    if (!UsesEffects()) {
        AndroidVibrate(milliseconds);
        return;
    }
    HapticState& s = Initialised();
    // Has to come before the static call, which needs the class object this fetches.
    VibrationEffectClassInitialization();
    s.oneShotArgs[0] = milliseconds;
    s.oneShotArgs[1] = amplitude;
    VibrateWithEffect(s, AndroidBridge::Instance().CallStatic(s.VibrationEffectClass, "createOneShot", s.oneShotArgs));
}

void HapticManager::AndroidVibrate(const std::vector<std::int64_t>& pattern, std::int32_t repeat) {
    if (kInBrowser) {
        // The browser plays a pattern once (the game repeats none).
        BrowserVibration::Vibrate(BrowserVibration::ToWebPattern(pattern));
        return;
    }
    // Both branches fill the same list; only its receiver differs, the vibrator itself on older
    // phones and the effect class on newer ones.
    HapticState& s = Initialised();
    if (!UsesEffects()) {
        VibrateWith(s, Fill(s.patternArgs, pattern, repeat));
        return;
    }
    VibrationEffectClassInitialization();
    VibrateWithEffect(s, AndroidBridge::Instance().CallStatic(s.VibrationEffectClass, "createWaveform",
                                                              Fill(s.patternArgs, pattern, repeat)));
}

void HapticManager::AndroidVibrate(const std::vector<std::int64_t>& pattern,
                                   const std::vector<std::int32_t>& amplitudes, std::int32_t repeat) {
    if (kInBrowser) {
        BrowserVibration::Vibrate(BrowserVibration::ToWebPattern(pattern, amplitudes));
        return;
    }
    // Older phones take no amplitudes: the plain pattern.
    if (!UsesEffects()) {
        AndroidVibrate(pattern, repeat);
        return;
    }
    HapticState& s = Initialised();
    VibrationEffectClassInitialization();
    VibrateWithEffect(s, AndroidBridge::Instance().CallStatic(s.VibrationEffectClass, "createWaveform",
                                                              Fill(s.waveformArgs, pattern, amplitudes, repeat)));
}

void HapticManager::AndroidCancelVibrations() {
    if (kInBrowser) {
        // In a browser a vibration of a single 0 ends the one still running.
        BrowserVibration::Vibrate({0});
        return;
    }
    HapticState& s = Initialised();
    static const JavaArgs none;
    AndroidBridge::Instance().Call(s.AndroidVibrator, "cancel", none);
}

// Works on the first dash only. "Android OS 13 / API-33 (X)" leaves the three characters "33 ",
// which trim to "33" and give 33.
std::optional<std::int32_t> HapticManager::ParseSDKVersion(std::string_view description) {
    const size_t dash = description.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    // A dash at the very end is allowed: substr at the string's length gives an empty view, and
    // the result is then empty.
    std::string_view digits = description.substr(dash + 1, 3);
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front()))) digits.remove_prefix(1);
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.back()))) digits.remove_suffix(1);
    if (digits.empty()) return std::nullopt;
    // At most three digits reach the loop, so the value stays at or below 999 and cannot overflow.
    std::int32_t value = 0;
    for (char c : digits) {
        // One odd character spoils the whole number: "API-29)" leaves "29)" and gives no level,
        // not 29.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Reads the description once and caches the outcome, good or bad. A known bad outcome throws again
// at once, without another read.
std::int32_t HapticManager::AndroidSDKVersion() {
    HapticState& s = State();
    if (s.sdkVersion == -1) {
        if (s.sdkVersionUnreadable)
            throw std::runtime_error("no Android API level in the operating-system description");
        const std::string description = AndroidBridge::OperatingSystemDescription();
        std::optional<std::int32_t> level = ParseSDKVersion(description);
#if !defined(__ANDROID__)
        // Off the phone the bridge is the desktop stand-in, which models a current phone
        // (effects with amplitudes, rumbled on a pad); the host's own description names
        // no API level.
        if (!level) level = DESKTOP_SDK_VERSION;
#endif
        if (!level) {
            // Noted before the throw, so the next call takes the short way out above.
            s.sdkVersionUnreadable = true;
            throw std::runtime_error("no Android API level in the operating-system description \"" + description +
                                     "\"");
        }
        s.sdkVersion = *level;
    }
    return s.sdkVersion;
}

// Also clears the unreadable mark, so a level set here counts after a failed read. Passing -1
// brings back reading from the system.
void HapticManager::SetSDKVersion(std::int32_t level) {
    HapticState& s = State();
    s.sdkVersion = level;
    s.sdkVersionUnreadable = false;
}

// Fetches the class on first need and keeps it. If the lookup throws, the pointer stays null and
// the next vibration tries again.
void HapticManager::VibrationEffectClassInitialization() {
    HapticState& s = Initialised();
    if (!s.VibrationEffectClass)
        s.VibrationEffectClass = AndroidBridge::Instance().FindClass(kVibrationEffectClassName);
}

// A fresh state also drops a level fixed by SetSDKVersion and re-arms the failure log, so tests
// fix the level after this call.
void HapticManager::ResetForTests() { State() = HapticState{}; }
