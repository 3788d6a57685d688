#pragma once
// The build's facts: a "key=value" text that the build writes into the app as the built-in
// resource "BuildInfo" (date, version numbers, project code, platform, compile defines,
// export format...). Every query has a fixed default for a missing key or an empty value,
// so a build without the text still answers.

#include <string>
#include <vector>

class BrennicBuildInfo {
public:
    // Loads the "BuildInfo" resource, once per run (an empty or missing text counts).
    static void Initialize();
    // Parses `data` in place of whatever was loaded.
    static void Initialize(const std::string& data);

    // The value of the first line with this exact key; `defaultValue` when there is none or
    // it is empty.
    static std::string GetVar(const std::string& key, const std::string& defaultValue);
    // Of the blank-separated "DEFINES", the first that contains `partialKey`, less as many
    // leading characters as `partialKey` has: MAX_LEVEL_ gives 20 for MAX_LEVEL_20.
    static std::string GetDefine(const std::string& partialKey, const std::string& defaultValue);
    // The whole text.
    static std::string GetData();

    static std::string _pBuildDate() { return GetVar("BUILD_DATE", "1985-08-26 01:20:00"); }
    static std::string _pBambooVersion() { return GetVar("BAMBOO_VERSION", "0"); }
    static std::string _pProject() { return GetVar("PROJECT", "TAVREN"); }
    static std::string _pProjectCode() { return GetVar("PROJECT_CODE", "TAVREN"); }
    static std::string _pBuildId() { return GetVar("BUILD_ID", "Internal"); }
    static std::string _pTitle() { return GetVar("TITLE", "Project Title"); }
    static std::string _pPlatform() { return GetVar("PLATFORM", "Web"); }
    static std::string _pOsVersion() { return GetVar("OS_VERSION", ""); }
    static std::string _pVersion() { return GetVar("VERSION", "0"); }
    static std::string _pBundleVersion() { return GetVar("BUNDLE_VERSION", "0"); }
    static std::string _pDeviceCapabilities() { return GetVar("DEVICE_CAPS", ""); }
    // The screen's size when the text gives none; a value that is not a whole number gives
    // 0. Read once per run.
    static int _pWidth();
    static int _pHeight();
    static std::string _pColour() { return GetVar("COLOR", "#000"); }
    static std::string _pBundleId() { return GetVar("BUNDLE_ID", ""); }
    static std::string _pCertificate() { return GetVar("CERTIFICATE", ""); }
    static std::string _pAppName() { return GetVar("APP_NAME", "TAVREN"); }
    static std::string _pExportFormat() { return GetVar("EXPORT_FORMAT", ""); }
    // Text that is not "true" or "false" (any case) reads as false.
    static bool _pSplitApk();
    static std::string _pDefines() { return GetVar("DEFINES", ""); }

    static bool _pWantAab();
    static bool _pWantBitcode();

    // The keys and values in file order (parallel lists).
    static const std::vector<std::string>& keys();
    static const std::vector<std::string>& values();
};
