/*
 * Exercises the desktop implementation of the Android bridge, which answers Java-style calls by
 * class and member name, keeps a record of them and turns vibrations into rumbles. Most tests walk
 * from the player class to the vibrator object, make calls on it, then compare the bridge's record
 * and the rumbles that reached an installed sink. The rest cover how failures are raised, reuse of
 * vibration effects, the limit on the record and swapping the shared instance. The sink and the
 * instance are static state, so the tests that set them also put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/services/android_bridge.h"

using platform::AndroidBridge;
using platform::AndroidBridgeError;
using platform::DesktopAndroidBridge;
using platform::JavaArgs;
using platform::JavaObject;
using platform::JavaValue;

namespace {

using CallKind = DesktopAndroidBridge::CallKind;

// Installs a rumble sink that records what reaches it, and removes it at the end.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda holds this fixture's address, so the sink must be gone before the fixture is
        // destroyed; TearDown sees to that.
        AndroidBridge::SetRumbleSink([this](float strength, int ms) { rumbles.emplace_back(strength, ms); });
    }
    void TearDown() override { AndroidBridge::SetRumbleSink(nullptr); }

    // The way the game reaches the vibrator: player class → activity → system service.
    std::shared_ptr<JavaObject> GetVibrator() {
        auto player = bridge.FindClass(AndroidBridge::kPlayerClassName);
        auto activity = std::get<std::shared_ptr<JavaObject>>(bridge.GetStatic(player, "currentActivity"));
        // std::get throws if the service comes back as null, which the bridge reports as
        // std::monostate, so this helper suits only services that exist.
        return std::get<std::shared_ptr<JavaObject>>(
            bridge.Call(activity, "getSystemService", {std::string("vibrator")}));
    }

    DesktopAndroidBridge bridge;
    std::vector<std::pair<float, int>> rumbles;
};

}  // namespace

TEST_F(BridgeTest, OneShotAndWaveformVibrationsAreRecordedAndRumble) {
    auto vibrator = GetVibrator();
    ASSERT_NE(vibrator, nullptr);
    EXPECT_EQ(vibrator->ClassName(), "android.os.Vibrator");
    auto effects = bridge.FindClass("android.os.VibrationEffect");
    // Drops the lookups made so far, so that the indices into Calls() below start at the first
    // vibration.
    bridge.ClearCalls();

    // The widths matter: the duration is a 64-bit Java long and the amplitude a 32-bit int, and
    // the bridge rejects an int in the duration's place.
    const JavaArgs oneShotArgs = {std::int64_t{40}, std::int32_t{255}};
    auto oneShot = bridge.CallStatic(effects, "createOneShot", oneShotArgs);
    bridge.Call(vibrator, "vibrate", {oneShot});
    // Timings alternate off and on, starting with off. The strongest amplitude gives 102 / 255 =
    // 0.4, and the length is 0 + 30 + 20 + 50 = 100 ms, pauses included. The final -1 means no
    // repeat.
    const JavaArgs waveformArgs = {std::vector<std::int64_t>{0, 30, 20, 50}, std::vector<std::int32_t>{0, 51, 0, 102},
                                   std::int32_t{-1}};
    bridge.Call(vibrator, "vibrate", {bridge.CallStatic(effects, "createWaveform", waveformArgs)});
    // Without amplitudes the on phases run at full strength. Repeat index 0 loops the pattern from
    // its start, so it has no length of its own and lasts until the cancel below.
    bridge.Call(vibrator, "vibrate",
                {bridge.CallStatic(effects, "createWaveform", {std::vector<std::int64_t>{10, 100}, std::int32_t{0}})});
    bridge.Call(vibrator, "cancel", {});
    bridge.Call(vibrator, "vibrate", {std::int64_t{15}});
    // The older form, with a bare pattern and no effect object: 5 ms off plus 25 ms on is reported
    // as 30 ms.
    bridge.Call(vibrator, "vibrate", {std::vector<std::int64_t>{5, 25}, std::int32_t{-1}});
    bridge.Vibrate();

    const auto& calls = bridge.Calls();
    // Each of the three effect vibrations records two calls, creation and vibrate, filling indices
    // 0 to 5. The cancel is 6, the two direct vibrate calls are 7 and 8, and the plain Vibrate is
    // 9.
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[0].kind, CallKind::CallStatic);
    EXPECT_EQ(calls[0].className, "android.os.VibrationEffect");
    EXPECT_EQ(calls[0].member, "createOneShot");
    EXPECT_EQ(calls[0].args, oneShotArgs);
    EXPECT_EQ(calls[1].kind, CallKind::Call);
    EXPECT_EQ(calls[1].className, "android.os.Vibrator");
    EXPECT_EQ(calls[1].member, "vibrate");
    EXPECT_EQ(calls[1].args, JavaArgs{oneShot});
    EXPECT_EQ(calls[2].member, "createWaveform");
    EXPECT_EQ(calls[2].args, waveformArgs);
    EXPECT_EQ(calls[6].member, "cancel");
    EXPECT_EQ(calls[9].kind, CallKind::Vibrate);

    const std::vector<std::pair<float, int>> expected = {
        {1.0f, 40},                                    // one shot at full amplitude
        {0.4f, 100},                                   // waveform: strongest amplitude, whole length
        {1.0f, AndroidBridge::kRumbleUntilCancelled},  // repeating on/off pattern
        {0.0f, 0},                                     // cancel
        {1.0f, 15},
        {1.0f, 30},
        {1.0f, DesktopAndroidBridge::kStandardVibrationMs},
    };
    // Creating an effect makes no rumble, so ten calls give seven rumbles. A mismatch has to stop
    // the test here because the loop indexes both lists.
    ASSERT_EQ(rumbles.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(rumbles[i].first, expected[i].first) << i;
        EXPECT_EQ(rumbles[i].second, expected[i].second) << i;
    }
}

TEST_F(BridgeTest, UnknownNamesAndWrongArgumentsRaiseAndAreRecorded) {
    auto vibrator = GetVibrator();
    auto effects = bridge.FindClass("android.os.VibrationEffect");
    bridge.ClearCalls();

    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"unknown class", [&] { bridge.FindClass("android.os.NoSuchThing"); }, "ClassNotFoundException"},
        {"unknown method", [&] { bridge.Call(vibrator, "explode", {}); }, "no method explode() in android.os.Vibrator"},
        {"int where long is wanted",
         [&] {
             bridge.CallStatic(effects, "createOneShot", {std::int32_t{40}, std::int32_t{255}});
         },
         "createOneShot(int, int)"},
        {"amplitude out of range",
         [&] {
             // One above 255, the full amplitude that the one-shot test uses successfully.
             bridge.CallStatic(effects, "createOneShot", {std::int64_t{40}, std::int32_t{256}});
         },
         "IllegalArgumentException"},
        {"waveform lengths differ",
         [&] {
             bridge.CallStatic(effects, "createWaveform",
                               {std::vector<std::int64_t>{1, 2}, std::vector<std::int32_t>{9}, std::int32_t{-1}});
         },
         "equal length"},
        {"repeat out of range",
         [&] {
             // With two timings the valid repeat indices are 0 and 1, so 2 is the first one past
             // the end.
             bridge.CallStatic(effects, "createWaveform", {std::vector<std::int64_t>{1, 2}, std::int32_t{2}});
         },
         "repeat index"},
        {"unknown static field", [&] { bridge.GetStatic(effects, "MAGIC"); }, "NoSuchFieldError"},
        {"static call on an instance", [&] { bridge.CallStatic(vibrator, "createOneShot", {}); }, "not a class"},
        {"call on null", [&] { bridge.Call(nullptr, "vibrate", {std::int64_t{1}}); }, "NullPointerException"},
        {"vibrate with a class", [&] { bridge.Call(vibrator, "vibrate", {effects}); }, "IllegalArgumentException"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const AndroidBridgeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
    // A failing call is recorded too, exactly once, so the record lines up with the case list and
    // index 1 is the unknown method.
    EXPECT_EQ(bridge.Calls().size(), cases.size());
    EXPECT_EQ(bridge.Calls()[1].member, "explode");
    EXPECT_TRUE(rumbles.empty());

    // A service Android does not have is null, not an error.
    auto player = bridge.FindClass(AndroidBridge::kPlayerClassName);
    auto activity = std::get<std::shared_ptr<JavaObject>>(bridge.GetStatic(player, "currentActivity"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(bridge.Call(activity, "getSystemService", {std::string("x")})));
}

// The stand-in hands out the effect it made before for the same vibration; a session that
// asks for many different ones still gets each one right.
TEST_F(BridgeTest, EffectsAskedForAgainAreReusedAndEveryOneRumblesItsOwn) {
    auto vibrator = GetVibrator();
    auto effects = bridge.FindClass("android.os.VibrationEffect");
    const auto oneShot = [&](std::int64_t ms) {
        return bridge.CallStatic(effects, "createOneShot", {ms, std::int32_t{255}});
    };
    // The values hold shared pointers, so equality here means the very same effect object, not
    // merely one with equal settings.
    EXPECT_EQ(oneShot(20), oneShot(20));
    EXPECT_NE(oneShot(20), oneShot(21));
    const JavaArgs pattern = {std::vector<std::int64_t>{0, 30, 20, 50}, std::vector<std::int32_t>{0, 51, 0, 102},
                              std::int32_t{-1}};
    EXPECT_EQ(bridge.CallStatic(effects, "createWaveform", pattern),
              bridge.CallStatic(effects, "createWaveform", pattern));

    // Far more different lengths than the stand-in keeps, twice round.
    rumbles.clear();
    // The second round asks again for lengths whose effects may have been dropped in the meantime;
    // each must still rumble for its own duration.
    for (int round = 0; round < 2; ++round)
        for (std::int64_t ms = 1; ms <= 40; ++ms) bridge.Call(vibrator, "vibrate", {oneShot(ms)});
    ASSERT_EQ(rumbles.size(), 80u);
    for (std::size_t i = 0; i < rumbles.size(); ++i) {
        EXPECT_FLOAT_EQ(rumbles[i].first, 1.0f) << i;
        // Rumble 0 lasts 1 ms and rumble 39 lasts 40 ms; at 40 the second round starts over with 1
        // ms.
        EXPECT_EQ(rumbles[i].second, static_cast<int>(i % 40) + 1) << i;
    }
}

// A session makes calls for as long as it plays: the record keeps only the recent ones.
TEST(AndroidBridge, TheRecordOfCallsStaysBoundedAndKeepsTheLatest) {
    DesktopAndroidBridge bridge;
    auto effects = bridge.FindClass("android.os.VibrationEffect");
    auto player = bridge.FindClass(AndroidBridge::kPlayerClassName);
    const std::size_t limit = DesktopAndroidBridge::kMaxRecordedCalls;
    // Each pass records two calls, so the loop makes 80 times as many as the record may hold, and
    // the bound is checked after every pass.
    for (std::size_t i = 0; i < limit * 40; ++i) {
        bridge.Vibrate();
        bridge.GetStatic(player, "currentActivity");
        EXPECT_LE(bridge.Calls().size(), limit);
    }
    bridge.CallStatic(effects, "createOneShot", {std::int64_t{30}, std::int32_t{255}});
    // The record is full, not just below its limit. The newest call sits last, preceded by the
    // GetStatic and the Vibrate of the final pass.
    ASSERT_EQ(bridge.Calls().size(), limit);
    EXPECT_EQ(bridge.Calls().back().member, "createOneShot");
    EXPECT_EQ(bridge.Calls()[limit - 2].member, "currentActivity");
    EXPECT_EQ(bridge.Calls()[limit - 3].kind, DesktopAndroidBridge::CallKind::Vibrate);
    bridge.ClearCalls();
    EXPECT_TRUE(bridge.Calls().empty());
}

TEST(AndroidBridge, InstanceCanBeReplacedAndRestored) {
    auto replacement = std::make_unique<DesktopAndroidBridge>();
    // Taken before the move, since ownership then passes to AndroidBridge. It is not used again
    // once SetInstance(nullptr) has replaced that object.
    DesktopAndroidBridge* raw = replacement.get();
    AndroidBridge::SetInstance(std::move(replacement));
    EXPECT_EQ(&AndroidBridge::Instance(), raw);
    AndroidBridge::Instance().Vibrate();  // no sink installed: nothing happens, but it is recorded
    EXPECT_EQ(raw->Calls().size(), 1u);
    AndroidBridge::SetInstance(nullptr);
    auto* restored = dynamic_cast<DesktopAndroidBridge*>(&AndroidBridge::Instance());
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->Calls().empty());  // a new stand-in, not the replacement

    const std::string os = AndroidBridge::OperatingSystemDescription();
    // Finding the prefix at position 0 is a starts-with check, and it ties this test to a Linux
    // host.
    EXPECT_EQ(os.rfind("Linux ", 0), 0u) << os;
}
