/*
 * Answers Java calls on the desktop by matching class names, method names and exact argument
 * types; a call it does not model throws AndroidBridgeError worded like the Java exception.
 * Callers start from AndroidBridge::Instance(): FindClass gives a class object, GetStatic and
 * CallStatic turn it into instances or plain values, and Call runs methods on the instances. These
 * calls are recorded in a ring of recent calls before they are checked, so failed ones appear
 * there too. Vibrations are reduced to one strength and one length and handed to the rumble sink,
 * which is shared state kept apart from the bridge.
 */
#include "platform/services/android_bridge.h"

#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <map>
#include <numeric>
#include <string_view>

#include <fmt/core.h>

namespace platform {

namespace {
// The desktop's stand-in for ANDROID_ID: the machine's own identifier, as the device facts
// report it (the bridge sits below the application layer, so it reads the file itself).
std::string MachineIdentifier() {
    // The first file whose first line is not empty wins. With neither readable the result is an
    // empty string, not an error.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string line;
        if (in && std::getline(in, line) && !line.empty()) return line;
    }
    return {};
}
}  // namespace

namespace {

constexpr const char* kVibrationEffectClass = "android.os.VibrationEffect";
constexpr const char* kVibratorClass = "android.os.Vibrator";
constexpr const char* kActivityClass = "android.app.Activity";
constexpr const char* kContextCompatClass = "androidx.core.content.ContextCompat";
constexpr const char* kNotificationManagerCompatClass = "androidx.core.app.NotificationManagerCompat";
constexpr const char* kSecureSettingsClass = "android.provider.Settings$Secure";
constexpr const char* kContentResolverClass = "android.content.ContentResolver";
constexpr const char* kTelephonyManagerClass = "android.telephony.TelephonyManager";
// PackageManager.PERMISSION_GRANTED / PERMISSION_DENIED.
constexpr std::int32_t kPermissionGranted = 0;
constexpr std::int32_t kPermissionDenied = -1;
// VibrationEffect.DEFAULT_AMPLITUDE: the device's own strength.
constexpr std::int32_t kDefaultAmplitude = -1;

// A Java object known only by its class name, which is what calls are dispatched on. The class and
// an instance of it carry the same name, so the flag is what tells a static call from an instance
// call.
class StandInObject : public JavaObject {
public:
    StandInObject(std::string className, bool isClass) : _className(std::move(className)), _isClass(isClass) {}
    const std::string& ClassName() const override { return _className; }
    bool IsClass() const override { return _isClass; }

private:
    std::string _className;
    bool _isClass;
};

// A VibrationEffect, reduced to what a rumble motor can do: one strength for one length.
class VibrationEffectObject : public StandInObject {
public:
    VibrationEffectObject(float effectStrength, int effectDurationMs)
            : StandInObject(kVibrationEffectClass, false), strength(effectStrength), durationMs(effectDurationMs) {}
    // Set once, before anyone holds it (an effect made ahead, handed out on first ask).
    float strength;
    int durationMs;
};
// Room in each record for the longest class and method names the stand-in knows, and for
// the arguments of any method it models.
constexpr std::size_t kRecordedNameRoom = 47;
constexpr std::size_t kRecordedMemberRoom = 31;
constexpr std::size_t kRecordedArgsRoom = 4;

// Returns a reference to a lasting string, so callers can bind a const reference to either this or
// an object's own class name without a copy or a dangling temporary.
const std::string& NullName() {
    static const std::string name = "null";
    return name;
}

// Maps each kind of value to the Java type name that Takes() compares. An object answers with its
// own class name and a null one with "null", so a null never matches a parameter that asks for a
// class. That name is a view into the object and is good only while the object lives.
struct TypeNameOf {
    std::string_view operator()(std::monostate) const { return "null"; }
    std::string_view operator()(bool) const { return "boolean"; }
    std::string_view operator()(std::int32_t) const { return "int"; }
    std::string_view operator()(std::int64_t) const { return "long"; }
    std::string_view operator()(float) const { return "float"; }
    std::string_view operator()(double) const { return "double"; }
    std::string_view operator()(const std::string&) const { return "java.lang.String"; }
    std::string_view operator()(const std::vector<std::int64_t>&) const { return "long[]"; }
    std::string_view operator()(const std::vector<std::int32_t>&) const { return "int[]"; }
    std::string_view operator()(const std::vector<std::string>&) const { return "java.lang.String[]"; }
    std::string_view operator()(const std::shared_ptr<JavaObject>& object) const {
        return object ? std::string_view(object->ClassName()) : std::string_view("null");
    }
};

std::string_view TypeNameView(const JavaValue& value) { return std::visit(TypeNameOf{}, value); }

// Whether the arguments have these Java types, in order: how Java picks an overload.
bool Takes(const JavaArgs& args, std::initializer_list<std::string_view> types) {
    // Comparing the sizes first keeps the iterator below from running past the list. Types must
    // match exactly, with no widening: a 32-bit value is "int" and does not fit a "long"
    // parameter.
    if (args.size() != types.size()) return false;
    auto type = types.begin();
    for (const JavaValue& arg : args)
        if (TypeNameView(arg) != *type++) return false;
    return true;
}

std::string Signature(const JavaArgs& args) {
    std::string text;
    for (const JavaValue& arg : args) {
        if (!text.empty()) text += ", ";
        text += TypeNameView(arg);
    }
    return text;
}

// Reports argument types, not values. Being noreturn, it can close a function that returns a
// JavaValue after all the known methods have been tried.
[[noreturn]] void NoSuchMethod(const std::string& className, const std::string& method, const JavaArgs& args) {
    throw AndroidBridgeError(
        fmt::format("java.lang.NoSuchMethodError: no method {}({}) in {}", method, Signature(args), className));
}

[[noreturn]] void IllegalArgument(const std::string& message) {
    throw AndroidBridgeError("java.lang.IllegalArgumentException: " + message);
}

// The clamp is done in 64 bits before the cast, so 5,000,000,000 ms comes out as
// kRumbleUntilCancelled instead of wrapping to some other int. Negative lengths become 0.
int ClampedMs(std::int64_t ms) {
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, AndroidBridge::kRumbleUntilCancelled));
}

