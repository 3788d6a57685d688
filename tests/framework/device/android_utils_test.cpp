// The Android calls through the recording bridge of the desktop: permissions, notification
// state, the hashed device identifier and its fall-backs, and failures of the bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/device/android_utils.h"
#include "platform/core/log.h"
#include "platform/services/android_bridge.h"
#include "platform/services/md5.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Runs AndroidUtils against a desktop bridge that records each Java call, so a test can check both
// the answer and the call that produced it. The fixture installs the bridge through
// AndroidBridge's static instance and keeps a raw pointer to read the record and set what the
// device reports. It also points the Wi-Fi address at a path that does not exist, which makes the
// identifier's last fall-back the same on every machine. Both settings are static, so TearDown
// puts them back before the base fixture closes. The parameterised cases walk the identifier's
// sources, and the last test swaps in a bridge whose class lookup throws.
class AndroidUtilsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto bridge = std::make_unique<DesktopAndroidBridge>();
        // Taken before the move, which leaves the unique_ptr empty. AndroidBridge owns the object
        // from then on, so this pointer must not be used once another instance is set.
        _bridge = bridge.get();
        AndroidBridge::SetInstance(std::move(bridge));
        // No Wi-Fi address unless a test writes one.
        AndroidUtils::SetWifiAddressFile((_dir / "no-such-address").string());
    }
    void TearDown() override {
        AndroidBridge::SetInstance(nullptr);
        AndroidUtils::SetWifiAddressFile(AndroidUtils::WIFI_ADDRESS_FILE);
        EngineTest::TearDown();
    }
    // Matches on the member name alone, over the whole record of the test, so a call on another
    // class or from an earlier step counts too.
    bool Called(const std::string& member) const {
        for (const auto& c : _bridge->Calls())
            if (c.member == member) return true;
        return false;
    }
    DesktopAndroidBridge* _bridge = nullptr;
};

TEST_F(AndroidUtilsTest, PermissionsAreCheckedAndRequestedOnTheActivity) {
    const std::string camera = "android.permission.CAMERA";
    EXPECT_FALSE(AndroidUtils::IsPermissionGranted(camera));
    const auto& check = _bridge->Calls().back();
    EXPECT_EQ(check.className, "androidx.core.content.ContextCompat");
    EXPECT_EQ(check.member, "checkSelfPermission");
    // An assertion that stops the test, because the next lines index the arguments and would read
    // past the end of a shorter list.
    ASSERT_EQ(check.args.size(), 2u);
    EXPECT_EQ(JavaTypeName(check.args[0]), "android.app.Activity");
    EXPECT_EQ(std::get<std::string>(check.args[1]), camera);

    // Capturing starts after the first check, so the error count at the end covers the request and
    // the two checks that follow it.
    LogCapture log;
    AndroidUtils::RequestPermissions({camera, "android.permission.RECORD_AUDIO"}, 7);
    // The message gives the number of permissions but names only the first of them.
    EXPECT_TRUE(log.Contains(LogType::Log,
                             "[AndroidUtils] Calling requestPermissions with 2 perms "
                             "(android.permission.CAMERA, ...), and request ID 7"));
    const auto& request = _bridge->Calls().back();
    EXPECT_EQ(request.className, "android.app.Activity");
    EXPECT_EQ(request.member, "requestPermissions");
    // The request ID is the second argument and has to be a 32-bit integer: std::get throws if the
    // variant holds another type.
    EXPECT_EQ(std::get<std::int32_t>(request.args[1]), 7);
    EXPECT_TRUE(AndroidUtils::IsPermissionGranted(camera)) << "the desktop grants what it is asked";
    // This permission was not in the request, so granting is per name and not a switch for the
    // whole app.
    EXPECT_FALSE(AndroidUtils::IsPermissionGranted("android.permission.READ_PHONE_STATE"));
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AndroidUtilsTest, NotificationStateComesFromTheCompatManager) {
    EXPECT_TRUE(AndroidUtils::AreNotificationsEnabled());
    EXPECT_TRUE(Called("from"));
    // The manager is obtained through "from" first; the question itself has to be the last call
    // recorded.
    EXPECT_EQ(_bridge->Calls().back().member, "areNotificationsEnabled");
    // The second answer follows the changed setting, so the state is asked for each time and not
    // kept from the first call.
    _bridge->SetNotificationsEnabled(false);
    EXPECT_FALSE(AndroidUtils::AreNotificationsEnabled());
}

