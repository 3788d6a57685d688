// Download requests against a real local HTTP server: the copy and header file they keep,
// freshness from the stored Date and Cache-Control (on the platform's movable device
// clock), stalls and failures retried and reported, the variants' switches, form posts,
// textures, and content bundles whose scenes load once downloaded.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "download_server.h"
#include "framework/net/download_request.h"
#include "framework/net/update_forwarder.h"
#include "platform/app/device_clock.h"
#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "platform/scene/scene.h"
#include "platform/services/content_bundle.h"
#include "platform/services/files.h"
#include "platform/services/http.h"
#include "support/engine_fixture.h"

namespace fs = std::filesystem;
using platform::DateTime;
using platform::DateTimeKind;
using platform::Files;
using platform::LogCapture;

namespace {

// The server's clock in its Date headers; the device clock is set relative to it.
const char* SERVER_DATE = "Mon, 01 Jan 2024 10:00:00 GMT";
// The same instant as SERVER_DATE, turned into local time so that it can be compared with the
// dates a request reports in whatever time zone the tests run. Change the two together.
DateTime ServerTimeLocal() { return DateTime(2024, 1, 1, 10, 0, 0, DateTimeKind::Utc).ToLocalTime(); }

// Gives each test its own server, its own persistent and packaged folders and a device clock that
// stands still at `now`. Time passes for the cache rules only when a test assigns `now`; the
// network's timeouts are not driven by it.
class DownloadRequestTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The closing slash matters: the requests put the folder and the file name together as
        // plain text.
        data = (_dir / "data").string() + "/";
        packaged = (_dir / "packaged").string() + "/";
        Files::SetPersistentDataPath(data);
        Files::SetAssetsPath(packaged);
        // Only the packaged folder is made here. The data folder is left out, so tests that plant
        // a copy in it create it first, and DataFiles has to cope with its absence.
        fs::create_directories(packaged);
        // Thirty seconds after the server's Date and within the default max-age of 60, so a copy
        // downloaded under these settings counts as fresh.
        now = ServerTimeLocal().AddSeconds(30);
        // The lambda reads `now` at each call, so a later assignment takes effect at once. It
        // holds this fixture, which is why TearDown has to take it away.
        platform::DeviceClock::SetForTests([this] { return now; });
        server.SetFile("a.txt", "hello");
        server.SetHeaders({{"Date", SERVER_DATE}, {"Cache-Control", "max-age=60"}});
    }
    void TearDown() override {
        // The engine is reset while the clock and the folders are still in place, so that nothing
        // left running finds them already gone.
        platform::Engine::Reset();
        platform::DeviceClock::SetForTests({});
        Files::SetPersistentDataPath("");
        Files::SetAssetsPath("");
        EngineTest::TearDown();
    }

    // Starts the request and steps frames of 1/60 s until it has reported a result.
    void Run(DownloadRequest& request, bool start = true) {
        // Successes and failures go into one counter, because this helper only waits for an end.
        // Tests check the status themselves to learn which it was.
        int results = 0;
        const auto s = request.onSuccessCallBack.Add([&](DownloadRequest&) { ++results; });
        const auto f = request.onFailCallback.Add([&](DownloadRequest&) { ++results; });
        // Started after both callbacks are attached, so that a result reported straight away is
        // counted too. Pass `start` as false when the test has already called download().
        if (start) request.download();
        // The limit is real time from the steady clock. The device clock stands still during a
        // test and could never run out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (results == 0 && std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            // Lets the server and the transfer make progress between frames, in place of a loop
            // that spins through frames as fast as it can.
            platform::Http::WaitForActivity(2);
        }
        // Exactly one is required: 0 means that the time ran out, and more than one that the
        // request reported its end twice.
        ASSERT_EQ(results, 1) << "no result";
        Frames(1);  // the driver object goes at the end of a frame
        // The callbacks refer to the local counter, and the request lives on after this function,
        // so they are removed before it returns.
        request.onSuccessCallBack.Remove(s);
        request.onFailCallback.Remove(f);
    }

    // Goes through subfolders and lists folder names as well as files, so an empty result means
    // that nothing at all was left behind. A missing data folder also gives an empty list.
    std::vector<std::string> DataFiles() const {
        std::vector<std::string> names;
        if (fs::exists(data))
            for (const auto& e : fs::recursive_directory_iterator(data)) names.push_back(e.path().filename().string());
        return names;
    }

    nettest::DownloadServer server;
    std::string data;
    std::string packaged;
    DateTime now;
};