// Scales 0..255 to 0..1, so 51 gives 0.2. The default of -1 counts as full strength. Callers check
// the range first, as nothing is clamped here.
float AmplitudeStrength(std::int32_t amplitude) {
    return amplitude == kDefaultAmplitude ? 1.0f : static_cast<float>(amplitude) / 255.0f;
}

void CheckTimings(const std::vector<std::int64_t>& timings, std::int32_t repeat) {
    if (timings.empty()) IllegalArgument("timing array must not be empty");
    if (std::any_of(timings.begin(), timings.end(), [](std::int64_t t) { return t < 0; })) {
        IllegalArgument("timings must all be >= 0");
    }
    // -1 plays the pattern once; any other value is the index to repeat from. Three timings
    // therefore allow -1 to 2.
    if (repeat < -1 || repeat >= static_cast<std::int32_t>(timings.size())) {
        IllegalArgument(fmt::format("repeat index {} is out of range for {} timings", repeat, timings.size()));
    }
}

std::int64_t Total(const std::vector<std::int64_t>& timings) {
    // The 64-bit zero sets the type of the running sum; a plain 0 would add up in int.
    return std::accumulate(timings.begin(), timings.end(), std::int64_t{0});
}

// What a rumble motor plays for an effect.
struct RumbleOf {
    float strength;
    int durationMs;
};

