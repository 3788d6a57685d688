/*
 * Checks HapticManager through desktop bridges that record Java calls instead of making them. A
 * test usually picks an API level, asks for a haptic, then compares the recorded calls and the
 * strength and length that reached the rumble sink. The manager, the bridge, the sink and the
 * preference store are process-wide, so the fixture swaps in its own before a test and puts the
 * sink back after it. The level decides the route: from 26 on a VibrationEffect is built first and
 * handed to the vibrator, below that the plain timings go to it directly. The last test needs no
 * fixture, as it only parses description strings.
 */
#include "game/haptic_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/services/android_bridge.h"
#include "platform/services/preference_store.h"

namespace {

using platform::AndroidBridge;
using platform::DesktopAndroidBridge;
using platform::JavaArgs;
using platform::JavaValue;
using Kind = DesktopAndroidBridge::CallKind;
using Longs = std::vector<std::int64_t>;
using Ints = std::vector<std::int32_t>;

// A desktop bridge whose vibrator call fails the way a phone's can.
class FailingVibratorBridge : public DesktopAndroidBridge {
public:
    JavaValue Call(const std::shared_ptr<platform::JavaObject>& object, const std::string& method,
                   const JavaArgs& args) override {
        // The base call runs first, so the attempt is recorded and the pad rumbles before the
        // exception leaves; the failure test counts these records.
        if (method == "vibrate") {
            DesktopAndroidBridge::Call(object, method, args);
            throw platform::AndroidBridgeError("android.os.DeadObjectException: vibrator service died");
        }
        // Lookups and effect creation still succeed, which puts the failure at the vibrate call
        // alone.
        return DesktopAndroidBridge::Call(object, method, args);
    }
};

// A phone without a vibrator: the activity answers null for the service.
class NoVibratorBridge : public DesktopAndroidBridge {
public:
    JavaValue Call(const std::shared_ptr<platform::JavaObject>& object, const std::string& method,
                   const JavaArgs& args) override {
        if (method == "getSystemService") {
            // Called only for its record; the service it would return is dropped and the empty
            // alternative stands for Java's null.
            DesktopAndroidBridge::Call(object, method, args);
            return std::monostate{};
        }
        return DesktopAndroidBridge::Call(object, method, args);
    }
};

// Gives a test its own preference file, a sink that collects rumbles and a fresh recording bridge.
class HapticManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time from sharing one file.
        _prefs = std::filesystem::temp_directory_path() / ("evolve-haptics-" + std::to_string(::getpid()) + ".sqlite");
        // A file left by an earlier run with the same id could hold a stored switch and upset the
        // on-by-default test.
        std::filesystem::remove(_prefs);
        platform::PreferenceStore::SetInstancePath(_prefs.string());
        _savedSink = AndroidBridge::GetRumbleSink();
        // The sink captures this fixture, so it must not outlive it; TearDown puts the saved one
        // back.
        AndroidBridge::SetRumbleSink([this](float strength, int ms) { _rumbles.push_back({strength, ms}); });
        UseBridge(std::make_unique<DesktopAndroidBridge>());
    }
    void TearDown() override {
        // The manager looks the vibrator up once and reuses it, so it is reset together with the
        // bridge that the lookup came from.
        HapticManager::ResetForTests();
        AndroidBridge::SetInstance(nullptr);
        AndroidBridge::SetRumbleSink(_savedSink);
        platform::PreferenceStore::SetInstancePath("");
        std::filesystem::remove(_prefs);
    }

    // Installs a bridge, which then belongs to AndroidBridge, and returns it under its concrete
    // type. The reference holds only until the next UseBridge or TearDown. The reset makes the
    // manager look up the vibrator anew and lets it log a failure again; the tests set the API
    // level after this call, not before.
    template <class B>
    B& UseBridge(std::unique_ptr<B> bridge) {
        // Taken before the move, which leaves the pointer empty.
        B& ref = *bridge;
        AndroidBridge::SetInstance(std::move(bridge));
        _bridge = &ref;
        HapticManager::ResetForTests();
        return ref;
    }

    // The calls made on the vibrator and on VibrationEffect (the set-up lookups left out).
    std::vector<DesktopAndroidBridge::RecordedCall> VibrationCalls() const {
        // Copies, so that a result stays as it was when later haptics add to the record.
        std::vector<DesktopAndroidBridge::RecordedCall> out;
        for (const auto& c : _bridge->Calls()) {
            if (c.className == "android.os.Vibrator" || c.kind == Kind::CallStatic) out.push_back(c);
        }
        return out;
    }

    // One call of the sink: strength is the amplitude as a fraction of 255, ms the length.
    struct Rumble {
        float strength;
        int ms;
    };

    std::filesystem::path _prefs;
    // Not owned; it follows the bridge that UseBridge installed last.
    DesktopAndroidBridge* _bridge = nullptr;
    AndroidBridge::RumbleSink _savedSink;
    std::vector<Rumble> _rumbles;
};

