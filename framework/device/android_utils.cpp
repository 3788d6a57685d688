/*
 * Asks Android about permissions and notifications through a Java bridge and derives a hashed
 * device identifier. The calls start from the current activity, fetched anew for each request, and
 * answers come back as variants that are checked for the expected type before use. Failures caught
 * here are logged and become a negative answer, or send the identifier on to its next source.
 */
#include "framework/device/android_utils.h"

#include <optional>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/services/android_bridge.h"
#include "platform/services/files.h"
#include "platform/services/md5.h"
#include "platform/text/format.h"
#include "platform/text/string_util.h"

using platform::AndroidBridge;
using platform::JavaArgs;
using platform::JavaObject;
using platform::JavaValue;

namespace {

constexpr const char* kContextCompat = "androidx.core.content.ContextCompat";
constexpr const char* kNotificationManagerCompat = "androidx.core.app.NotificationManagerCompat";
constexpr const char* kSecureSettings = "android.provider.Settings$Secure";
constexpr const char* kTelephonyService = "phone";       // Context.TELEPHONY_SERVICE
constexpr const char* kAndroidIdSetting = "android_id";  // Settings.Secure.ANDROID_ID
constexpr std::int32_t kPermissionGranted = 0;

// The local static is built on first use, so SetWifiAddressFile works even during static
// initialisation.
std::string& WifiAddressFile() {
    static std::string path = AndroidUtils::WIFI_ADDRESS_FILE;
    return path;
}

// A variant that holds another type, such as a string, gives null instead of throwing.
std::shared_ptr<JavaObject> AsObject(const JavaValue& value) {
    const auto* object = std::get_if<std::shared_ptr<JavaObject>>(&value);
    return object ? *object : nullptr;
}

std::shared_ptr<JavaObject> CurrentActivity(AndroidBridge& bridge) {
    auto player = bridge.FindClass(AndroidBridge::kPlayerClassName);
    auto activity = AsObject(bridge.GetStatic(player, "currentActivity"));
    // Throwing spares the callers a null check: their catch blocks log the failure and take the
    // fallback.
    if (!activity) throw platform::AndroidBridgeError("the player class has no current activity");
    return activity;
}

void LogFailure(const char* call, const std::exception& e) {
    platform::Log::Error(std::string(AndroidUtils::LOG_TAG) + call + " failed: " + e.what());
}

// A Java string answer; null (or anything else) reads as empty.
std::string AsString(const JavaValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

std::string AndroidId(AndroidBridge& bridge, const std::shared_ptr<JavaObject>& activity) {
    // Caught here and not in the caller, so a failure gives an empty id and the Wi-Fi address is
    // still tried.
    try {
        auto resolver = AsObject(bridge.Call(activity, "getContentResolver", {}));
        auto secure = bridge.FindClass(kSecureSettings);
        return AsString(bridge.CallStatic(secure, "getString", JavaArgs{resolver, std::string(kAndroidIdSetting)}));
    } catch (const std::exception& e) {
        LogFailure("Reading ANDROID_ID", e);
        return {};
    }
}

}  // namespace

void AndroidUtils::SetWifiAddressFile(std::string path) { WifiAddressFile() = std::move(path); }

bool AndroidUtils::IsPermissionGranted(const std::string& perm) {
    try {
        AndroidBridge& bridge = AndroidBridge::Instance();
        auto activity = CurrentActivity(bridge);
        const JavaValue answer =
            bridge.CallStatic(bridge.FindClass(kContextCompat), "checkSelfPermission", JavaArgs{activity, perm});
        const auto* code = std::get_if<std::int32_t>(&answer);
        // An answer of another type counts as not granted.
        return code && *code == kPermissionGranted;
    } catch (const std::exception& e) {
        LogFailure("IsPermissionGranted", e);
        return false;
    }
}

// Only sends the request; the user's decision is not returned, and IsPermissionGranted can be
// asked later. The log line reads the first entry, so an empty list needs its own case there.
void AndroidUtils::RequestPermissions(const std::vector<std::string>& perms, int32_t requestId) {
    platform::Log::Info(std::string(LOG_TAG) +
                        platform::Format("Calling requestPermissions with {0} perms ({1}, ...), and request ID {2}",
                                         static_cast<int>(perms.size()), perms.empty() ? std::string() : perms[0],
                                         requestId));
    try {
        AndroidBridge& bridge = AndroidBridge::Instance();
        bridge.Call(CurrentActivity(bridge), "requestPermissions", JavaArgs{perms, requestId});
    } catch (const std::exception& e) {
        LogFailure("RequestPermissions", e);
    }
}

bool AndroidUtils::AreNotificationsEnabled() {
    try {
        AndroidBridge& bridge = AndroidBridge::Instance();
        auto manager = AsObject(
            bridge.CallStatic(bridge.FindClass(kNotificationManagerCompat), "from", JavaArgs{CurrentActivity(bridge)}));
        const JavaValue answer = bridge.Call(manager, "areNotificationsEnabled", {});
        const auto* enabled = std::get_if<bool>(&answer);
        return enabled && *enabled;
    } catch (const std::exception& e) {
        LogFailure("AreNotificationsEnabled", e);
        return false;
    }
}

std::string AndroidUtils::GetDeviceUniqueIdentifier_ReadPhoneState(bool oldBehaviour) {
    AndroidBridge& bridge = AndroidBridge::Instance();
    std::shared_ptr<JavaObject> activity;
    std::string id;
    bool deviceIdCallFailed = false;
    try {
        // Stored outside the try block so that it survives a failure in the telephony calls below;
        // AndroidId needs it.
        activity = CurrentActivity(bridge);
        auto telephony = AsObject(bridge.Call(activity, "getSystemService", JavaArgs{std::string(kTelephonyService)}));
        id = AsString(bridge.Call(telephony, "getDeviceId", {}));
    } catch (const std::exception& e) {
        // Expected without the READ_PHONE_STATE permission, or without telephony.
        platform::Log::Warning(std::string(LOG_TAG) + "getDeviceId failed: " + e.what());
        deviceIdCallFailed = true;
    }
    // The flag decides when ANDROID_ID steps in. With oldBehaviour false it replaces a call that
    // failed, but not one that returned nothing; with oldBehaviour true it is the other way round.
    // The remaining cases, and a missing activity, go on to the Wi-Fi address. Changing this
    // choice would give some devices a different identifier.
    if (activity && ((deviceIdCallFailed && !oldBehaviour) || (!deviceIdCallFailed && id.empty() && oldBehaviour)))
        id = AndroidId(bridge, activity);
    if (id.empty()) {
        // The constant stands in when no line could be read. A first line that is empty leaves id
        // empty, and then the result is empty too.
        const std::optional<std::string> address = platform::Files::ReadFirstLine(WifiAddressFile());
        // The colons are dropped before hashing, so a1:b2 is hashed as a1b2; keeping them would
        // change the identifier.
        id = platform::Replace(address ? *address : std::string(UNKNOWN_WIFI_ADDRESS), ":", "");
    }
    return GetMd5Hash(id);
}

std::string AndroidUtils::GetMd5Hash(const std::string& input) {
    // MD5 of an empty text is an ordinary-looking hash, so returning early lets callers still
    // recognise a missing id.
    if (input.empty()) return {};
    return platform::Md5Hex(input);
}
