// Form data scrambling against a real local HTTP server: marked fields go out scrambled (one
// by one, or packed into one field), unmarked ones in the clear, and what the server received
// unscrambles to the fields sent; the run over frames, its failures, and received fields that
// do not unscramble.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "framework/net/download_request.h"
#include "framework/net/form_data_encryption.h"
#include "framework/savedata/basic_encryption.h"
#include "platform/core/log.h"
#include "platform/services/http.h"
#include "platform/text/url.h"
#include "support/engine_fixture.h"

using platform::LogCapture;
using platform::LogType;
using QuarroEngine::SaveData::BasicEncryption;

namespace {

// Sixteen different letters. Scrambled text is expected to consist of letters of its key, which
// OnlyLettersOf checks against this string.
constexpr const char* OVERRIDE_KEY = "ponmlkjihgfedcba";

// Answers a form post with the body it received and the fields it read from it, in order.
class FormEchoServer {
public:
    FormEchoServer() {
        _server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            nlohmann::json fields = nlohmann::json::array();
            std::size_t start = 0;
            // Splits by hand so that order and repeated names survive. "a=1&b" gives [a, 1] and
            // [b, ""]. A trailing & adds one empty pair, because start may equal the body size
            // once; an empty body gives no fields.
            while (start <= req.body.size() && !req.body.empty()) {
                std::size_t end = req.body.find('&', start);
                if (end == std::string::npos) end = req.body.size();
                const std::string pair = req.body.substr(start, end - start);
                // Only the first = separates name from value, so a later one stays in the value.
                // The split comes before decoding, otherwise an escaped & or = inside a field
                // would be taken for a separator.
                const std::size_t eq = pair.find('=');
                // The target is a JSON array, so each pair is stored as a two-element array, which
                // Send reads back as f[0] and f[1].
                fields.push_back({platform::FormUrlDecode(pair.substr(0, eq)),
                                  eq == std::string::npos ? "" : platform::FormUrlDecode(pair.substr(eq + 1))});
                start = end + 1;
            }
            res.set_content(nlohmann::json{{"body", req.body}, {"fields", fields}}.dump(), "application/json");
        });
        // One request per connection, so that stopping never waits on an idle one.
        _server.set_keep_alive_max_count(1);
        // The port is fixed before the thread starts, so Url() needs no lock.
        _port = _server.bind_to_any_port("127.0.0.1");
        if (_port <= 0) ADD_FAILURE() << "cannot listen on 127.0.0.1";
        _thread = std::thread([this] { _server.listen_after_bind(); });
        for (int i = 0; i < 2000 && !_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FormEchoServer() {
        _server.stop();
        if (_thread.joinable()) _thread.join();
    }
    FormEchoServer(const FormEchoServer&) = delete;
    FormEchoServer& operator=(const FormEchoServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/form"; }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

using Fields = std::vector<FormDataEntry>;

// Comparable text of a field list: "key=value*" per field, * for marked ones.
std::string Describe(const Fields& fields) {
    // The text is for comparison and is not escaped: a key or value that contains = or ; is
    // written as it is.
    std::string text;
    for (const FormDataEntry& f : fields) text += f.key + "=" + f.value + (f.doEncrypt ? "*" : "") + ";";
    return text;
}

// Each test gets its own echo server. Post builds a request from a field list, while Send takes
// one that already exists, such as a request a run over frames has just scrambled; both return the
// fields as the server decoded them.
class FormDataEncryptionTest : public testsupport::EngineTest {
protected:
    struct Received {
        std::string body;
        Fields fields;  // unmarked, as a receiver reads them
    };

    // Posts the fields and reads back what the server received.
    Received Post(const Fields& fields) {
        auto request = std::make_shared<DownloadRequest_RemoteOnly>(server.Url());
        request->formData = fields;
        return Send(*request);
    }
    // Drives the download from the test's thread: each turn runs one engine frame and then waits
    // briefly for network activity. Success and failure both end the loop, and the deadline of 20
    // seconds keeps a lost answer from hanging the test.
    Received Send(DownloadRequest& request) {
        bool ended = false;
        request.onSuccessCallBack.Add([&](DownloadRequest&) { ended = true; });
        request.onFailCallback.Add([&](DownloadRequest&) { ended = true; });
        request.download();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            platform::Http::WaitForActivity(2);
        }
        // An EXPECT, since the fatal ASSERT form cannot be used in a function that returns a
        // value. The same holds for the failure reported below.
        EXPECT_EQ(request._pCurrentStatus(), DownloadStatus::SUCCEEDED) << request._pErrorString();
        Received received;
        // The last argument turns parse exceptions off, so an empty or broken reply arrives as a
        // discarded value and is reported as a test failure.
        const auto reply = nlohmann::json::parse(request._pResponseString(), nullptr, false);
        if (reply.is_discarded()) {
            ADD_FAILURE() << "no reply from the server";
            return received;
        }
        received.body = reply["body"].get<std::string>();
        for (const auto& f : reply["fields"])
            received.fields.emplace_back(f[0].get<std::string>(), f[1].get<std::string>());
        return received;
    }
    // Marks the received fields at these positions, as the receiver knows its scrambled ones.
    static Fields Marked(Fields fields, const std::vector<std::size_t>& positions) {
        // The bounds-checked at() throws if a field went missing, instead of writing past the end.
        for (std::size_t i : positions) fields.at(i).doEncrypt = true;
        return fields;
    }
    // Empty text does not pass, so a name or value that was lost altogether is not mistaken for a
    // scrambled one.
    static bool OnlyLettersOf(const std::string& text, const std::string& key) {
        return !text.empty() && text.find_first_not_of(key) == std::string::npos;
    }

    FormEchoServer server;
};

// The fields of the examples: secrets marked, the rest in the clear.
Fields SampleFields() {
    // The comment value holds spaces, & and =, the characters that would break the form body apart
    // if they were not escaped.
    return {{"player", "Ada", false}, {"score", "1200", true}, {"comment", "x y & z=1", true}, {"level", "3", false}};
}

TEST_F(FormDataEncryptionTest, MarkedFieldsGoOutScrambledOneByOneAndComeBackWhole) {
    for (const std::string& key : {std::string(), std::string(OVERRIDE_KEY)}) {
        SCOPED_TRACE(key.empty() ? "the scrambler's key" : "a key override");
        Fields fields = SampleFields();
        FormDataEncryption::EncryptImmediate(fields, key);
        const Received received = Post(fields);

        // Unmarked fields travel unchanged; nothing of the marked ones shows in the body.
        ASSERT_EQ(received.fields.size(), 4u);
        // The unmarked fields keep their places, first and last, around the two scrambled ones.
        EXPECT_EQ(Describe({received.fields[0], received.fields[3]}), "player=Ada;level=3;");
        // A space can be written as + or as %20 in a form body, so both spellings are looked for.
        // The names of marked fields must not show either.
        for (const char* secret : {"score", "1200", "comment", "x+y", "x%20y", "z%3D1"})
            EXPECT_EQ(received.body.find(secret), std::string::npos) << secret << " in " << received.body;
        const std::string letters = key.empty() ? BasicEncryption::keyDefault() : key;
        for (std::size_t i : {1u, 2u}) {
            EXPECT_TRUE(OnlyLettersOf(received.fields[i].key, letters)) << received.fields[i].key;
            EXPECT_TRUE(OnlyLettersOf(received.fields[i].value, letters)) << received.fields[i].value;
        }

        // The marks are not part of the form body, so the receiver has to set them again before it
        // decrypts; unmarked fields would be taken as plain.
        Fields back = Marked(received.fields, {1, 2});
        EXPECT_TRUE(FormDataEncryption::DecryptImmediate(back, key));
        EXPECT_EQ(Describe(back), Describe(SampleFields()));
    }
}

TEST_F(FormDataEncryptionTest, MarkedFieldsPackedIntoOneComeBackAfterTheUnmarkedOnes) {
    Fields fields = {{"a", "1", true}, {"keep", "me", false}, {"b", "x y", true}, {"we&ird=key", "v=1&2", true}};
    // With a field name as third argument the marked fields leave the list and one field of that
    // name is appended: four fields with three marked become two.
    FormDataEncryption::EncryptImmediate(fields, "", "d");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(Describe({fields[0]}), "keep=me;");
    EXPECT_EQ(fields[1].key, "d");
    EXPECT_TRUE(fields[1].doEncrypt);
    // Names and values are escaped before they are joined, so the & and = inside the third field
    // cannot be confused with separators. Each pair ends with &, the last one included.
    EXPECT_EQ(BasicEncryption::DecryptImmediateFast(fields[1].value), "a=1&b=x%20y&we%26ird%3Dkey=v%3D1%262&");

    const Received received = Post(fields);
    ASSERT_EQ(received.fields.size(), 2u);
    // The packed value appears in the body exactly as it stands in the field, so the form encoding
    // had nothing to escape in it.
    EXPECT_EQ(received.body, "keep=me&d=" + fields[1].value);
    Fields back = Marked(received.fields, {1});
    EXPECT_TRUE(FormDataEncryption::DecryptImmediate(back, "", "d"));
    // Unpacking restores the order among the marked fields, but not their places between the
    // unmarked ones: keep was second and now comes first. The unpacked fields carry the mark
    // again.
    EXPECT_EQ(Describe(back), "keep=me;a=1*;b=x y*;we&ird=key=v=1&2*;");

    // Without marked fields nothing is packed; without the packed field nothing is unpacked.
    Fields plain = {{"keep", "me", false}};
    FormDataEncryption::EncryptImmediate(plain, "", "d");
    EXPECT_EQ(Describe(plain), "keep=me;");
    EXPECT_TRUE(FormDataEncryption::DecryptImmediate(plain, "", "d"));
    EXPECT_EQ(Describe(plain), "keep=me;");
}

TEST_F(FormDataEncryptionTest, TheRunOverFramesScramblesLongTextsResumablyAndCompletesOnce) {
    const std::string longValue(450, 'L');
    auto request = std::make_shared<DownloadRequest_RemoteOnly>(server.Url());
    request->formData = {{"player", "Ada", false}, {"essay", longValue, true}, {"score", "1200", true}};
    int completions = 0;
    // The run starts inside the constructor, so the counter has to exist before it.
    FormDataEncryption run(request, [&](DownloadRequest& r) {
        ++completions;
        EXPECT_EQ(&r, request.get());
    });
    // The long value waits for the resumable form; the field after it has not been touched.
    EXPECT_EQ(run._changeIndex(), 1);
    // The run goes through the fields in order and stays at index 1 until the long value is
    // finished, so score still has its plain name here.
    EXPECT_EQ(request->formData[2].key, "score");
    EXPECT_TRUE(BasicEncryption::Instance()->_pIsBusy());
    // The run moves on only as frames pass; the limit of 200 turns a stuck run into a failure at
    // the next line.
    for (int i = 0; i < 200 && completions == 0; ++i) Frames(1);
    ASSERT_EQ(completions, 1);
    EXPECT_TRUE(run._pIsComplete());
    // An index of -1 says that no field is being worked on any more.
    EXPECT_EQ(run._changeIndex(), -1);

    const Received received = Send(*request);
    // The value is 450 times the same letter, so any unscrambled stretch of three or more would
    // show up here.
    EXPECT_EQ(received.body.find("LLL"), std::string::npos);
    Fields back = Marked(received.fields, {1, 2});
    EXPECT_TRUE(FormDataEncryption::DecryptImmediate(back));
    EXPECT_EQ(Describe(back), "player=Ada;essay=" + longValue + "*;score=1200*;");
    // More frames after the end must not report completion a second time.
    Frames(5);
    EXPECT_EQ(completions, 1);
}

TEST_F(FormDataEncryptionTest, ABusyScramblerNeverLetsAMarkedFieldOutInTheClear) {
    std::string other;
    // Occupies the shared scrambler with another text first; its result arrives through the
    // callback in a later frame.
    BasicEncryption::Instance()->encrypt(std::string(300, 'o'), [&](const std::string& r) { other = r; });
    auto request = std::make_shared<DownloadRequest_RemoteOnly>(server.Url());
    request->formData = {{"essay", std::string(250, 'L'), true}};
    int completions = 0;
    FormDataEncryption run(request, [&](DownloadRequest&) { ++completions; });
    // No frame has run since the constructor, so the run finished within it instead of waiting for
    // the scrambler or skipping the field.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(BasicEncryption::DecryptImmediateFast(request->formData[0].value), std::string(250, 'L'));
    // The earlier job must still end with its own text, which shows that the run did not disturb
    // its state. An empty result means it is not done yet.
    for (int i = 0; i < 200 && other.empty(); ++i) Frames(1);
    EXPECT_EQ(BasicEncryption::DecryptImmediateFast(other), std::string(300, 'o'));
}

TEST_F(FormDataEncryptionTest, WithoutMarkedFieldsTheRunCompletesAtOnceAndChangesNothing) {
    auto request = std::make_shared<DownloadRequest_RemoteOnly>(server.Url());
    request->formData = {{"player", "Ada", false}};
    int completions = 0;
    FormDataEncryption run(request, [&](DownloadRequest&) { ++completions; });
    // Checked without running a frame: the callback already came from inside the constructor.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Describe(request->formData), "player=Ada;");
}

TEST_F(FormDataEncryptionTest, AFieldThatScramblesToNothingStopsTheRunWithAnError) {
    // Capturing starts before the run is built, so errors logged from its constructor are caught
    // too.
    LogCapture log;
    auto request = std::make_shared<DownloadRequest_RemoteOnly>(server.Url());
    request->formData = {{"score", "1200", true}, {"empty", "", true}, {"later", "7", true}};
    int completions = 0;
    FormDataEncryption run(request, [&](DownloadRequest&) { ++completions; });
    Frames(3);
    // A failed run never calls back, so whoever waits for completion has to look at _pIsComplete
    // or the log instead.
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(run._pIsComplete());
    EXPECT_TRUE(log.Contains(LogType::Error, "[FormDataEncryption] Uh oh. Encryption failed!"));
    // The failure undoes nothing: the field before the empty one stays scrambled, and the one
    // after it keeps its plain text and its mark. The request is therefore left half done.
    EXPECT_EQ(BasicEncryption::DecryptImmediateFast(request->formData[0].value), "1200");
    EXPECT_EQ(Describe({request->formData[2]}), "later=7*;");
}

TEST_F(FormDataEncryptionTest, ReceivedFieldsThatDoNotUnscrambleAreLeftAsTheyWereWithAnError) {
    Fields fields = {{"score", "1200", true}, {"name", "plain text", true}};
    // Scrambles the first field by hand and leaves the second as readable text, so that one call
    // meets a good field and a bad one.
    fields[0].key = BasicEncryption::EncryptImmediateFast("score");
    fields[0].value = BasicEncryption::EncryptImmediateFast("1200");
    LogCapture log;
    EXPECT_FALSE(FormDataEncryption::DecryptImmediate(fields));
    // One bad field makes the whole call return false, yet the good one is still unscrambled in
    // place. Both keep their marks.
    EXPECT_EQ(Describe(fields), "score=1200*;name=plain text*;");
    EXPECT_TRUE(log.Contains(LogType::Error,
                             "[FormDataEncryption] Field [name] left as it is: [BasicEncryption] Can not decrypt"));

    // A packed field that does not unscramble stays, and nothing is unpacked.
    Fields packed = {{"keep", "me", false}, {"d", "not scrambled", true}};
    // The name d matches the packed field, so this reaches the unpacking step and fails on the
    // value; the list keeps its size and order.
    EXPECT_FALSE(FormDataEncryption::DecryptImmediate(packed, "", "d"));
    EXPECT_EQ(Describe(packed), "keep=me;d=not scrambled*;");
}

}  // namespace
