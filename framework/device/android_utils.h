#pragma once
// A few Android platform calls, made through the Android bridge on the app's current
// activity: runtime permissions, the notification setting and a hashed device identifier.
// A call that the bridge cannot make is logged as an error and answers false or nothing.

#include <cstdint>
#include <string>
#include <vector>

class AndroidUtils {
public:
    static constexpr const char* LOG_TAG = "[AndroidUtils] ";
    // Read when the device identifiers give nothing: the Wi-Fi hardware address.
    static constexpr const char* WIFI_ADDRESS_FILE = "/sys/class/net/wlan0/address";
    static constexpr const char* UNKNOWN_WIFI_ADDRESS = "00000000000000000000000000000000";

    static bool IsPermissionGranted(const std::string& perm);
    // The answer comes through the platform's permission callback, not from here.
    static void RequestPermissions(const std::vector<std::string>& perms, int32_t requestId);
    static bool AreNotificationsEnabled();
    // The MD5 of the telephony device id, else of ANDROID_ID, else of the Wi-Fi address;
    // `oldBehaviour` picks the order older builds used (the saved identifiers of their
    // players depend on it).
    static std::string GetDeviceUniqueIdentifier_ReadPhoneState(bool oldBehaviour);
    // 32 lower-case hexadecimal digits of the UTF-8 bytes; "" for "".
    static std::string GetMd5Hash(const std::string& input);

    // Another file for the Wi-Fi address (a device whose interface is named otherwise).
    static void SetWifiAddressFile(std::string path);
};