// A pattern becomes one rumble as long as the pattern, at its strongest amplitude; one that
// repeats goes on until cancelled.
RumbleOf WaveformEffect(const std::vector<std::int64_t>& timings, const std::vector<std::int32_t>& amplitudes,
                        std::int32_t repeat) {
    CheckTimings(timings, repeat);
    if (amplitudes.size() != timings.size()) {
        IllegalArgument(fmt::format("timing and amplitude arrays must be of equal length ({} and {})", timings.size(),
                                    amplitudes.size()));
    }
    // Timings 0, 100, 50, 200 with amplitudes 0, 128, 0, 255 and no repeat give strength 1.0 for
    // 350 ms: the pauses count towards the length. If all amplitudes are 0 the strength stays 0,
    // and vibrate then plays nothing.
    float strength = 0.0f;
    for (std::int32_t amplitude : amplitudes) {
        if (amplitude != kDefaultAmplitude && (amplitude < 0 || amplitude > 255)) {
            IllegalArgument(fmt::format("amplitudes must be in 0..255 or DEFAULT_AMPLITUDE, got {}", amplitude));
        }
        strength = std::max(strength, AmplitudeStrength(amplitude));
    }
    const int duration = repeat >= 0 ? AndroidBridge::kRumbleUntilCancelled : ClampedMs(Total(timings));
    return {strength, duration};
}

// The older on/off form: timings alternate off, on, off, ... at full strength.
RumbleOf OnOffEffect(const std::vector<std::int64_t>& timings, std::int32_t repeat) {
    CheckTimings(timings, repeat);
    bool anyOn = false;
    // Odd places are the "on" times. 100, 200 gives full strength for 300 ms, the leading pause
    // included, while a lone 500 has no "on" part and gives strength 0.
    for (size_t i = 1; i < timings.size(); i += 2) anyOn = anyOn || timings[i] > 0;
    const int duration = repeat >= 0 ? AndroidBridge::kRumbleUntilCancelled : ClampedMs(Total(timings));
    return {anyOn ? 1.0f : 0.0f, duration};
}

// The sink lives beside the bridge rather than in it, so replacing the bridge keeps the sink.
struct BridgeState {
    std::unique_ptr<AndroidBridge> bridge;
    AndroidBridge::RumbleSink rumbleSink;
};

BridgeState& Shared() {
    static BridgeState state;
    return state;
}

}  // namespace

std::string JavaTypeName(const JavaValue& value) { return std::string(TypeNameView(value)); }

// ---- AndroidBridge ----

AndroidBridge& AndroidBridge::Instance() {
    BridgeState& state = Shared();
    // The desktop bridge is made on first use, and again after SetInstance() was given null.
    if (!state.bridge) state.bridge = std::make_unique<DesktopAndroidBridge>();
    return *state.bridge;
}

// The previous bridge is destroyed here, so a reference kept from an earlier Instance() call must
// not be used afterwards.
void AndroidBridge::SetInstance(std::unique_ptr<AndroidBridge> bridge) { Shared().bridge = std::move(bridge); }

void AndroidBridge::SetRumbleSink(RumbleSink sink) { Shared().rumbleSink = std::move(sink); }

const AndroidBridge::RumbleSink& AndroidBridge::GetRumbleSink() { return Shared().rumbleSink; }

std::string AndroidBridge::OperatingSystemDescription() {
    utsname name{};
    if (::uname(&name) != 0) return "Unknown operating system";
    return fmt::format("{} {} {} {}", name.sysname, name.release, name.version, name.machine);
}

// ---- DesktopAndroidBridge ----

std::shared_ptr<JavaObject> DesktopAndroidBridge::Activity() {
    if (!_activity) _activity = std::make_shared<StandInObject>(kActivityClass, false);
    return _activity;
}

std::shared_ptr<JavaObject> DesktopAndroidBridge::Vibrator() {
    if (!_vibrator) _vibrator = std::make_shared<StandInObject>(kVibratorClass, false);
    return _vibrator;
}

void DesktopAndroidBridge::Rumble(float strength, int durationMs) const {
    const RumbleSink& sink = GetRumbleSink();
    // Without a sink the rumble is dropped silently; vibrating is not an error then.
    if (sink) sink(strength, durationMs);
}