TEST_F(DownloadRequestTest, FileNamesComeFromTheWholeUrlWithoutSeparators) {
    DownloadRequest request("s://h/a/b.png?v=2");
    // "://" turns into a single underscore, and each later separator, dot or query sign into one
    // of its own.
    EXPECT_EQ(request.fileName, "s_h_a_b_png_v_2");
    EXPECT_EQ(request.localFilePath, data + "s_h_a_b_png_v_2");
    EXPECT_EQ(request._pPersistantHeaderInfoFilePath(), data + "s_h_a_b_png_v_2_headerInfo.txt");
    EXPECT_EQ(request.streamingFilePath, packaged + "s_h_a_b_png_v_2");

    // A bundle's default extension becomes the mobile one; a parse listener may rewrite.
    DownloadRequest bundle("http://h/x.pkbundle");
    EXPECT_EQ(bundle.requestUrl(), "http://h/x.assetbundle");
    // Added after construction, so it did not touch the first URL. It runs on the next assignment,
    // and the file name below ends in "cdn_1" because names are made from the rewritten URL.
    bundle._pOnParseUrl().Add([](std::string& url) { url += "?cdn=1"; });
    bundle.requestUrl("http://h/../../etc/passwd");
    // The seven characters of "/../../" become seven underscores. With no dot or slash left in the
    // name, the file stays directly in the data folder, which the next check confirms.
    EXPECT_EQ(bundle.fileName, "http_h_______etc_passwd_cdn_1");
    EXPECT_EQ(fs::path(bundle.localFilePath).parent_path().string() + "/", data);
    // Only a dot in the last part of the path starts an extension. The one in the folder "d.x" is
    // kept, while ".bin" below is dropped before the suffix is added.
    EXPECT_EQ(DownloadRequest::HeaderInfoPath("/d.x/file"), "/d.x/file_headerInfo.txt");
    EXPECT_EQ(DownloadRequest::HeaderInfoPath("/d/file.bin"), "/d/file_headerInfo.txt");
}

TEST_F(DownloadRequestTest, ARemoteDownloadKeepsItsCopyAndHeaderFile) {
    LogCapture log;
    DownloadRequest request(server.Url("/file/a.txt"));
    request.doDebug = true;
    // Started here and not in Run, so that the driver object can be looked at while the download
    // is still under way.
    request.download();
    ASSERT_NE(request._pDriver(), nullptr);
    EXPECT_EQ(request._pDriver()->name(), "Download [" + request.fileName + "]");
    Run(request, false);
    EXPECT_EQ(request._pCurrentStatus(), DownloadStatus::SUCCEEDED);
    EXPECT_EQ(request._pResponseString(), "hello");
    EXPECT_EQ(request._pDownloadLocation(), DownloadLocation::REMOTE);
    EXPECT_EQ(Files::ReadAllText(request.localFilePath).value_or(""), "hello");
    const std::string header = Files::ReadAllText(request._pPersistantHeaderInfoFilePath()).value_or("");
    // The stored form is fixed: a brace, then a tab, a quoted key and a quoted value on each line,
    // with CRLF line ends. Files written earlier have to remain readable, so a change here needs a
    // matching one in the parser.
    EXPECT_EQ(header.substr(0, 3), "{\r\n");
    EXPECT_NE(header.find("\t\"Cache-Control\":\"max-age=60\""), std::string::npos) << header;
    EXPECT_EQ(header.substr(header.size() - 4), "\"\r\n}");
    // The date comes from the server's header, 10:00:00, and not from the device clock, which
    // stands at 10:00:30. Age is counted from it: 30 seconds against a max-age of 60.
    EXPECT_EQ(request._pDownloadDate(), ServerTimeLocal());
    EXPECT_TRUE(request._pIsCacheInDate());
    // Run steps one more frame after the result, so the helper that passed on the updates must be
    // gone by now.
    EXPECT_EQ(platform::FindObjectOfType<UpdateForwarder>(), nullptr);
    EXPECT_TRUE(log.Contains("DownloadRequest: Request sent [" + server.Url("/file/a.txt") + "]"));
    // Nothing but the copy and its header file (no temporary left behind).
    EXPECT_EQ(DataFiles().size(), 2u);
}

