/*
 * Drives the HTTP client against a server running inside the test process, so requests cross a
 * real socket and the server can report what it received. A typical test gives the server a
 * callback that builds the raw response, sends a request, and lets RunToCompletion poll until it
 * is done before reading results. A failed transfer and a bad HTTP status are separate outcomes.
 * Download handlers add a third: they process good responses and keep their own finished state and
 * error, so a request can succeed while its handler fails.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/files.h"
#include "platform/services/http.h"
#include "temp_dir.h"
#include "test_http_server.h"

using platform::ContentBundleDownloadHandler;
using platform::Files;
using platform::Http;
using platform::HttpRequest;
using platform::ImageDownloadHandler;
using platform::LogCapture;
using platform::LogType;
using services_test::MakeResponse;
using services_test::TempDir;
using services_test::TestHttpServer;
using services_test::TestRequest;

namespace {

// Polls the way the frame loop does until the request is done. The deadline only keeps a
// broken test from hanging; nothing asserts on time.
void RunToCompletion(HttpRequest& request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
        // The caller's thread drives the transfer through Poll; the wait keeps the loop from
        // spinning while nothing arrives.
        Http::Poll();
        Http::WaitForActivity(20);
    }
    // A fatal assertion needs a void function and leaves just this helper, so the calling test
    // still goes on to its own checks.
    ASSERT_TRUE(request.IsDone()) << request.Url();
}

}  // namespace

TEST(Http, GetDeliversBodyHeadersAndSendsRequestHeaders) {
    // Echoing X-Token back lets the response show which of the two values set below was really
    // sent.
    TestHttpServer server([](const TestRequest& req) {
        return MakeResponse(200, "OK", "0123456789",
                            {{"Date", "Tue, 02 Jan 2024 03:04:05 GMT"}, {"X-Echo", req.Header("X-Token")}});
    });
    auto request = HttpRequest::Get(server.Url("/time?zone=utc"));
    ASSERT_TRUE(request->SetRequestHeader("X-Token", "abc 123"));
    ASSERT_TRUE(request->SetRequestHeader("x-token", "replaced"));  // same header, any case
    // libcurl reads a bare "Name:" as an order to leave that header out, so an empty value needs
    // its own treatment to be sent. The server-side checks below confirm that it arrived.
    ASSERT_TRUE(request->SetRequestHeader("X-Empty", ""));
    EXPECT_FALSE(request->IsSent());
    EXPECT_EQ(request->DownloadProgress(), 0.0f);
    request->Send();
    EXPECT_TRUE(request->IsSent());
    // A request counts as active from Send until it finishes; the count is back at 0 after
    // completion.
    EXPECT_EQ(Http::ActiveRequestCount(), 1);
    RunToCompletion(*request);

    EXPECT_FALSE(request->IsNetworkError()) << request->Error();
    EXPECT_FALSE(request->IsHttpError());
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Text(), "0123456789");
    EXPECT_EQ(request->Bytes().size(), 10u);
    EXPECT_EQ(request->DownloadProgress(), 1.0f);
    EXPECT_EQ(request->ResponseHeader("date"), "Tue, 02 Jan 2024 03:04:05 GMT");
    EXPECT_EQ(request->ResponseHeader("DATE"), "Tue, 02 Jan 2024 03:04:05 GMT");
    EXPECT_EQ(request->ResponseHeader("X-Echo"), "replaced");
    // A missing header gives nullopt, which keeps it distinct from one that is present with an
    // empty value.
    EXPECT_EQ(request->ResponseHeader("X-Missing"), std::nullopt);
    EXPECT_EQ(Http::ActiveRequestCount(), 0);

    const std::vector<TestRequest> received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].target, "/time?zone=utc");
    EXPECT_TRUE(received[0].HasHeader("X-Empty"));
    EXPECT_EQ(received[0].Header("X-Empty"), "");

    // Header lines that would split the request are refused.
    LogCapture log;
    auto other = HttpRequest::Get(server.Url("/time"));
    // CR LF ends a header line, so this value would add a second header, "Injected: yes", to the
    // request.
    EXPECT_FALSE(other->SetRequestHeader("X-Bad", "a\r\nInjected: yes"));
    EXPECT_FALSE(other->SetRequestHeader("Bad Name", "x"));
    EXPECT_FALSE(other->SetRequestHeader("", "x"));
    EXPECT_FALSE(request->SetRequestHeader("X-Late", "x"));  // already sent
    // One error for each of the four refused calls, including the late one on the request that was
    // already sent.
    EXPECT_EQ(log.Count(LogType::Error), 4);
}

TEST(Http, ResponseHeadersKeepDeliveredNamesAndOrder) {
    TestHttpServer server([](const TestRequest&) {
        // Written out by hand to control the exact spelling, order and folding of the header
        // lines. Content-Length has to match the two bytes of "ok", or the transfer would fail.
        return std::string(
            "HTTP/1.1 200 OK\r\n"
            "CACHE-CONTROL: max-age=60\r\n"
            "date: Wed, 03 Jan 2024 10:00:00 GMT\r\n"
            "X-Folded: first\r\n"
            "  second\r\n"
            "Set-Cookie: a=1\r\n"
            "Set-Cookie: b=2\r\n"
            "Content-Length: 2\r\n"
            "Connection: close\r\n"
            "\r\n"
            "ok");
    });
    auto request = HttpRequest::Get(server.Url("/"));
    request->Send();
    RunToCompletion(*request);
    ASSERT_FALSE(request->IsNetworkError()) << request->Error();
    // The folded line is joined with a single space, giving "first second", and the repeated
    // Set-Cookie stays as two entries. The status line is not part of the list.
    const std::vector<HttpRequest::Header> expected = {
        {"CACHE-CONTROL", "max-age=60"}, {"date", "Wed, 03 Jan 2024 10:00:00 GMT"},
        {"X-Folded", "first second"},    {"Set-Cookie", "a=1"},
        {"Set-Cookie", "b=2"},           {"Content-Length", "2"},
        {"Connection", "close"},
    };
    EXPECT_EQ(request->ResponseHeaders(), expected);
    EXPECT_EQ(request->ResponseHeader("cache-control"), "max-age=60");
    // With repeated headers the lookup returns the first one; a caller that needs them all has to
    // walk ResponseHeaders.
    EXPECT_EQ(request->ResponseHeader("set-cookie"), "a=1");
}

TEST(Http, RedirectsAreFollowedAndOnlyTheFinalHeadersKept) {
    TestHttpServer server([](const TestRequest& req) {
        if (req.target == "/old") return MakeResponse(302, "Found", "", {{"Location", "/new"}, {"X-Hop", "1"}});
        if (req.target == "/to-file") return MakeResponse(302, "Found", "", {{"Location", "file:///etc/hostname"}});
        return MakeResponse(200, "OK", "arrived", {{"X-Final", "yes"}});
    });
    auto request = HttpRequest::Get(server.Url("/old"));
    request->Send();
    RunToCompletion(*request);
    ASSERT_FALSE(request->IsNetworkError()) << request->Error();
    EXPECT_EQ(request->Text(), "arrived");
    EXPECT_EQ(request->ResponseHeader("X-Final"), "yes");
    // X-Hop came with the 302 reply, so headers collected for one hop must be dropped when the
    // next response starts.
    EXPECT_EQ(request->ResponseHeader("X-Hop"), std::nullopt);

    // A server cannot send us to a local file.
    auto toFile = HttpRequest::Get(server.Url("/to-file"));
    // A file URL is accepted when the caller asks for it directly, as FileUrlsGoThroughTheSameApi
    // shows, so redirects need a stricter rule than first URLs.
    toFile->Send();
    RunToCompletion(*toFile);
    EXPECT_TRUE(toFile->IsNetworkError());
    EXPECT_EQ(toFile->Text(), "");
}

TEST(Http, NotFoundIsAnHttpErrorWithCodeStatusLineAndBody) {
    TestHttpServer server([](const TestRequest&) { return MakeResponse(404, "Not Found", "no such thing"); });
    // The 404 body is not an image. Had the handler been given it, decoding would have failed and
    // left an error, which the last check would catch.
    auto handler = std::make_shared<ImageDownloadHandler>();
    auto request = HttpRequest::Get(server.Url("/missing"));
    request->SetDownloadHandler(handler);
    request->Send();
    RunToCompletion(*request);
    EXPECT_TRUE(request->IsHttpError());
    EXPECT_FALSE(request->IsNetworkError());
    EXPECT_EQ(request->ResponseCode(), 404);
    EXPECT_EQ(request->Error(), "HTTP/1.1 404 Not Found");
    // An HTTP error keeps the body, so callers can still read the server's explanation.
    EXPECT_EQ(request->Text(), "no such thing");
    EXPECT_FALSE(handler->IsFinished());  // handlers only see good responses
    EXPECT_EQ(handler->Error(), "");
}

TEST(Http, NetworkErrors) {
    // A server slower than the request's time-out.
    {
        // The callback needs the server it belongs to, which is not built yet. The pointer is set
        // before any request is sent, so the callback does not see null, and being declared first
        // it outlives the server.
        TestHttpServer* self = nullptr;
        TestHttpServer server([&](const TestRequest&) {
            // Holds the reply back. The callback runs on another thread than the test, which goes
            // on polling meanwhile.
            self->WaitForRelease();
            return MakeResponse(200, "OK", "late");
        });
        self = &server;
        auto request = HttpRequest::Get(server.Url("/slow"));
        // Must expire well before RunToCompletion's ten-second deadline, or the helper would fail
        // first.
        request->SetTimeout(0.3);
        request->Send();
        RunToCompletion(*request);
        EXPECT_TRUE(request->IsNetworkError());
        EXPECT_FALSE(request->IsHttpError());
        // Leaving out the first letter accepts both "Timed out" and "timed out".
        EXPECT_NE(request->Error().find("imed out"), std::string::npos) << request->Error();
    }
    // A body shorter than its Content-Length: the server closes early.
    {
        // The header promises 100 bytes but the body has 11, so the close comes too early.
        TestHttpServer server([](const TestRequest&) {
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly a part");
        });
        auto request = HttpRequest::Get(server.Url("/cut"));
        request->Send();
        RunToCompletion(*request);
        EXPECT_TRUE(request->IsNetworkError());
        // The status line arrived before the cut, so the code stays 200. A good code alone does
        // not mean a complete body; check IsNetworkError as well.
        EXPECT_EQ(request->ResponseCode(), 200);
        EXPECT_FALSE(request->Error().empty());
    }
    // A chunked body that stops before its last chunk.
    {
        // The five-byte chunk is complete, but the zero-size chunk that marks the end is missing.
        // Without that check a cut body would pass for a whole one.
        TestHttpServer server([](const TestRequest&) {
            return std::string(
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n");
        });
        auto request = HttpRequest::Get(server.Url("/chunks"));
        request->Send();
        RunToCompletion(*request);
        EXPECT_TRUE(request->IsNetworkError());
    }
    // Nobody listening, a URL curl cannot use, schemes we do not allow.
    for (const char* url : {"http://127.0.0.1:1/", "http://[::1", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        // Get accepts any of these; the failure shows up as a network error after Send, so callers
        // have one place to look. The second URL lacks its closing bracket.
        auto request = HttpRequest::Get(url);
        request->Send();
        RunToCompletion(*request);
        EXPECT_TRUE(request->IsNetworkError()) << url;
        EXPECT_FALSE(request->Error().empty()) << url;
    }
}

TEST(Http, AbortStopsARequestInFlight) {
    TestHttpServer* self = nullptr;
    TestHttpServer server([&](const TestRequest&) {
        self->WaitForRelease();
        return MakeResponse(200, "OK", "late");
    });
    self = &server;
    auto request = HttpRequest::Get(server.Url("/slow"));
    request->Send();
    // A few rounds get the transfer going, so the abort hits a running request. It cannot finish
    // by itself because the server is holding its reply.
    for (int i = 0; i < 5; ++i) {
        Http::Poll();
        Http::WaitForActivity(5);
    }
    EXPECT_FALSE(request->IsDone());
    // Takes effect at once: the request is done and off the active list without another Poll, and
    // the abort is reported as a network error.
    request->Dispose();
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_EQ(request->Error(), "Request aborted");
    EXPECT_EQ(Http::ActiveRequestCount(), 0);
    Http::Poll();  // nothing left to finish
    EXPECT_EQ(request->Text(), "");
}

TEST(Http, FormAndRawPostsArriveIntact) {
    TestHttpServer server([](const TestRequest&) { return MakeResponse(200, "OK", "ok"); });
    // Both names and values contain characters that have a meaning in form data, such as "&" and
    // "=", so both sides need encoding.
    auto form = HttpRequest::Post(
        server.Url("/form"),
        {{"name", "a b&c=d"}, {"symbols", "100% +/?#"}, {"empty", ""}, {"ключ", "é"}, {"a&b", "x=y"}});
    const std::string json = R"({"score":12,"name":"Zoë"})";
    auto raw = HttpRequest::PostRaw(server.Url("/json"), json, "application/json");
    form->Send();
    // The form finishes before the raw post is sent, which fixes the order of the entries in
    // Received.
    RunToCompletion(*form);
    raw->Send();
    RunToCompletion(*raw);
    ASSERT_FALSE(form->IsNetworkError() || form->IsHttpError()) << form->Error();
    ASSERT_FALSE(raw->IsNetworkError() || raw->IsHttpError()) << raw->Error();

    const std::vector<TestRequest> received = server.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // A space becomes "+", so a real plus sign must become "%2B". Other text is encoded by its
    // UTF-8 bytes, for example "к" as "%D0%BA". An empty value keeps its name and "=".
    EXPECT_EQ(received[0].body,
              "name=a+b%26c%3Dd&symbols=100%25+%2B%2F%3F%23&empty=&%D0%BA%D0%BB%D1%8E%D1%87=%C3%A9&a%26b=x%3Dy");
    EXPECT_EQ(received[1].method, "POST");
    EXPECT_EQ(received[1].Header("Content-Type"), "application/json");
    EXPECT_EQ(received[1].body, json);
    // libcurl can add "Expect: 100-continue" to a post and then hold the body until the server
    // answers, so the header has to stay off.
    EXPECT_FALSE(received[1].HasHeader("Expect"));
}

TEST(Http, ContentBundleIsSavedUnderASafeNameOnly) {
    TempDir dir;
    // The test never creates this folder; saving the first bundle has to.
    const std::string bundles = dir / "bundles";
    // "?name=" chooses the Content-Disposition file name the server sends.
    TestHttpServer server([](const TestRequest& req) {
        std::vector<std::pair<std::string, std::string>> headers;
        // The 6 below is the length of "?name=". The rest of the target goes into the header as it
        // stands, without decoding.
        const size_t name = req.target.find("?name=");
        if (name != std::string::npos) {
            headers.emplace_back("Content-Disposition", "attachment; filename=\"" + req.target.substr(name + 6) + "\"");
        }
        return MakeResponse(200, "OK", "bundle bytes", headers);
    });

    struct Case {
        std::string target;     // on the server
        std::string givenName;  // the handler's explicit name
        std::string savedAs;    // relative to the bundles folder; "" = refused
    };
    // Without an explicit name or a Content-Disposition header, the name is the last part of the
    // URL path, without the query and then decoded: "level%201.bundle?v=3" gives "level 1.bundle".
    // The order matters for "..%2F..%2Fescape.bin": it decodes to "../../escape.bin" and is
    // refused, whereas splitting after decoding would leave a plain "escape.bin". An explicit name
    // may contain a sub-folder.
    const std::vector<Case> cases = {
        {"/files/level%201.bundle?v=3", "", "level 1.bundle"},
        {"/files/x?name=from-server.bin", "", "from-server.bin"},
        {"/files/y", "sub/chosen.bin", "sub/chosen.bin"},
        {"/files/z?name=../escape.bin", "", ""},
        {"/files/z?name=/tmp/abs.bin", "", ""},
        {"/files/..%2F..%2Fescape.bin", "", ""},
        {"/files/w", "../../escape.bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " " + c.givenName);
        LogCapture log;
        auto handler = std::make_shared<ContentBundleDownloadHandler>(bundles, c.givenName);
        auto request = HttpRequest::Get(server.Url(c.target));
        request->SetDownloadHandler(handler);
        request->Send();
        RunToCompletion(*request);
        // A refused name does not fail the request. The transfer itself succeeded, so callers must
        // also ask the handler.
        ASSERT_FALSE(request->IsNetworkError() || request->IsHttpError()) << request->Error();
        if (c.savedAs.empty()) {
            EXPECT_FALSE(handler->IsFinished());
            EXPECT_NE(handler->Error().find("refused"), std::string::npos) << handler->Error();
            EXPECT_TRUE(log.Contains(LogType::Error, "refused"));
            EXPECT_EQ(handler->SavedPath(), "");
        } else {
            EXPECT_TRUE(handler->IsFinished()) << handler->Error();
            EXPECT_EQ(handler->SavedPath(), bundles + "/" + c.savedAs);
            EXPECT_EQ(Files::ReadAllText(bundles + "/" + c.savedAs), "bundle bytes");
        }
    }
    // Nothing was written outside the folder, and only the good files inside.
    EXPECT_FALSE(Files::Exists(dir / "escape.bin"));
    // From the bundles folder, "../escape.bin" would land in the TempDir and "../../escape.bin"
    // beside it, hence the two places checked.
    EXPECT_FALSE(Files::Exists(Files::ParentDirectory(dir.Path()) + "/escape.bin"));
    // Three files were saved, but EnumerateFiles does not look into sub-folders, so sub/chosen.bin
    // is not counted.
    EXPECT_EQ(Files::EnumerateFiles(bundles).size(), 2u);
    EXPECT_EQ(Files::EnumerateFiles(dir.Path()).size(), 0u);
}

TEST(Http, ImageResponseIsDecodedToRgba) {
    // A 3x2 RGB PNG: red, green, blue / white, black, grey.
    const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
    std::string png;
    // The writer may deliver the PNG in several pieces, so the callback appends to the string
    // passed as context. The last argument is the row stride: 3 pixels of 3 bytes make 9.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &png, 3, 2, 3, rgb, 3 * 3);
    ASSERT_FALSE(png.empty());

    TestHttpServer server([&](const TestRequest& req) {
        // Twenty bytes keep the PNG signature but cut the first chunk short, so the data looks
        // like a PNG and still cannot be decoded.
        const std::string body = req.target == "/image.png" ? png : png.substr(0, 20);
        return MakeResponse(200, "OK", body, {{"Content-Type", "image/png"}});
    });

    auto handler = std::make_shared<ImageDownloadHandler>();
    auto request = HttpRequest::Get(server.Url("/image.png"));
    request->SetDownloadHandler(handler);
    request->Send();
    RunToCompletion(*request);
    ASSERT_TRUE(handler->IsFinished()) << handler->Error();
    const platform::Image& image = handler->GetImage();
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    ASSERT_EQ(image.pixels.size(), 3u * 2u * 4u);
    // The RGB source gains an alpha of 255. Red and green lead and grey comes last, which also
    // shows that the rows are not flipped.
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels.begin(), image.pixels.begin() + 8),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels.end() - 4, image.pixels.end()),
              (std::vector<std::uint8_t>{128, 128, 128, 255}));

    LogCapture log;
    auto brokenHandler = std::make_shared<ImageDownloadHandler>();
    auto broken = HttpRequest::Get(server.Url("/broken.png"));
    broken->SetDownloadHandler(brokenHandler);
    broken->Send();
    RunToCompletion(*broken);
    // The broken image arrived in full as far as HTTP is concerned; the failure belongs to the
    // handler alone.
    EXPECT_FALSE(broken->IsNetworkError());
    EXPECT_FALSE(brokenHandler->IsFinished());
    EXPECT_FALSE(brokenHandler->Error().empty());
    EXPECT_TRUE(log.Contains(LogType::Error, "/broken.png"));
}

TEST(Http, FileUrlsGoThroughTheSameApi) {
    TempDir dir;
    ASSERT_TRUE(Files::WriteAllTextAtomic(dir / "level.json", "{\"level\":1}"));
    auto request = HttpRequest::Get("file://" + (dir / "level.json"));
    request->Send();
    RunToCompletion(*request);
    EXPECT_FALSE(request->IsNetworkError()) << request->Error();
    // A file transfer has no HTTP status, and that absence must not count as a bad one.
    EXPECT_FALSE(request->IsHttpError());
    EXPECT_EQ(request->Text(), "{\"level\":1}");

    auto missing = HttpRequest::Get("file://" + (dir / "none.json"));
    missing->Send();
    RunToCompletion(*missing);
    // A missing file is a network error, not a 404.
    EXPECT_TRUE(missing->IsNetworkError());
    EXPECT_FALSE(missing->Error().empty());
}

TEST(Http, FormEncodingAndPercentDecoding) {
    // Form rules differ from plain URL encoding: a space turns into "+" and "~" is encoded, while
    // "*", "-", "." and "_" stay.
    EXPECT_EQ(Http::FormEncode({{"a b", "c&d=e"}, {"x", "~*-._/"}}), "a+b=c%26d%3De&x=%7E*-._%2F");
    EXPECT_EQ(Http::FormEncode({}), "");
    // Hex digits work in either case. "%zz" is not hex and "%4" is too short, so both stay as they
    // are.
    EXPECT_EQ(Http::PercentDecode("a%20b%2f%2Fc%zz%4"), "a b//c%zz%4");
}
