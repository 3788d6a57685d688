// The build's facts: parsing the text, queries and their defaults on a missing, empty or
// damaged text, the app version read from it, and the small platform utilities.
#include <gtest/gtest.h>

#include <string>

#include "framework/device/app_version_facade.h"
#include "framework/device/brennic_build_info.h"
#include "framework/device/set_screen_sleep_timeout.h"
#include "framework/device/uwp_utils.h"
#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

using BuildInfo = testsupport::EngineTest;

// Checks the build facts that BrennicBuildInfo keeps as static state, parsed from lines of
// KEY=value. The text comes either from Initialize, which replaces what was there, or from the
// BuildInfo resource, which is loaded at the first query and kept until Engine::Reset. Typed
// queries and AppVersionFacade read from that one store, so each test sets its text before it asks
// anything. The final test leaves the store aside and covers the sleep timeout component and the
// UWP queries.
TEST_F(BuildInfo, ParsesKeysAndValuesCuttingAValueAtASecondEquals) {
    LogCapture log;
    BrennicBuildInfo::Initialize("VERSION=1.2\r\nBUILD_ID=\r\nTITLE=My=Game\nFLAG\n");
    EXPECT_EQ(BrennicBuildInfo::_pVersion(), "1.2");
    EXPECT_EQ(BrennicBuildInfo::_pBuildId(), "Internal") << "an empty value gives the default";
    EXPECT_EQ(BrennicBuildInfo::_pTitle(), "My");
    EXPECT_EQ(BrennicBuildInfo::GetVar("FLAG", "none"), "none");
    EXPECT_EQ(BrennicBuildInfo::keys(), (std::vector<std::string>{"VERSION", "BUILD_ID", "TITLE", "FLAG"}));
    EXPECT_EQ(BrennicBuildInfo::values(), (std::vector<std::string>{"1.2", "", "My", ""}));
    EXPECT_EQ(BrennicBuildInfo::GetData(), "VERSION=1.2\r\nBUILD_ID=\r\nTITLE=My=Game\nFLAG\n");
    EXPECT_TRUE(log.Contains(LogType::Log, "Brennic added key: TITLE"));
    EXPECT_TRUE(log.Contains(LogType::Log, "Brennic added value: My"));
    EXPECT_EQ(log.Count(LogType::Log), 6) << "four keys, two values with text";
    // Keys are matched exactly; the first of two wins.
    BrennicBuildInfo::Initialize("version=9.9\nVERSION=2.0\nVERSION=3.0");
    EXPECT_EQ(BrennicBuildInfo::_pVersion(), "2.0");
}