TEST_F(HapticManagerTest, OnByDefaultAndFindsTheVibratorThroughTheActivity) {
    HapticManager::SetSDKVersion(30);
    EXPECT_TRUE(HapticManager::IsActive());
    HapticManager::DoHaptic(eHapticType::LIGHT_IMPACT);

    const auto& calls = _bridge->Calls();
    // Stops the test here if calls are missing, as the indexes below would read past the end.
    ASSERT_GE(calls.size(), 3u);
    // The lookup being the very first record also shows that IsActive did not touch the bridge.
    EXPECT_EQ(calls[0].kind, Kind::FindClass);
    EXPECT_EQ(calls[0].className, AndroidBridge::kPlayerClassName);
    EXPECT_EQ(calls[1].member, "currentActivity");
    EXPECT_EQ(calls[2].member, "getSystemService");
    EXPECT_EQ(calls[2].args, JavaArgs{std::string("vibrator")});

    const auto vib = VibrationCalls();
    ASSERT_EQ(vib.size(), 2u);
    EXPECT_EQ(vib[0].member, "createOneShot");
    EXPECT_EQ(vib[0].args, (JavaArgs{std::int64_t{20}, std::int32_t{40}}));
    EXPECT_EQ(vib[1].member, "vibrate");
    ASSERT_EQ(_rumbles.size(), 1u);
    // Amplitude 40 of 255 gives a strength of about 0.157.
    EXPECT_FLOAT_EQ(_rumbles[0].strength, 40.0f / 255.0f);
    EXPECT_EQ(_rumbles[0].ms, 20);

    // The lookups happen once, not per vibration.
    HapticManager::DoHaptic(eHapticType::LIGHT_IMPACT);
    int lookups = 0;
    for (const auto& c : _bridge->Calls()) lookups += c.member == "getSystemService" ? 1 : 0;
    EXPECT_EQ(lookups, 1);
}

struct HapticCase {
    eHapticType type;
    int sdk;
    // Expected: the static factory and its arguments ("" for the old direct vibrate call),
    // then the arguments of "vibrate" when it is called with plain values.
    std::string factory;
    // Filled for cases with a factory; the direct cases leave it empty and fill directArgs
    // instead.
    JavaArgs factoryArgs;
    JavaArgs directArgs;
};

// The parameter interface is added by itself because TestWithParam would bring in a second
// testing::Test base beside the fixture's.
class HapticTypeTest : public HapticManagerTest, public ::testing::WithParamInterface<HapticCase> {};

TEST_P(HapticTypeTest, PlaysTheTypesVibration) {
    const HapticCase& c = GetParam();
    HapticManager::SetSDKVersion(c.sdk);
    HapticManager::DoHaptic(c.type);

    const auto vib = VibrationCalls();
    if (c.factory.empty()) {
        ASSERT_EQ(vib.size(), 1u);
        EXPECT_EQ(vib[0].member, "vibrate");
        EXPECT_EQ(vib[0].args, c.directArgs);
    } else {
        ASSERT_EQ(vib.size(), 2u);
        EXPECT_EQ(vib[0].className, "android.os.VibrationEffect");
        EXPECT_EQ(vib[0].member, c.factory);
        EXPECT_EQ(vib[0].args, c.factoryArgs);
        EXPECT_EQ(vib[1].member, "vibrate");
        ASSERT_EQ(vib[1].args.size(), 1u);
        // Only the kind of argument is checked: an object must be passed here, not plain numbers.
        EXPECT_TRUE(std::holds_alternative<std::shared_ptr<platform::JavaObject>>(vib[1].args[0]));
    }
    // A pattern counts as one rumble too, not one for each pulse.
    EXPECT_EQ(_rumbles.size(), 1u);
}

