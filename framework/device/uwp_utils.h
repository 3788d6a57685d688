#pragma once
// Device-family questions of the desktop-store build. This game ships on phones and the
// desktop as plain programs, so both answers are false here.

#include <string>

class UwpUtils {
public:
    static constexpr const char* LOG_TAG = "[UwpUtils] ";
    // The desktop-store build's identifiers, kept for that build's packaging; unused here.
    static constexpr const char* PRODUCT_CODE = "";
    static constexpr const char* EXE_NAME = "";

    static bool _pIsDeviceMobile() { return false; }
    static bool _pIsDeviceDesktop() { return false; }
};
