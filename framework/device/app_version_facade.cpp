/*
 * Hands out the build info's bundle version as text or parsed, working it out afresh on each call.
 */
#include "framework/device/app_version_facade.h"

#include "framework/device/brennic_build_info.h"

std::string AppVersionFacade::_pAppVersionString() { return BrennicBuildInfo::_pBundleVersion(); }

platform::Version AppVersionFacade::_pAppVersion() { return platform::Version::Parse(_pAppVersionString()); }