// All slots are made up front with room in their strings and argument lists, so that recording a
// call of ordinary size need not grow them.
DesktopAndroidBridge::RecentCalls::RecentCalls() : _slots(kMaxRecordedCalls) {
    for (RecordedCall& slot : _slots) {
        slot.className.reserve(kRecordedNameRoom);
        slot.member.reserve(kRecordedMemberRoom);
        slot.args.reserve(kRecordedArgsRoom);
    }
}

DesktopAndroidBridge::RecordedCall& DesktopAndroidBridge::RecentCalls::Next() {
    // While there is room, the slot after the newest is used. Once full, the oldest is
    // overwritten: with three slots and _oldest at 0, the next call takes slot 0 and _oldest moves
    // to 1. The slot still holds its former record, so the caller has to overwrite it.
    if (_size < _slots.size()) return _slots[(_oldest + _size++) % _slots.size()];
    RecordedCall& slot = _slots[_oldest];
    _oldest = (_oldest + 1) % _slots.size();
    return slot;
}

// Assigned into a slot made earlier, so that the record reuses its storage.
void DesktopAndroidBridge::Record(CallKind kind, const std::string& className, const std::string& member,
                                  const JavaArgs& args) {
    RecordedCall& slot = _calls.Next();
    slot.kind = kind;
    slot.className = className;
    slot.member = member;
    slot.args = args;
}

DesktopAndroidBridge::DesktopAndroidBridge() {
    _effects.reserve(kKnownEffects);
    _unused.reserve(kKnownEffects);
    // Blank effects, filled in by Effect() when a new strength and length are first asked for.
    for (std::size_t i = 0; i < kKnownEffects; ++i) _unused.push_back(std::make_shared<VibrationEffectObject>(0.0f, 0));
}

std::shared_ptr<JavaObject> DesktopAndroidBridge::Effect(float strength, int durationMs) {
    for (const std::shared_ptr<JavaObject>& known : _effects) {
        const auto& effect = static_cast<const VibrationEffectObject&>(*known);
        // Exact float comparison works because equal amplitudes go through the same division and
        // give the same strength. Matching effects share one object, which is why an effect must
        // not change once handed out.
        if (effect.strength == strength && effect.durationMs == durationMs) return known;
    }
    if (_effects.size() < kKnownEffects && !_unused.empty()) {
        // One made ahead: the first vibration of each kind (a wall's, a win's) allocates nothing.
        std::shared_ptr<JavaObject> effect = std::move(_unused.back());
        _unused.pop_back();
        auto& made = static_cast<VibrationEffectObject&>(*effect);
        made.strength = strength;
        made.durationMs = durationMs;
        _effects.push_back(effect);
        return effect;
    }
    std::shared_ptr<JavaObject> effect = std::make_shared<VibrationEffectObject>(strength, durationMs);
    if (_effects.size() < kKnownEffects) {
        _effects.push_back(effect);
    } else {
        // With the list full, entries are replaced in turn. The old object is not rewritten in
        // place because a caller may still hold it; shared ownership keeps it alive for that
        // caller.
        _effects[_nextReplaced] = effect;
        _nextReplaced = (_nextReplaced + 1) % kKnownEffects;
    }
    return effect;
}

std::shared_ptr<JavaObject> DesktopAndroidBridge::FindClass(const std::string& className) {
    Record(CallKind::FindClass, className, {}, {});
    // Only the classes whose static members are modelled can be looked up. Activity, vibrator and
    // the other instances are reached through calls. Each lookup makes a new object, which does no
    // harm since dispatch goes by name.
    if (className == kPlayerClassName || className == kVibrationEffectClass || className == kContextCompatClass ||
        className == kNotificationManagerCompatClass || className == kSecureSettingsClass) {
        return std::make_shared<StandInObject>(className, true);
    }
    throw AndroidBridgeError("java.lang.ClassNotFoundException: " + className);
}