TEST_F(BuildInfo, EveryPropertyHasItsDefaultWithoutTheText) {
    // Must come before the size queries, because width and height fall back to the screen's size
    // when the text does not give them.
    Screen::SetVirtualSize(540, 960);
    // This first query settles the load for the run: finding nothing counts as loaded, which is
    // why the text written further down is ignored until the reset.
    EXPECT_EQ(BrennicBuildInfo::GetData(), "") << "no BuildInfo resource";
    EXPECT_TRUE(BrennicBuildInfo::keys().empty());
    EXPECT_EQ(BrennicBuildInfo::_pBuildDate(), "1985-08-26 01:20:00");
    EXPECT_EQ(BrennicBuildInfo::_pBambooVersion(), "0");
    EXPECT_EQ(BrennicBuildInfo::_pProject(), "TAVREN");
    EXPECT_EQ(BrennicBuildInfo::_pProjectCode(), "TAVREN");
    EXPECT_EQ(BrennicBuildInfo::_pPlatform(), "Web");
    EXPECT_EQ(BrennicBuildInfo::_pOsVersion(), "");
    EXPECT_EQ(BrennicBuildInfo::_pBundleVersion(), "0");
    EXPECT_EQ(BrennicBuildInfo::_pDeviceCapabilities(), "");
    EXPECT_EQ(BrennicBuildInfo::_pColour(), "#000");
    EXPECT_EQ(BrennicBuildInfo::_pBundleId(), "");
    EXPECT_EQ(BrennicBuildInfo::_pCertificate(), "");
    EXPECT_EQ(BrennicBuildInfo::_pAppName(), "TAVREN");
    EXPECT_EQ(BrennicBuildInfo::_pExportFormat(), "");
    EXPECT_FALSE(BrennicBuildInfo::_pSplitApk());
    EXPECT_EQ(BrennicBuildInfo::_pDefines(), "");
    EXPECT_FALSE(BrennicBuildInfo::_pWantAab());
    EXPECT_FALSE(BrennicBuildInfo::_pWantBitcode());
    EXPECT_EQ(BrennicBuildInfo::_pWidth(), 540) << "the screen's size";
    EXPECT_EQ(BrennicBuildInfo::_pHeight(), 960);
    // With no DEFINES at all, the caller's own default comes back.
    EXPECT_EQ(BrennicBuildInfo::GetDefine("MAX_LEVEL_", "8"), "8");
    EXPECT_EQ(AppVersionFacade::_pAppVersionString(), "0");
    // The string query still hands out "0" while the parsed one throws, so code that wants a
    // Version must expect the exception on a build without the text.
    EXPECT_THROW(AppVersionFacade::_pAppVersion(), VersionFormatError) << "\"0\" is not a version number";

    // Loaded once a run: a text that appears later is not read, a new run reads it.
    WriteAsset("resources/BuildInfo.txt", "PROJECT=evolve\n");
    EXPECT_EQ(BrennicBuildInfo::_pProject(), "TAVREN");
    // Drops the loaded text but leaves the written asset in place, so the next query reads PROJECT
    // from it.
    Engine::Reset();
    EXPECT_EQ(BrennicBuildInfo::_pProject(), "evolve");
}

TEST_F(BuildInfo, ADamagedTextGivesDefaultsForWhatItCannotSay) {
    static const char kDamaged[] =
        "\x00\xff\xfe=garbage\n\n\r\n=orphan value\nWIDTH=wide\nHEIGHT=12.5\n"
        "SPLIT_APK=yes\nBUNDLE_VERSION=1.x\n";
    // The length is passed because the text begins with a zero byte, and a string built from the
    // pointer alone would end there. The subtraction leaves out the literal's own terminator.
    BrennicBuildInfo::Initialize(std::string(kDamaged, sizeof(kDamaged) - 1));
    EXPECT_EQ(BrennicBuildInfo::_pVersion(), "0");
    // Two blank lines stand before this one. They do not claim the empty key, or the first match
    // would have no value and "d" would come back.
    EXPECT_EQ(BrennicBuildInfo::GetVar("", "d"), "orphan value") << "a line that begins with '=' has an empty key";
    // A value that is there but cannot be parsed gives 0; the screen's size stands in only when
    // the key is missing.
    EXPECT_EQ(BrennicBuildInfo::_pWidth(), 0) << "not a whole number";
    EXPECT_EQ(BrennicBuildInfo::_pHeight(), 0);
    EXPECT_FALSE(BrennicBuildInfo::_pSplitApk()) << "not a boolean";
    // The string is passed on unchecked; only the conversion to a Version rejects the "x".
    EXPECT_EQ(AppVersionFacade::_pAppVersionString(), "1.x");
    EXPECT_THROW(AppVersionFacade::_pAppVersion(), VersionFormatError);
}