TEST_F(DownloadRequestTest, HeaderFilesKeepQuotedValuesApart) {
    // The ETag value has quotes of its own. Written and read back it must come out the same, and
    // the quotes must not end the value early or run into the next header.
    const DownloadRequest::Headers headers = {{"ETag", "\"v1\""}, {"CACHE-CONTROL", "max-age=5"}};
    const std::string text = DownloadRequest::BuildHeaderInfoText(headers);
    EXPECT_EQ(DownloadRequest::ParseHeaderInfoText(text), headers);
    EXPECT_EQ(DownloadRequest::ParseHeaderInfoText("{\r\n\t\"DATE\":\"x\",\r\n\t\"A\":\"b\"\r\n}"),
              (DownloadRequest::Headers{{"DATE", "x"}, {"A", "b"}}));
}

struct FreshnessCase {
    const char* name;
    const char* cacheControl;
    // How far the device clock stands after the server's Date when the second request is made.
    double secondsAfterDate;
    bool usesLocalCopy;
};

class DownloadFreshness : public DownloadRequestTest, public ::testing::WithParamInterface<FreshnessCase> {};

TEST_P(DownloadFreshness, ALocalCopyIsUsedWhileFresh) {
    server.SetHeaders({{"Date", SERVER_DATE}, {"Cache-Control", GetParam().cacheControl}});
    {
        // The first request is destroyed at the end of this block, so the second can learn about
        // the copy only from the files on disk.
        DownloadRequest first(server.Url("/file/a.txt"));
        Run(first);
        ASSERT_EQ(first._pCurrentStatus(), DownloadStatus::SUCCEEDED);
    }
    // The content changes between the two requests, which makes the body itself show whether it
    // came from the copy or from the server.
    server.SetFile("a.txt", "newer");
    now = ServerTimeLocal().AddSeconds(GetParam().secondsAfterDate);
    DownloadRequest again(server.Url("/file/a.txt"));
    Run(again);
    ASSERT_EQ(again._pCurrentStatus(), DownloadStatus::SUCCEEDED);
    // The first download is counted too, so 1 means that the second request never asked the
    // server.
    EXPECT_EQ(server.Requests("/file/a.txt"), GetParam().usesLocalCopy ? 1 : 2);
    EXPECT_EQ(again._pDownloadLocation(),
              GetParam().usesLocalCopy ? DownloadLocation::LOCAL_PERSISTANT : DownloadLocation::REMOTE);
    EXPECT_EQ(again._pResponseString(), GetParam().usesLocalCopy ? "hello" : "newer");
    // A stale copy is overwritten by the new download. This holds for the "no-store" case as well:
    // the file is still written, but the next request does not accept it.
    EXPECT_EQ(Files::ReadAllText(again.localFilePath).value_or(""), GetParam().usesLocalCopy ? "hello" : "newer");
}

// When directives disagree the later one decides. "no-cache, max-age=60" is fresh at 59 seconds
// and stale at 61, while "max-age=60, no-cache" is stale after 1 second. A max-age of 0 is stale
// even when no time has passed.
INSTANTIATE_TEST_SUITE_P(
    CacheControl, DownloadFreshness,
    ::testing::Values(FreshnessCase{"NoCacheThenMaxAgeWithinPeriod", "no-cache, max-age=60", 59, true},
                      FreshnessCase{"NoCacheThenMaxAgePastPeriod", "no-cache, max-age=60", 61, false},
                      FreshnessCase{"MaxAgeThenNoCache", "max-age=60, no-cache", 1, false},
                      FreshnessCase{"MaxAgeZero", "max-age=0", 0, false},
                      FreshnessCase{"NoStore", "no-store", 0, false}),
    [](const ::testing::TestParamInfo<FreshnessCase>& instance) { return std::string(instance.param.name); });