JavaValue DesktopAndroidBridge::GetStatic(const std::shared_ptr<JavaObject>& javaClass, const std::string& field) {
    const std::string& className = javaClass ? javaClass->ClassName() : NullName();
    Record(CallKind::GetStatic, className, field, {});
    if (!javaClass || !javaClass->IsClass()) {
        throw AndroidBridgeError(
            fmt::format("java.lang.IllegalArgumentException: static field {} read from {}, not "
                        "a class",
                        field, className));
    }
    if (className == kPlayerClassName && field == "currentActivity") return Activity();
    throw AndroidBridgeError(fmt::format("java.lang.NoSuchFieldError: no static field {} in {}", field, className));
}

JavaValue DesktopAndroidBridge::CallStatic(const std::shared_ptr<JavaObject>& javaClass, const std::string& method,
                                           const JavaArgs& args) {
    const std::string& className = javaClass ? javaClass->ClassName() : NullName();
    Record(CallKind::CallStatic, className, method, args);
    if (!javaClass || !javaClass->IsClass()) {
        throw AndroidBridgeError(fmt::format(
            "java.lang.IllegalArgumentException: static method {} called on {}, not a class", method, className));
    }
    if (className == kVibrationEffectClass) {
        if (method == "createOneShot" && Takes(args, {"long", "int"})) {
            const std::int64_t ms = std::get<std::int64_t>(args[0]);
            const std::int32_t amplitude = std::get<std::int32_t>(args[1]);
            if (ms <= 0) IllegalArgument(fmt::format("timing must be > 0, got {}", ms));
            // A one-shot refuses 0, while a waveform accepts it, since there a 0 marks a pause
            // within the pattern.
            if (amplitude != kDefaultAmplitude && (amplitude < 1 || amplitude > 255)) {
                IllegalArgument(fmt::format("amplitude must be in 1..255 or DEFAULT_AMPLITUDE, got {}", amplitude));
            }
            // createOneShot(200, 51) arrives here as strength 0.2 for 200 ms.
            return Effect(AmplitudeStrength(amplitude), ClampedMs(ms));
        }
        if (method == "createWaveform" && Takes(args, {"long[]", "int[]", "int"})) {
            const RumbleOf rumble =
                WaveformEffect(std::get<std::vector<std::int64_t>>(args[0]),
                               std::get<std::vector<std::int32_t>>(args[1]), std::get<std::int32_t>(args[2]));
            return Effect(rumble.strength, rumble.durationMs);
        }
        if (method == "createWaveform" && Takes(args, {"long[]", "int"})) {
            const RumbleOf rumble =
                OnOffEffect(std::get<std::vector<std::int64_t>>(args[0]), std::get<std::int32_t>(args[1]));
            return Effect(rumble.strength, rumble.durationMs);
        }
    }
    if (className == kContextCompatClass && method == "checkSelfPermission" &&
        Takes(args, {kActivityClass, "java.lang.String"})) {
        return _grantedPermissions.count(std::get<std::string>(args[1])) ? kPermissionGranted : kPermissionDenied;
    }
    if (className == kNotificationManagerCompatClass && method == "from" && Takes(args, {kActivityClass})) {
        return std::shared_ptr<JavaObject>(std::make_shared<StandInObject>(kNotificationManagerCompatClass, false));
    }
    if (className == kSecureSettingsClass && method == "getString" &&
        Takes(args, {kContentResolverClass, "java.lang.String"})) {
        // Any other setting name answers null, as for a setting that has no value.
        if (std::get<std::string>(args[1]) != "android_id") return std::monostate{};
        // An id set on this bridge wins over the machine's own.
        return _androidId ? *_androidId : MachineIdentifier();
    }
    NoSuchMethod(className, method, args);
}

void DesktopAndroidBridge::SetPermissionGranted(const std::string& permission, bool granted) {
    if (granted) _grantedPermissions.insert(permission);
    else _grantedPermissions.erase(permission);
}