TEST_F(BuildInfo, DerivedQueriesDefinesSizesAndTheAppVersion) {
    // DEFINES is a list separated by spaces, and the doubled space does no harm. The third entry
    // contains MAX_LEVEL_ but does not begin with it, so its 3 must not be the answer.
    BrennicBuildInfo::Initialize(
        "EXPORT_FORMAT=AAB\nSPLIT_APK=True\nDEFINES=DEBUG  MAX_LEVEL_20 X_MAX_LEVEL_3\n"
        "WIDTH=1080\nHEIGHT=-5\nBUNDLE_VERSION=1.4.2\n");
    EXPECT_TRUE(BrennicBuildInfo::_pWantAab()) << "any letter case";
    // Both wishes are read from EXPORT_FORMAT, so a text that asks for AAB does not ask for
    // bitcode.
    EXPECT_FALSE(BrennicBuildInfo::_pWantBitcode());
    EXPECT_TRUE(BrennicBuildInfo::_pSplitApk());
    // The key is matched as a prefix and the remainder returned: MAX_LEVEL_20 without MAX_LEVEL_
    // leaves 20.
    EXPECT_EQ(BrennicBuildInfo::GetDefine("MAX_LEVEL_", "8"), "20");
    // An empty result therefore means that the define is present; only an absent one, like RELEASE
    // below, gives the default.
    EXPECT_EQ(BrennicBuildInfo::GetDefine("DEBUG", "off"), "") << "the rest of a define that is the key";
    EXPECT_EQ(BrennicBuildInfo::GetDefine("RELEASE", "off"), "off");
    EXPECT_EQ(BrennicBuildInfo::_pWidth(), 1080);
    // Negative numbers pass through unchanged, so a caller that needs a real size has to check the
    // range itself.
    EXPECT_EQ(BrennicBuildInfo::_pHeight(), -5);
    EXPECT_EQ(AppVersionFacade::_pAppVersion(), Version(1, 4, 2));

    // Sizes are kept for the run once read; a new text reads them again.
    BrennicBuildInfo::Initialize("WIDTH=720\nEXPORT_FORMAT=bitcode\n");
    // The 1080 read above was already kept, so Initialize has to discard the kept sizes along with
    // the old text.
    EXPECT_EQ(BrennicBuildInfo::_pWidth(), 720);
    EXPECT_TRUE(BrennicBuildInfo::_pWantBitcode());
}

TEST_F(BuildInfo, TheTextTheProgramCarriesStandsInForAMissingFile) {
    // Set before the first query, since the store would otherwise have loaded without it.
    Resources::SetBuiltInText("BuildInfo", "VERSION=3.1\nPROJECT=carried\n");
    EXPECT_EQ(BrennicBuildInfo::_pProject(), "carried");
    // A shipped file wins over it.
    WriteAsset("resources/BuildInfo.txt", "PROJECT=shipped\n");
    // The carried text is already loaded at this point, so without a reset the shipped file would
    // not be looked at.
    Engine::Reset();
    EXPECT_EQ(BrennicBuildInfo::_pProject(), "shipped");
    // Takes the carried text away again, so that tests which count on a missing resource do not
    // find it.
    Resources::SetBuiltInText("BuildInfo", "");
}

TEST_F(BuildInfo, ScreenSleepTimeoutIsSetWhenTheComponentIsCreated) {
    // Starts from the other setting, so that the value seen after the load can only have come from
    // the component.
    Screen::sleepTimeout(Screen::kSystemSetting);
    // The scene gives the timeout by name, and the field must be filled from it before the
    // component applies it, or the default would be set instead.
    WriteAsset("scenes/Sleep.json", R"({"objects": [
        {"name": "Awake", "components": [{"type": "SetScreenSleepTimeout", "_sleepTimeout": "NEVER_SLEEP"}]}]})");
    // Stops the test if the scene does not load, since the checks after it rely on the component
    // it creates.
    ASSERT_NE(SceneManager::LoadSceneImmediate("Sleep"), nullptr);
    EXPECT_EQ(Screen::sleepTimeout(), Screen::kNeverSleep);
    // The screen is at never-sleep from the scene, so the change back shows that a component left
    // at its default still writes its value.
    SceneObject::Create("Default")->AddComponent<SetScreenSleepTimeout>();
    EXPECT_EQ(Screen::sleepTimeout(), Screen::kSystemSetting) << "the default follows the system";
    // Both answers are no on this platform, so one must not be taken as the opposite of the other.
    EXPECT_FALSE(UwpUtils::_pIsDeviceMobile());
    EXPECT_FALSE(UwpUtils::_pIsDeviceDesktop());
}

}  // namespace