// Milliseconds, alternately off and on, beginning with off. With the amplitudes 0, 40, 0, 255 this
// starts at once, runs 20 ms at 40, pauses 20 ms, then runs 80 ms at 255: 120 ms in all. Each
// amplitude list must be as long as its timings. The -1 passed with a pattern means that it does
// not repeat.
const Longs kSuccess{0, 20, 20, 80};
const Longs kWarning{0, 80, 20, 40};
const Longs kFailure{0, 40, 20, 40, 20, 80, 20, 20};

INSTANTIATE_TEST_SUITE_P(
    Types, HapticTypeTest,
    ::testing::Values(
        HapticCase{eHapticType::SELECTION, 26, "createOneShot", {std::int64_t{20}, std::int32_t{40}}, {}},
        HapticCase{eHapticType::LIGHT_IMPACT, 26, "createOneShot", {std::int64_t{20}, std::int32_t{40}}, {}},
        HapticCase{eHapticType::MEDIUM_IMPACT, 29, "createOneShot", {std::int64_t{40}, std::int32_t{120}}, {}},
        HapticCase{eHapticType::HEAVY_IMPACT, 34, "createOneShot", {std::int64_t{80}, std::int32_t{255}}, {}},
        HapticCase{eHapticType::SUCCESS, 26, "createWaveform", {kSuccess, Ints{0, 40, 0, 255}, std::int32_t{-1}}, {}},
        HapticCase{eHapticType::WARNING, 29, "createWaveform", {kWarning, Ints{0, 255, 0, 120}, std::int32_t{-1}}, {}},
        HapticCase{eHapticType::FAILURE,
                   29,
                   "createWaveform",
                   {kFailure, Ints{0, 120, 0, 120, 0, 255, 0, 40}, std::int32_t{-1}},
                   {}},
        // Up to API level 25 there are no effects: timed and pattern vibrations without amplitudes.
        HapticCase{eHapticType::SUCCESS, 25, "", {}, {kSuccess, std::int32_t{-1}}},
        HapticCase{eHapticType::FAILURE, 21, "", {}, {kFailure, std::int32_t{-1}}},
        HapticCase{eHapticType::MEDIUM_IMPACT, 25, "", {}, {std::int64_t{40}}}),
    [](const ::testing::TestParamInfo<HapticCase>& instance) {
        // The level is part of the name because a type can appear at several levels, and test
        // names within a suite must be unique.
        return platform::EnumName(instance.param.type) + "_Api" + std::to_string(instance.param.sdk);
    });

// The game vibrates on pickups, taps and walls, in frames that must not allocate: once a
// type has played, playing it again (through the desktop stand-in, which records every
// call) allocates nothing, with effects and without.
TEST_F(HapticManagerTest, RepeatedImpactsAllocateNothing) {
    if (!platform::AllocStats::Hooked()) GTEST_SKIP() << "the allocation counter is not linked into this program";
    const eHapticType types[] = {eHapticType::SELECTION, eHapticType::LIGHT_IMPACT, eHapticType::MEDIUM_IMPACT,
                                 eHapticType::HEAVY_IMPACT};
    // One level for each route: effects at 34, direct calls at 25.
    for (int sdk : {34, 25}) {
        HapticManager::ResetForTests();
        HapticManager::SetSDKVersion(sdk);
        // The warm-up round: lookups and whatever is kept per type may allocate here, before
        // counting starts.
        for (eHapticType type : types) HapticManager::DoHaptic(type);
        _rumbles.clear();
        // The test's own sink appends to this vector, so room for all 1200 rumbles is made before
        // the count is read; otherwise its growth would be counted as well.
        _rumbles.reserve(4 * 300);
        // More calls than the record keeps, so that it wraps round.
        const std::uint64_t before = platform::AllocStats::Count();
        for (int i = 0; i < 300; ++i)
            for (eHapticType type : types) HapticManager::DoHaptic(type);
        EXPECT_EQ(platform::AllocStats::Count() - before, 0u) << "API level " << sdk;
        ASSERT_EQ(_rumbles.size(), 4u * 300) << "API level " << sdk;
        // The last type in the list is the heavy impact, which lasts 80 ms.
        EXPECT_EQ(_rumbles.back().ms, 80) << "API level " << sdk;
        // The record stays at its limit however many calls are made, and its newest entry is still
        // the last one.
        EXPECT_EQ(_bridge->Calls().size(), DesktopAndroidBridge::kMaxRecordedCalls);
        EXPECT_EQ(_bridge->Calls().back().member, "vibrate");
    }
}