JavaValue DesktopAndroidBridge::CallOnActivity(const std::string& method, const JavaArgs& args) {
    if (method == "getSystemService" && Takes(args, {"java.lang.String"})) {
        // Android answers null for services it does not have.
        const std::string& service = std::get<std::string>(args[0]);
        if (service == "vibrator") return Vibrator();
        // The phone service exists only while a device id is set; otherwise the call falls through
        // to the null answer below.
        if (service == "phone" && _telephonyDeviceId)
            return std::shared_ptr<JavaObject>(std::make_shared<StandInObject>(kTelephonyManagerClass, false));
        return std::monostate{};
    }
    if (method == "requestPermissions" && Takes(args, {"java.lang.String[]", "int"})) {
        // Grants everything at once, with no prompt and no use of the request code, so a
        // checkSelfPermission made next already answers granted.
        for (const std::string& permission : std::get<std::vector<std::string>>(args[0]))
            SetPermissionGranted(permission, true);
        return std::monostate{};
    }
    if (method == "getContentResolver" && args.empty()) {
        return std::shared_ptr<JavaObject>(std::make_shared<StandInObject>(kContentResolverClass, false));
    }
    NoSuchMethod(kActivityClass, method, args);
}

JavaValue DesktopAndroidBridge::Call(const std::shared_ptr<JavaObject>& object, const std::string& method,
                                     const JavaArgs& args) {
    // A null object is recorded under the name "null" before the call is refused.
    const std::string& className = object ? object->ClassName() : NullName();
    Record(CallKind::Call, className, method, args);
    if (!object) {
        throw AndroidBridgeError(fmt::format("java.lang.NullPointerException: {}() called on null", method));
    }
    if (object->IsClass()) {
        throw AndroidBridgeError(fmt::format(
            "java.lang.IllegalArgumentException: instance method {} called on class {}", method, className));
    }
    if (className == kActivityClass) return CallOnActivity(method, args);
    if (className == kNotificationManagerCompatClass && method == "areNotificationsEnabled" && args.empty()) {
        return _notificationsEnabled;
    }
    if (className == kTelephonyManagerClass && method == "getDeviceId" && args.empty()) {
        // An empty id is answered as null too, so a caller sees a missing id in one form only.
        if (!_telephonyDeviceId || _telephonyDeviceId->empty()) return std::monostate{};
        return *_telephonyDeviceId;
    }
    if (className == kVibratorClass) {
        if (method == "vibrate" && Takes(args, {kVibrationEffectClass})) {
            const auto* effect =
                dynamic_cast<const VibrationEffectObject*>(std::get<std::shared_ptr<JavaObject>>(args[0]).get());
            // The class object from FindClass carries the same name as an effect and so passes the
            // type check above, but it has no strength or length to play. The cast tells them
            // apart.
            if (effect == nullptr) IllegalArgument("vibrate() needs an effect made by VibrationEffect");
            // Strength 0 is what cancel sends to the sink, so a silent effect is dropped here
            // instead of being passed on.
            if (effect->strength > 0.0f) Rumble(effect->strength, effect->durationMs);
            return std::monostate{};
        }
        if (method == "vibrate" && Takes(args, {"long"})) {
            const std::int64_t ms = std::get<std::int64_t>(args[0]);
            if (ms > 0) Rumble(1.0f, ClampedMs(ms));
            return std::monostate{};
        }
        if (method == "vibrate" && Takes(args, {"long[]", "int"})) {
            const RumbleOf rumble =
                OnOffEffect(std::get<std::vector<std::int64_t>>(args[0]), std::get<std::int32_t>(args[1]));
            if (rumble.strength > 0.0f) Rumble(rumble.strength, rumble.durationMs);
            return std::monostate{};
        }
        if (method == "cancel" && args.empty()) {
            // Zero strength for zero time is the stop signal, and the way to end a rumble that was
            // started with kRumbleUntilCancelled.
            Rumble(0.0f, 0);
            return std::monostate{};
        }
    }
    NoSuchMethod(className, method, args);
}

void DesktopAndroidBridge::Vibrate() {
    // Recorded under its own kind with no class or method, since it does not pass through Call().
    Record(CallKind::Vibrate, {}, {}, {});
    Rumble(1.0f, kStandardVibrationMs);
}

}  // namespace platform