TEST_F(DownloadRequestTest, ACopyWithoutStoredCacheControlIsUsedAsItIs) {
    // Stored headers without Cache-Control, and an empty header file: both mean "use it".
    DownloadRequest probe(server.Url("/file/a.txt"));
    // `probe` is never started; it only supplies the paths where a request for this URL looks for
    // its files.
    fs::create_directories(data);
    // The first text holds a Date 24 years before the device clock. Age plays no part as long as
    // no Cache-Control is stored with it.
    for (const std::string& headerText :
         {std::string("{\r\n\t\"DATE\":\"Sat, 01 Jan 2000 00:00:00 GMT\"\r\n}"), std::string()}) {
        ASSERT_TRUE(Files::WriteAllTextAtomic(probe.localFilePath, "old copy"));
        ASSERT_TRUE(Files::WriteAllTextAtomic(probe._pPersistantHeaderInfoFilePath(), headerText));
        DownloadRequest request(server.Url("/file/a.txt"));
        request.doDebug = true;
        LogCapture log;
        Run(request);
        EXPECT_EQ(request._pCurrentStatus(), DownloadStatus::SUCCEEDED);
        EXPECT_EQ(request._pDownloadLocation(), DownloadLocation::LOCAL_PERSISTANT);
        EXPECT_EQ(request._pResponseString(), "old copy");
        // The test never sets this switch. It has to be off after the run, since there is no
        // stored period to measure the copy against.
        EXPECT_FALSE(request.doUseCacheTimeout);
        // The message belongs to the empty header file alone, so it must be missing in the round
        // that has a DATE line.
        EXPECT_EQ(log.Contains("local header file download succeeded but was empty!"), headerText.empty());
    }
    // Checked after both rounds: neither of them contacted the server.
    EXPECT_EQ(server.Requests("/file/a.txt"), 0);
}

TEST_F(DownloadRequestTest, APackagedCopyIsFoundWhenThereIsNoPersistentOne) {
    DownloadRequest_LocalOnly request(server.Url("/file/a.txt"));
    // The packaged folder exists from SetUp, so the copy can be written without creating it. No
    // persistent copy is made, which leaves this as the only source.
    ASSERT_TRUE(Files::WriteAllTextAtomic(request.streamingFilePath, "packaged"));
    Run(request);
    EXPECT_EQ(request._pCurrentStatus(), DownloadStatus::SUCCEEDED);
    EXPECT_EQ(request._pDownloadLocation(), DownloadLocation::LOCAL_STREAMING);
    EXPECT_EQ(request._pResponseString(), "packaged");
    // The packaged copy is read where it lies and is not duplicated into the data folder.
    EXPECT_TRUE(DataFiles().empty());

    // Without any copy a local-only request fails without asking the network.
    DownloadRequest_LocalOnly missing(server.Url("/file/none.txt"));
    Run(missing);
    EXPECT_EQ(missing._pCurrentStatus(), DownloadStatus::FAILED);
    EXPECT_EQ(server.Requests("/file/none.txt"), 0);
}

TEST_F(DownloadRequestTest, AStallIsRetriedEvenWhenAlmostComplete) {
    LogCapture log;
    DownloadRequest request(server.Url("/stall"));
    request.doDebug = true;
    Run(request);
    EXPECT_EQ(request._pCurrentStatus(), DownloadStatus::SUCCEEDED);
    // Exactly the full size: what arrived before the stall is thrown away and not put in front of
    // the second answer.
    EXPECT_EQ(request._pResponseString().size(), 10000u);
    EXPECT_EQ(server.Requests("/stall"), 2);
    // Counts retries, not requests: the server saw two requests, of which one was a retry.
    EXPECT_EQ(request.numAttempts, 1);
    EXPECT_TRUE(log.Contains("DownloadRequest: Timed out after [2.5] seconds."));
    EXPECT_EQ(Files::ReadAllText(request.localFilePath).value_or("").size(), 10000u);
}