TEST_F(HapticManagerTest, SwitchedOffInTheStoreSilencesEverything) {
    HapticManager::SetSDKVersion(30);
    platform::PreferenceStore::Instance().SetInt(HapticManager::VIBRATE_KEY, 0);
    EXPECT_FALSE(HapticManager::IsActive());

    platform::LogCapture log;
    // Walks the enum by number, so a type numbered after HEAVY_IMPACT would not be covered.
    for (int t = 0; t <= static_cast<int>(eHapticType::HEAVY_IMPACT); ++t) {
        HapticManager::DoHaptic(static_cast<eHapticType>(t));
    }
    HapticManager::DoVibrate();
    // Not even the set-up lookups are made: the switch is checked before the bridge is used.
    EXPECT_TRUE(_bridge->Calls().empty());
    EXPECT_TRUE(_rumbles.empty());
    EXPECT_TRUE(log.Contains("[HapticManager] Vibrate DISABLED"));
    EXPECT_FALSE(log.Contains("Standard Vibrate"));

    // Any other stored number is off as well: only 1 is on.
    platform::PreferenceStore::Instance().SetInt(HapticManager::VIBRATE_KEY, 2);
    EXPECT_FALSE(HapticManager::IsActive());
}

TEST_F(HapticManagerTest, SwitchIsStoredDirectlyAndToggles) {
    HapticManager::SetIsActive(false);
    // The key is spelled out to pin the stored name, since changing it would lose players' saved
    // choice. The default of -7 is neither on nor off, so a value that was never written fails the
    // check.
    EXPECT_EQ(platform::PreferenceStore::Instance().GetInt("vibrate", -7), 0);
    HapticManager::ToggleVibrate();
    EXPECT_EQ(platform::PreferenceStore::Instance().GetInt("vibrate", -7), 1);
    // From 1 this goes to 0, and the next toggle returns to 1.
    HapticManager::ToggleVibrate();
    HapticManager::ToggleVibrate();
    EXPECT_EQ(platform::PreferenceStore::Instance().GetInt("vibrate", -7), 1);
    EXPECT_TRUE(HapticManager::IsActive());

    platform::LogCapture log;
    HapticManager::DoVibrate();
    EXPECT_TRUE(log.Contains("[HapticManager] Standard Vibrate"));
    // The plain vibration is a single bridge call, without the vibrator lookup that a haptic
    // needs.
    ASSERT_EQ(_bridge->Calls().size(), 1u);
    EXPECT_EQ(_bridge->Calls()[0].kind, Kind::Vibrate);
}

