#pragma once
// Reaching Android classes from the game: look up a class by name, read a static field,
// call a static or instance method by name with boxed arguments.
//
// Every failure (unknown class, field or method, wrong arguments, an exception on the Java
// side) throws AndroidBridgeError, so callers wrap their bridge use in one try block.
// Overloads are told apart by the boxed argument types, as Java's are: a `long` parameter
// needs an int64_t, an `int` parameter an int32_t, `long[]` a std::vector<int64_t>.
//
// The desktop has no Java: there DesktopAndroidBridge stands in. It records every call
// (tests read the list), models the few Android objects the game reaches (the player
// activity, its vibrator, VibrationEffect, runtime permissions, notification settings,
// the telephony service and the secure settings' ANDROID_ID) and turns vibrations into
// gamepad rumble through the rumble sink the window layer installs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class AndroidBridgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Java class or object reached through the bridge.
class JavaObject {
public:
    virtual ~JavaObject() = default;
    // The Java class name, e.g. "android.os.Vibrator".
    virtual const std::string& ClassName() const = 0;
    // Whether this stands for the class itself (statics live there) rather than an instance.
    virtual bool IsClass() const = 0;
};

using JavaValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string,
                               std::vector<std::int64_t>, std::vector<std::int32_t>, std::vector<std::string>,
                               std::shared_ptr<JavaObject>>;
using JavaArgs = std::vector<JavaValue>;

// The Java type name of a boxed value ("long", "int[]", "null", an object's class...),
// for messages.
std::string JavaTypeName(const JavaValue& value);

class AndroidBridge {
public:
    // The game's activity class; its static field "currentActivity" is the running activity.
    static constexpr const char* kPlayerClassName = "com.evolve.player.GameActivity";

    // Receives vibrations on devices without a vibrator of their own (the desktop's
    // gamepad): strength 0..1 and duration in milliseconds. (0, 0) stops a running one;
    // a pattern that repeats until cancelled comes with kRumbleUntilCancelled.
    using RumbleSink = std::function<void(float strength, int durationMs)>;
    static constexpr int kRumbleUntilCancelled = 0x7fffffff;

    virtual ~AndroidBridge() = default;

    // The bridge of this platform (on the desktop, a DesktopAndroidBridge).
    static AndroidBridge& Instance();
    // Replaces it (tests, another back-end); nullptr restores the platform's own.
    static void SetInstance(std::unique_ptr<AndroidBridge> bridge);

    static void SetRumbleSink(RumbleSink sink);
    static const RumbleSink& GetRumbleSink();

    // A description of the operating system, e.g. "Android OS 14 / API-34 (...)" on a
    // phone; on the desktop uname's system, release, version and machine.
    static std::string OperatingSystemDescription();

    virtual std::shared_ptr<JavaObject> FindClass(const std::string& className) = 0;
    virtual JavaValue GetStatic(const std::shared_ptr<JavaObject>& javaClass, const std::string& field) = 0;
    virtual JavaValue CallStatic(const std::shared_ptr<JavaObject>& javaClass, const std::string& method,
                                 const JavaArgs& args) = 0;
    virtual JavaValue Call(const std::shared_ptr<JavaObject>& object, const std::string& method,
                           const JavaArgs& args) = 0;

    // The platform's standard short vibration (not through the Java calls above).
    virtual void Vibrate() = 0;
};

// The desktop stand-in. Calls are recorded before they are carried out, failed ones too;
// only the most recent kMaxRecordedCalls are kept, so that a long session does not grow.
// The record's storage is made up front, and an effect asked for again (an effect cannot
// change) is the one made the first time, so a vibration with plain arguments (a pickup's,
// a tap's) allocates nothing: the game vibrates in frames that must not.
class DesktopAndroidBridge : public AndroidBridge {
public:
    enum class CallKind { FindClass, GetStatic, CallStatic, Call, Vibrate };

    struct RecordedCall {
        CallKind kind;
        std::string className;  // the class of the target (or the class looked up)
        std::string member;     // the field or method ("" for FindClass and Vibrate)
        JavaArgs args;
    };

    static constexpr std::size_t kMaxRecordedCalls = 256;