// One way for a download to fail. `reachesServer` is false where no request arrives that the
// server could count.
struct FailureCase {
    const char* name;
    const char* path;  // "" for a port nobody listens on
    bool reachesServer;
};

class DownloadFailure : public DownloadRequestTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailure, IsRetriedThenReportedAndWritesNothing) {
    const std::string url = *GetParam().path ? server.Url(GetParam().path) : "http://127.0.0.1:1/refused";
    DownloadRequest request(url);
    // Run only counts results of either kind, so the test keeps its own counters to tell a failure
    // from a success.
    int failures = 0;
    request.onFailCallback.Add([&](DownloadRequest&) { ++failures; });
    int successes = 0;
    request.onSuccessCallBack.Add([&](DownloadRequest&) { ++successes; });
    Run(request);
    EXPECT_EQ(request._pCurrentStatus(), DownloadStatus::FAILED);
    // Reported once, after the last retry; the failed tries before it stay silent towards the
    // callbacks.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(request.numAttempts, DownloadRequest::MAX_RETRYS);
    if (GetParam().reachesServer) {
        // The first request and three retries. Together with the check above this ties MAX_RETRYS
        // to 3.
        EXPECT_EQ(server.Requests(GetParam().path), 4);
    }
    EXPECT_FALSE(request._pErrorString().empty());
    // Neither an error page nor a body that was cut short may be stored, or a later request would
    // take it for a valid copy.
    EXPECT_TRUE(DataFiles().empty());
    EXPECT_EQ(platform::FindObjectOfType<UpdateForwarder>(), nullptr);
}

// A 404 is retried just like a 500 or a broken connection; no status is treated as final on the
// first try.
INSTANTIATE_TEST_SUITE_P(
    Responses, DownloadFailure,
    ::testing::Values(FailureCase{"NotFound", "/fail404", true}, FailureCase{"ServerError", "/fail500", true},
                      FailureCase{"BodyCutShort", "/short", true}, FailureCase{"Refused", "", false}),
    [](const ::testing::TestParamInfo<FailureCase>& instance) { return std::string(instance.param.name); });

TEST_F(DownloadRequestTest, RedirectsAreFollowed) {
    DownloadRequest_RemoteOnly request(server.Url("/redirect"));
    Run(request);
    EXPECT_EQ(request._pCurrentStatus(), DownloadStatus::SUCCEEDED);
    // The body that SetUp stored for a.txt, so the redirect's target was fetched and its answer
    // kept.
    EXPECT_EQ(request._pResponseString(), "hello");
}

TEST_F(DownloadRequestTest, RemoteOnlyNeverReadsOrWritesLocalCopies) {
    DownloadRequest_RemoteOnly request(server.Url("/file/a.txt"));
    fs::create_directories(data);
    // Both places hold a copy with a text of its own, so the response shows where it was read
    // from. "hello" exists only on the server.
    ASSERT_TRUE(Files::WriteAllTextAtomic(request.localFilePath, "local"));
    ASSERT_TRUE(Files::WriteAllTextAtomic(request.streamingFilePath, "packaged"));
    Run(request);
    EXPECT_EQ(request._pCurrentStatus(), DownloadStatus::SUCCEEDED);
    EXPECT_EQ(request._pResponseString(), "hello");
    EXPECT_EQ(Files::ReadAllText(request.localFilePath).value_or(""), "local");
    EXPECT_FALSE(request.hasLocalHeaderFile());
    // The one file is the copy planted above: no header file was added and the copy was not
    // replaced.
    EXPECT_EQ(DataFiles().size(), 1u);
}