TEST_F(HapticManagerTest, BridgeFailuresAreSwallowedAndLoggedOnce) {
    {
        auto& bridge = UseBridge(std::make_unique<FailingVibratorBridge>());
        HapticManager::SetSDKVersion(30);
        platform::LogCapture log;
        EXPECT_NO_THROW(HapticManager::DoHaptic(eHapticType::MEDIUM_IMPACT));
        // The types differ so that both one-shot and waveform effects reach the failing call.
        EXPECT_NO_THROW(HapticManager::DoHaptic(eHapticType::FAILURE));
        EXPECT_NO_THROW(HapticManager::DoHaptic(eHapticType::SUCCESS));
        // Three failures, one warning: later ones are swallowed silently.
        EXPECT_EQ(log.Count(platform::LogType::Warning), 1);
        EXPECT_TRUE(log.Contains("[HapticManager] "));
        EXPECT_TRUE(log.Contains("DeadObjectException"));
        int vibrates = 0;
        for (const auto& c : bridge.Calls()) vibrates += c.member == "vibrate" ? 1 : 0;
        EXPECT_EQ(vibrates, 3);  // each haptic still tries
    }
    {
        // The first phone's vibrator did run before it failed: only this phone's rumbles count.
        _rumbles.clear();
        auto& bridge = UseBridge(std::make_unique<NoVibratorBridge>());
        // Below 26, so no effect is built and the null service is what the haptic runs into.
        HapticManager::SetSDKVersion(24);
        platform::LogCapture log;
        EXPECT_NO_THROW(HapticManager::DoHaptic(eHapticType::LIGHT_IMPACT));
        EXPECT_NO_THROW(HapticManager::DoHaptic(eHapticType::WARNING));
        // A new warning is expected although the first block already logged one, because UseBridge
        // reset the manager.
        EXPECT_EQ(log.Count(platform::LogType::Warning), 1);
        EXPECT_TRUE(_rumbles.empty());
        // The attempt did reach the bridge, so the silence is not due to the switch being off.
        EXPECT_FALSE(bridge.Calls().empty());
    }
}

TEST_F(HapticManagerTest, OnTheDesktopTheStandInsLevelRumblesThePad) {
    // The host's description names no API level: the desktop stand-in's level is used, so
    // a haptic reaches the pad with its amplitude instead of failing on the parse.
    if (HapticManager::ParseSDKVersion(AndroidBridge::OperatingSystemDescription())) {
        GTEST_SKIP() << "this host's description carries an API level";
    }
    platform::LogCapture log;
    HapticManager::DoHaptic(eHapticType::HEAVY_IMPACT);
    // No level was set in this test, so this is the fallback chosen by the manager itself.
    EXPECT_EQ(HapticManager::AndroidSDKVersion(), HapticManager::DESKTOP_SDK_VERSION);
    EXPECT_EQ(log.Count(platform::LogType::Warning), 0);
    const auto vib = VibrationCalls();
    ASSERT_EQ(vib.size(), 2u);
    EXPECT_EQ(vib[0].member, "createOneShot");
    EXPECT_EQ(vib[0].args, (JavaArgs{std::int64_t{80}, std::int32_t{255}}));
    ASSERT_EQ(_rumbles.size(), 1u);
    // Full amplitude, 255 of 255.
    EXPECT_FLOAT_EQ(_rumbles[0].strength, 1.0f);
    EXPECT_EQ(_rumbles[0].ms, 80);
}

// The cases pin the parsing rule: "29 " and " 9 " count, as spaces around the digits are accepted,
// and so does "25" at the end of the text with only two characters left. "101xyz" gives 101
// because reading stops after three characters. The Linux text yields "13-", which is refused
// rather than read as 13, so a kernel version is not taken for an API level.
TEST(HapticManagerSdkVersion, ReadsTheThreeCharactersAfterTheFirstDash) {
    struct Case {
        const char* description;
        int expected;  // -1: none
    } cases[] = {
        {"Android OS 10 / API-29 (QKQ1.190910.002/V11.0.3.0)", 29},
        {"Android OS 14 / API-34 (UP1A.231005.007)", 34},
        {"Android OS 7.1 / API-25", 25},
        {"API- 9 (x)", 9},
        {"Android OS 15 / API-101xyz", 101},
        {"Linux 6.1.0-13-amd64 #1 SMP x86_64", -1},
        {"Darwin 23.1.0", -1},
        {"trailing-", -1},
    };
    for (const Case& c : cases) {
        const auto level = HapticManager::ParseSDKVersion(c.description);
        if (c.expected < 0) {
            EXPECT_FALSE(level.has_value()) << c.description;
        } else {
            // Must hold before the value is read; a missing level ends the test here, leaving the
            // later rows unchecked.
            ASSERT_TRUE(level.has_value()) << c.description;
            EXPECT_EQ(*level, c.expected) << c.description;
        }
    }
}

}  // namespace