TEST_F(AndroidUtilsTest, Md5IsLowerCaseHexOfTheTextsBytes) {
    // Empty text gives an empty string, not the digest that MD5 defines for zero bytes.
    EXPECT_EQ(AndroidUtils::GetMd5Hash(""), "");
    EXPECT_EQ(AndroidUtils::GetMd5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(AndroidUtils::GetMd5Hash("\xc3\xa9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f") << "é as UTF-8";
}

// Where the identifier comes from, by what the telephony service gives and the behaviour asked for.
struct IdentifierCase {
    // Becomes the suffix of the test's name, so it must be unique in the list and hold only
    // letters, digits or underscores.
    const char* name;
    std::optional<std::string> telephony;  // nullopt: no service (the call fails)
    // Swaps the two fall-backs. When false, a failed service leads to the Android ID and an empty
    // ID to the Wi-Fi address; when true, it is the other way round.
    bool oldBehaviour;
    bool wifiFile;
    const char* expectedSource;  // the text hashed
};

class DeviceIdentifier : public AndroidUtilsTest, public ::testing::WithParamInterface<IdentifierCase> {};

TEST_P(DeviceIdentifier, HashesTheFirstIdentifierThatIsThere) {
    const IdentifierCase& c = GetParam();
    _bridge->SetTelephonyDeviceId(c.telephony);
    // Set in every case, so a result from the Wi-Fi address or the zeros shows that the Android ID
    // was passed over, not that it was missing.
    _bridge->SetAndroidId(std::string("a1b2c3d4e5f60718"));
    if (c.wifiFile) {
        const auto path = _dir / "address";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read. The colons and the line end are dropped before hashing: 02:00:5e:10:00:01
        // becomes 02005e100001.
        std::ofstream(path) << "02:00:5e:10:00:01\n";
        AndroidUtils::SetWifiAddressFile(path.string());
    }
    EXPECT_EQ(AndroidUtils::GetDeviceUniqueIdentifier_ReadPhoneState(c.oldBehaviour), Md5Hex(c.expectedSource));
}

// An empty string and nullopt are different inputs here: the first is a service that answered with
// nothing, the second a call that failed. In the last case the empty ID leads to the Wi-Fi
// address, no address exists, and the text of zeros is hashed like any other source.
INSTANTIATE_TEST_SUITE_P(
    Sources, DeviceIdentifier,
    ::testing::Values(
        IdentifierCase{"DeviceId", std::string("356938035643809"), false, false, "356938035643809"},
        IdentifierCase{"DeviceIdOldBehaviour", std::string("356938035643809"), true, false, "356938035643809"},
        IdentifierCase{"NoTelephonyUsesAndroidId", std::nullopt, false, false, "a1b2c3d4e5f60718"},
        IdentifierCase{"NoTelephonyOldBehaviourUsesWifi", std::nullopt, true, true, "02005e100001"},
        IdentifierCase{"EmptyIdOldBehaviourUsesAndroidId", std::string(""), true, false, "a1b2c3d4e5f60718"},
        IdentifierCase{"EmptyIdUsesWifi", std::string(""), false, true, "02005e100001"},
        IdentifierCase{"NothingAtAll", std::string(""), false, false, "00000000000000000000000000000000"}),
    [](const ::testing::TestParamInfo<IdentifierCase>& p) { return std::string(p.param.name); });

TEST_F(AndroidUtilsTest, AnEmptyAndroidIdFallsBackToTheWifiAddress) {
    _bridge->SetAndroidId(std::string());
    // No address was written either, so the search runs out and ends at the hash of the zeros; the
    // getString call shows that the Android ID was asked for first.
    EXPECT_EQ(AndroidUtils::GetDeviceUniqueIdentifier_ReadPhoneState(false),
              Md5Hex("00000000000000000000000000000000"));
    EXPECT_TRUE(Called("getString"));
}

// A bridge whose every call fails, as a device without the support library would.
class BrokenBridge : public AndroidBridge {
public:
    // Only the class lookup throws. The other overrides return an empty value, so a caller fails
    // at its first step, when it looks up its class.
    std::shared_ptr<JavaObject> FindClass(const std::string& name) override {
        throw AndroidBridgeError("java.lang.ClassNotFoundException: " + name);
    }
    JavaValue GetStatic(const std::shared_ptr<JavaObject>&, const std::string&) override { return {}; }
    JavaValue CallStatic(const std::shared_ptr<JavaObject>&, const std::string&, const JavaArgs&) override {
        return {};
    }
    JavaValue Call(const std::shared_ptr<JavaObject>&, const std::string&, const JavaArgs&) override { return {}; }
    void Vibrate() override {}
};

TEST_F(AndroidUtilsTest, ABridgeThatFailsIsReportedAndAnswersNo) {
    // This replaces the fixture's bridge, so _bridge must not be touched in the rest of the test.
    AndroidBridge::SetInstance(std::make_unique<BrokenBridge>());
    LogCapture log;
    EXPECT_FALSE(AndroidUtils::IsPermissionGranted("android.permission.CAMERA"));
    EXPECT_FALSE(AndroidUtils::AreNotificationsEnabled());
    AndroidUtils::RequestPermissions({}, 1);
    // One error for each of the three calls above, none of which lets the exception out. The count
    // is taken before the identifier is read, so it says nothing about errors logged there.
    EXPECT_EQ(log.Count(LogType::Error), 3);
    EXPECT_TRUE(
        log.Contains(LogType::Error, "[AndroidUtils] IsPermissionGranted failed: java.lang.ClassNotFoundException"));
    // An empty list is legal: the place of the first name stays blank, and the message is written
    // even though the request then fails.
    EXPECT_TRUE(log.Contains("Calling requestPermissions with 0 perms (, ...), and request ID 1"));
    EXPECT_EQ(AndroidUtils::GetDeviceUniqueIdentifier_ReadPhoneState(false),
              Md5Hex("00000000000000000000000000000000"));
}

}  // namespace