    // The recent calls, oldest first: a window onto the ring they are kept in.
    class RecentCalls {
    public:
        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = RecordedCall;
            using difference_type = std::ptrdiff_t;
            using pointer = const RecordedCall*;
            using reference = const RecordedCall&;

            const_iterator(const RecentCalls* calls, std::size_t index) : _calls(calls), _index(index) {}
            reference operator*() const { return (*_calls)[_index]; }
            pointer operator->() const { return &(*_calls)[_index]; }
            const_iterator& operator++() {
                ++_index;
                return *this;
            }
            const_iterator operator++(int) {
                const_iterator before = *this;
                ++_index;
                return before;
            }
            bool operator==(const const_iterator& other) const { return _index == other._index; }
            bool operator!=(const const_iterator& other) const { return _index != other._index; }

        private:
            const RecentCalls* _calls;
            std::size_t _index;
        };

        std::size_t size() const { return _size; }
        bool empty() const { return _size == 0; }
        const RecordedCall& operator[](std::size_t i) const { return _slots[(_oldest + i) % _slots.size()]; }
        const RecordedCall& front() const { return (*this)[0]; }
        const RecordedCall& back() const { return (*this)[_size - 1]; }
        const_iterator begin() const { return {this, 0}; }
        const_iterator end() const { return {this, _size}; }

    private:
        friend class DesktopAndroidBridge;
        RecentCalls();
        RecordedCall& Next();
        void Clear() { _oldest = _size = 0; }

        std::vector<RecordedCall> _slots;
        std::size_t _oldest = 0;
        std::size_t _size = 0;
    };

    // Length of the standard short vibration.
    static constexpr int kStandardVibrationMs = 250;

    DesktopAndroidBridge();

    std::shared_ptr<JavaObject> FindClass(const std::string& className) override;
    JavaValue GetStatic(const std::shared_ptr<JavaObject>& javaClass, const std::string& field) override;
    JavaValue CallStatic(const std::shared_ptr<JavaObject>& javaClass, const std::string& method,
                         const JavaArgs& args) override;
    JavaValue Call(const std::shared_ptr<JavaObject>& object, const std::string& method, const JavaArgs& args) override;
    void Vibrate() override;

    // The recent calls, oldest first.
    const RecentCalls& Calls() const { return _calls; }
    void ClearCalls() { _calls.Clear(); }

    // What the stand-in device answers. A desktop has nobody to ask for a permission, so
    // requestPermissions grants what it is asked for; none is granted before that.
    void SetPermissionGranted(const std::string& permission, bool granted);
    void SetNotificationsEnabled(bool enabled) { _notificationsEnabled = enabled; }  // default true
    // nullopt (the default): no telephony service, as on a desktop or a Wi-Fi-only tablet;
    // "" a service that has no identifier to give (getDeviceId answers null).
    void SetTelephonyDeviceId(std::optional<std::string> deviceId) { _telephonyDeviceId = std::move(deviceId); }
    // Settings.Secure ANDROID_ID; nullopt (the default) answers the machine's identifier.
    void SetAndroidId(std::optional<std::string> androidId) { _androidId = std::move(androidId); }

private:
    JavaValue CallOnActivity(const std::string& method, const JavaArgs& args);
    std::shared_ptr<JavaObject> Activity();
    std::shared_ptr<JavaObject> Vibrator();
    void Rumble(float strength, int durationMs) const;
    void Record(CallKind kind, const std::string& className, const std::string& member, const JavaArgs& args);
    // An effect of this strength and length: the one made before, or a new one.
    std::shared_ptr<JavaObject> Effect(float strength, int durationMs);

    // The game plays a handful of different effects; a session that asks for more makes
    // some of them again.
    static constexpr std::size_t kKnownEffects = 16;

    RecentCalls _calls;
    std::vector<std::shared_ptr<JavaObject>> _effects;
    std::vector<std::shared_ptr<JavaObject>> _unused;  // effects made ahead, handed out by Effect
    std::size_t _nextReplaced = 0;
    std::shared_ptr<JavaObject> _activity;
    std::shared_ptr<JavaObject> _vibrator;
    std::set<std::string> _grantedPermissions;
    bool _notificationsEnabled = true;
    std::optional<std::string> _telephonyDeviceId;
    std::optional<std::string> _androidId;
};

}  // namespace platform