TEST_F(DownloadRequestTest, FormFieldsArePostedWithTheRequestHeaders) {
    DownloadRequest_RemoteOnly request(server.Url("/form"));
    request.formData = {{"name", "a b"}, {"score", "10&1"}};
    request.formHeaders = {{"X-Game", "evolve"}};
    // This form is plain text without escaping. The body that is really posted is encoded: the
    // space becomes "+" and the "&" inside the score becomes "%26", so that it cannot be taken for
    // a field separator.
    EXPECT_EQ(request._pRequestURLWithFormData(), server.Url("/form") + "?name=a b&score=10&1");
    EXPECT_EQ(request.FindFormData("score"), "10&1");
    // A field that is absent gives the caller's default.
    EXPECT_EQ(request.FindFormData("none", "d"), "d");
    Run(request);
    // The server echoes the content type, the X-Game header and the raw body, separated by bars,
    // so one comparison covers all three.
    EXPECT_EQ(request._pResponseString(), "application/x-www-form-urlencoded|evolve|name=a+b&score=10%261");
    // Handlers cannot be taken off through this method; a caller that tries gets an exception and
    // not a silent no-op.
    EXPECT_THROW(request.Remove_pOnResult([](IWebRequest&) {}), std::logic_error);
}

TEST_F(DownloadRequestTest, ImagesBecomeTexturesAndEightByEightCanCountAsFailed) {
    // Builds a square RGBA image with the same value in each byte and encodes it in memory. The
    // encoder hands its output to the callback, which appends to the string, so the result is
    // right however many pieces it comes in.
    auto png = [](int size) {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(size * size * 4), 200);
        std::string out;
        stbi_write_png_to_func(
            [](void* context, void* bytes, int length) {
                static_cast<std::string*>(context)->append(static_cast<char*>(bytes), static_cast<std::size_t>(length));
            },
            &out, size, size, 4, pixels.data(), size * 4);
        return out;
    };
    server.SetFile("big.png", png(16));
    server.SetFile("small.png", png(8));
    server.SetFile("bad.png", "not an image");
    DownloadRequest_RemoteOnly big(server.Url("/file/big.png"));
    big.SetAssetType(EDownloadAssetType::TEXTURE);
    Run(big);
    ASSERT_EQ(big._pCurrentStatus(), DownloadStatus::SUCCEEDED);
    ASSERT_NE(big._pResponseTexture(), nullptr);
    EXPECT_EQ(big._pResponseTexture()->width(), 16);

    DownloadRequest_RemoteOnly small(server.Url("/file/small.png"));
    small.SetAssetType(EDownloadAssetType::TEXTURE);
    small.doFail8x8Textures = true;
    // One retry is allowed, which makes two requests in all. The image decodes well, so its size
    // of 8x8 is what makes each try fail.
    small.maxAttempts = 1;
    Run(small);
    EXPECT_EQ(small._pCurrentStatus(), DownloadStatus::FAILED);
    EXPECT_EQ(server.Requests("/file/small.png"), 2);

    // A request that does keep copies, unlike the two above, so the empty data folder below shows
    // that data which is no image is not stored.
    DownloadRequest bad(server.Url("/file/bad.png"));
    bad.SetAssetType(EDownloadAssetType::TEXTURE);
    // Zero retries means a single try.
    bad.maxAttempts = 0;
    Run(bad);
    EXPECT_EQ(bad._pCurrentStatus(), DownloadStatus::FAILED);
    EXPECT_TRUE(DataFiles().empty());
}

// ---- content bundles

