// Quality levels from the project file, application facts, screen and device facts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/quality_settings.h"
#include "platform/app/screen.h"
#include "platform/app/system_info.h"
#include "platform/core/log.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Closing the window first makes the screen and device tests start from the state without a
// window, whatever ran before them.
class AppInfoTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Window::Close();
        EngineTest::SetUp();
    }
};

TEST_F(AppInfoTest, QualityLevelsComeFromTheProjectFile) {
    // LoadProjectFile is not called here, so the file must be in place before QualitySettings is
    // first asked for anything.
    WriteAsset("project.json",
               R"({"mainScene": "Main", "quality": {"names": ["Fastest", "Fast", "Good", "Ultra"], "default": 1,
                   "vSyncCount": 0}})");
    EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Fastest", "Fast", "Good", "Ultra"}));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(QualitySettings::vSyncCount(), 0);
    EXPECT_EQ(QualitySettings::IndexOf("Good"), 2);
    // Names match by exact case, and an unknown one gives -1.
    EXPECT_EQ(QualitySettings::IndexOf("good"), -1);

    std::vector<std::pair<int, bool>> changes;
    // Listeners get the new level and the flag given to SetQualityLevel. The flag is true when
    // left out, as the {0, true} entry below shows.
    auto token =
        QualitySettings::changed().Add([&](int level, bool expensive) { changes.emplace_back(level, expensive); });
    QualitySettings::SetQualityLevel(3, false);
    QualitySettings::SetQualityLevel(3, true);  // already there
    QualitySettings::SetQualityLevel(0);
    {
        // With four names the valid levels are 0 to 3. Values on either side log an error, notify
        // nobody and leave the level at 0.
        LogCapture log;
        QualitySettings::SetQualityLevel(4);
        QualitySettings::SetQualityLevel(-1);
        EXPECT_EQ(log.Count(LogType::Error), 2);
    }
    // The listener holds a reference to the local vector, so it must be removed before the test
    // returns.
    QualitySettings::changed().Remove(token);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{3, false}, {0, true}}));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
}

TEST_F(AppInfoTest, MissingOrDamagedQualityUsesTheBuiltInLevels) {
    // A missing file or a missing quality section is normal and stays silent. A section that is
    // present but wrong logs one error.
    struct Case {
        const char* project;  // null: no project file
        bool error;
    };
    // One bad value rejects the whole section: default 2 is out of range for two names, so "A" and
    // "B" are dropped as well and the built-in names return.
    const Case cases[] = {
        {nullptr, false},
        {R"({"mainScene": "Main"})", false},
        {R"({"mainScene": "Main", "quality": {"names": []}})", true},
        {R"({"mainScene": "Main", "quality": {"names": ["A", 3]}})", true},
        {R"({"mainScene": "Main", "quality": {"names": ["A", "B"], "default": 2}})", true},
        {R"({"mainScene": "Main", "quality": "High"})", true},
        {R"({"mainScene": "Main", "quality": {"names": ["A"])", true},  // cut off
    };
    for (const Case& c : cases) {
        // Removing the previous case's file makes the null case a truly absent file.
        std::filesystem::remove(_dir / "project.json");
        if (c.project) WriteAsset("project.json", c.project);
        LogCapture log;
        // Loading explicitly replaces the levels left by the previous case.
        QualitySettings::LoadProjectFile(Assets::FullPath("project.json"));
        EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High"})) << c.project;
        // The built-in default is index 2, "High", the last of the three.
        EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
        EXPECT_EQ(log.Count(LogType::Error), c.error ? 1 : 0) << (c.project ? c.project : "no file");
        if (c.error) {
            EXPECT_TRUE(log.Contains("project.json"));
        }
    }
}

TEST_F(AppInfoTest, VersionFromTheBuildInfoText) {
    EXPECT_EQ(Application::version(), Application::kDefaultVersion) << "no BuildInfo";
    Engine::Reset();  // drops the cached (absent) resource
    // The text mixes Windows line ends, unrelated keys, a line without an equals sign and a value
    // with a second one. The version ends at that second sign, so "1.4.2=beta" gives 1.4.2.
    WriteAsset("resources/BuildInfo.txt", "date=2026-12-01\r\nproject=evolve\r\nVersion=1.4.2=beta\r\nflag\r\n");
    EXPECT_EQ(Application::version(), "1.4.2");
    EXPECT_TRUE(Application::isPlaying());
    EXPECT_FALSE(Application::isEditor());
    EXPECT_FALSE(Application::platform().empty());
}

