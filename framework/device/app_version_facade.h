#pragma once
// The app's version as the build info gives it (its bundle version).

#include <string>

#include "platform/text/version.h"

class AppVersionFacade {
public:
    static constexpr const char* LOG_TAG = "[AppVersionFacade] ";

    static std::string _pAppVersionString();
    // Throws platform::VersionFormatError when the bundle version is not two to four
    // dot-separated numbers (as the default "0" of a build without build info is not).
    static platform::Version _pAppVersion();
};