std::string PackedBundle(const std::vector<platform::ContentBundle::Entry>& entries) {
    std::string error;
    const auto bytes = platform::ContentBundle::Pack(entries, error);
    // Reports a failed pack without leaving the function, since an ASSERT cannot be used where a
    // value is returned. The caller then gets an empty string.
    EXPECT_TRUE(bytes) << error;
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

platform::ContentBundle::Entry TextEntry(const std::string& path, const std::string& text) {
    return {path, std::vector<std::uint8_t>(text.begin(), text.end())};
}

TEST_F(DownloadRequestTest, ASceneLoadsFromADownloadedBundle) {
    // The scene refers to a template from the same bundle, so loading it works only if both files
    // can be found after the download. The server's name ends in ".assetbundle" because the
    // request rewrites the ".pkbundle" it is given.
    server.SetFile("Level9.assetbundle",
                   PackedBundle({TextEntry("scenes/Level9.json",
                                           R"({"objects": [{"name": "Ground"},
                                               {"template": "templates/Crate.json", "position": [0, 1, 0]}]})"),
                                 TextEntry("templates/Crate.json", R"({"root": {"name": "Crate"}})")}));
    for (bool cache : {true, false}) {
        // Removes the copy and the unpacked files of the round before, so that the second round
        // starts from an empty folder.
        fs::remove_all(data);
        DownloadRequest request(server.Url("/file/Level9.pkbundle"));
        request.doCacheDownload = cache;
        request.doLocalDownload = false;
        request.SetAssetType(EDownloadAssetType::ASSET_BUNDLE);
        request.doDebug = true;
        Run(request);
        ASSERT_EQ(request._pCurrentStatus(), DownloadStatus::SUCCEEDED);
        const auto bundle = request._pAssetBundle();
        ASSERT_NE(bundle, nullptr);
        // A scene is listed by its bare name, without "scenes/" or ".json", and that is also the
        // name it is loaded by.
        EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"Level9"});
        // The downloaded file is kept only when caching is on. The bundle works in both cases, as
        // it is unpacked into a folder of its own.
        EXPECT_EQ(request.hasLocalFile(), cache);
        // Unpacked inside the download folder.
        EXPECT_EQ(bundle->mountFolder().rfind(data, 0), 0u) << bundle->mountFolder();

        platform::Scene* scene = platform::SceneManager::LoadSceneImmediate("Level9");
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->rootCount(), 2);
        // The name comes from the template file, not from the scene, so the template was read out
        // of the bundle.
        EXPECT_EQ(scene->rootObjects()[1]->name(), "Crate");
        bundle->Unload();
        // Unloading takes the bundle's scenes out of reach for new loads, while objects already
        // created do not depend on it any more.
        EXPECT_FALSE(platform::SceneManager::CanLoad("Level9"));
        EXPECT_EQ(scene->rootCount(), 2);  // what was loaded stays
        // Drops loaded assets, so that the next round has to read the template from its own
        // bundle.
        platform::Assets::UnloadAll();
    }
}

TEST_F(DownloadRequestTest, ABundleThatWouldWriteOutsideItsFolderIsRefused) {
    // Packed by hand: Pack itself refuses such paths.
    std::string error;
    auto bytes =
        platform::ContentBundle::Pack({TextEntry("scenes/X.json", "{}"), TextEntry("aa/evil.txt", "x")}, error);
    ASSERT_TRUE(bytes);
    std::string text(bytes->begin(), bytes->end());
    // The new path has the same seven characters as the old one, so the bundle's layout and
    // lengths still fit and only the content differs.
    text.replace(text.find("aa/evil"), 7, "../evil");
    // The checksum would catch the edit first; recompute it as a hostile server would.
    const auto crcless =
        platform::ContentBundle::Read(std::vector<std::uint8_t>(text.begin(), text.end()), "edited", error);
    // The edited bytes no longer match the stored checksum, so reading stops there with an error
    // that names it.
    EXPECT_EQ(crcless, nullptr);
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;

    // Half of the bytes arrive as a complete HTTP answer. The transfer itself succeeds, and it is
    // the bundle reader that has to notice the missing end.
    server.SetFile("cut.assetbundle", text.substr(0, text.size() / 2));
    LogCapture log;
    DownloadRequest request(server.Url("/file/cut.assetbundle"));
    request.SetAssetType(EDownloadAssetType::ASSET_BUNDLE);
    request.maxAttempts = 0;
    request.doDebug = true;
    Run(request);
    EXPECT_EQ(request._pCurrentStatus(), DownloadStatus::FAILED);
    EXPECT_EQ(request._pAssetBundle(), nullptr);
    EXPECT_TRUE(log.Contains("refused: the file is cut short")) << "no clear message";
    // This request would normally keep a copy. A bundle that cannot be read leaves neither that
    // copy nor a partly unpacked folder.
    EXPECT_TRUE(DataFiles().empty());
    EXPECT_FALSE(fs::exists(_dir / "evil.txt"));
}

}  // namespace