TEST_F(AppInfoTest, TargetFrameRate) {
    // -1 means no target, and the interval is then 0 rather than a negative time.
    EXPECT_EQ(Application::targetFrameRate(), -1);
    EXPECT_EQ(Application::targetFrameInterval(), 0.0);
    Application::targetFrameRate(300);
    EXPECT_EQ(Application::targetFrameRate(), 300);
    EXPECT_DOUBLE_EQ(Application::targetFrameInterval(), 1.0 / 300);
    // Zero is stored as -1, which keeps the interval from dividing by zero.
    Application::targetFrameRate(0);
    EXPECT_EQ(Application::targetFrameRate(), -1);
}

TEST_F(AppInfoTest, VirtualScreenWithoutAWindow) {
    Screen::SetVirtualSize(540, 960);
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_EQ(Screen::height(), 960);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 540, 960));
    Screen::SetVirtualSafeArea(Rect(0, 40, 540, 880));
    EXPECT_EQ(Screen::safeArea(), Rect(0, 40, 540, 880));
    // An empty rectangle withdraws the explicit safe area, so the insets below apply to the full
    // screen.
    Screen::SetVirtualSafeArea(Rect());
    // Insets (a notch tried on the desktop) cut the top and bottom; too large leaves nothing.
    Screen::SetSafeAreaInsets(60, 30);
    // The second inset becomes the rectangle's y, and the height loses both: 960 - 60 - 30 = 870.
    EXPECT_EQ(Screen::safeArea(), Rect(0, 30, 540, 870));
    Screen::SetSafeAreaInsets(900, 200);
    // The insets add up to 1100, more than the 960 available, so the height stops at 0 instead of
    // going to -140.
    EXPECT_EQ(Screen::safeArea().height, 0.0f);
    {
        LogCapture log;
        Screen::SetSafeAreaInsets(-1, 0);
        EXPECT_EQ(log.Count(LogType::Error), 1);
    }
    Screen::SetSafeAreaInsets(0, 0);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 540, 960));
    {
        LogCapture log;
        // A size with a zero side is refused as a whole, so the width is still 540 afterwards.
        Screen::SetVirtualSize(0, 100);
        EXPECT_EQ(log.Count(LogType::Error), 1);
    }
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_GT(Screen::dpi(), 0.0f);
    Screen::sleepTimeout(Screen::kNeverSleep);
    EXPECT_EQ(Screen::sleepTimeout(), -1);
    Screen::sleepTimeout(Screen::kSystemSetting);
    EXPECT_EQ(Screen::sleepTimeout(), -2);
}

TEST_F(AppInfoTest, DeviceFactsWithAndWithoutAGlContext) {
    EXPECT_GE(SystemInfo::processorCount(), 1);
    EXPECT_GT(SystemInfo::systemMemorySize(), 64);
    EXPECT_NE(SystemInfo::operatingSystem().find("Linux"), std::string::npos);
    EXPECT_FALSE(SystemInfo::deviceName().empty());
    EXPECT_FALSE(SystemInfo::deviceModel().empty());
    EXPECT_FALSE(SystemInfo::processorType().empty());
    EXPECT_EQ(SystemInfo::deviceType(), "Desktop");
    EXPECT_FALSE(SystemInfo::supportsVibration());
    // Without a GL context the graphics facts have fixed answers, "none" and 0, so callers can ask
    // before a window exists.
    EXPECT_EQ(SystemInfo::graphicsDeviceName(), "none");
    EXPECT_EQ(SystemInfo::maxTextureSize(), 0);
    EXPECT_EQ(SystemInfo::graphicsMemorySize(), 0);

    WindowSettings s;
    s.width = s.height = 64;
    s.headless = true;
    s.vsync = false;
    // The skip comes after the checks that need no GL, so those still run on a machine that cannot
    // open a window.
    if (!Window::Open(s)) GTEST_SKIP() << "no offscreen GL ES window on this machine";
    EXPECT_NE(SystemInfo::graphicsDeviceName(), "none");
    EXPECT_NE(SystemInfo::graphicsDeviceVersion().find("OpenGL ES"), std::string::npos);
    EXPECT_GE(SystemInfo::maxTextureSize(), 2048);
    EXPECT_GE(SystemInfo::supportedRenderTargetCount(), 4);
    // OpenGL ES has no standard query for the amount of memory, so 0 is accepted here.
    EXPECT_GE(SystemInfo::graphicsMemorySize(), 0);
    // An open window's size takes the place of the virtual one.
    EXPECT_EQ(Screen::width(), 64);
    Window::Close();
}

}  // namespace
