#pragma once
// HTTP (and file://) requests on libcurl's multi interface (in the browser, on its fetch API:
// same-origin or CORS only, no file://).
//
// No threads and no callbacks into game code: Send() starts a request, Http::Poll() (the
// frame loop calls it once per frame) moves every request on, and the caller reads the
// state of its request when it likes:
//
//     auto request = HttpRequest::Get("https://example.org/time");
//     request->SetTimeout(5);
//     request->Send();
//     ... each frame: if (request->IsDone()) { if (request->IsNetworkError() || request->IsHttpError())
//                                                  Log::Warning(request->Error());
//                                              else Use(request->Text()); }
//
// A request in flight is kept alive by Http until it is done, so dropping the last
// reference does not cancel it; Abort() does. The body is kept in memory; a download
// handler can turn it into something else once it has arrived whole (an image, a file).
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/image.h"

namespace platform {

class HttpRequest;

// Processes a response body once it has arrived whole and without error (no network
// error, response code below 400). Install with HttpRequest::SetDownloadHandler().
class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;

    // True once the body has been processed successfully.
    bool IsFinished() const { return _finished; }
    // Why processing failed ("" when it did not, or has not run).
    const std::string& Error() const { return _error; }

protected:
    // Runs once, on the main thread, from Http::Poll(). Return false after Fail() to
    // report that the body could not be used.
    virtual bool Process(const HttpRequest& request) = 0;
    bool Fail(std::string message);

private:
    friend class HttpRequest;
    void Run(const HttpRequest& request);

    bool _finished = false;
    std::string _error;
};

// Decodes a PNG or JPEG body into RGBA8 pixels.
class ImageDownloadHandler : public DownloadHandler {
public:
    const Image& GetImage() const { return _image; }

protected:
    bool Process(const HttpRequest& request) override;

private:
    Image _image;
};

// Saves the body as a file inside `folder` (created when missing). The file name is
// `fileName` when given, else the one in the response's Content-Disposition header, else
// the last segment of the URL's path. Names that would leave the folder are refused
// (error logged, nothing written). The write is atomic.
class ContentBundleDownloadHandler : public DownloadHandler {
public:
    explicit ContentBundleDownloadHandler(std::string folder, std::string fileName = {});
    // Where the file was written ("" until then).
    const std::string& SavedPath() const { return _savedPath; }

protected:
    bool Process(const HttpRequest& request) override;

private:
    std::string _folder;
    std::string _fileName;
    std::string _savedPath;
};

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    using Header = std::pair<std::string, std::string>;
    using FormFields = std::vector<std::pair<std::string, std::string>>;

    // Requests are made here and started with Send(). Urls may be http://, https:// or
    // file://; redirects are followed (to http and https only).
    static std::shared_ptr<HttpRequest> Get(std::string url);
    // A form POST, application/x-www-form-urlencoded (see Http::FormEncode).
    static std::shared_ptr<HttpRequest> Post(std::string url, const FormFields& formFields);
    // A POST of `body` as it is, e.g. UTF-8 JSON with "application/json".
    static std::shared_ptr<HttpRequest> PostRaw(std::string url, std::string body, std::string contentType);

    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // ---- before Send() ----
    // Adds or replaces a request header. Refused (false, error logged) when the name is not
    // a header name or the value holds a line break, or the request was already sent.
    bool SetRequestHeader(const std::string& name, const std::string& value);
    // Limit for the whole transfer, connection included; 0 (the default) means none.
    void SetTimeout(double seconds);
    void SetDownloadHandler(std::shared_ptr<DownloadHandler> handler);
    // Starts the request. A second call is an error and does nothing.
    void Send();

    // ---- while and after polling ----
    bool IsSent() const { return _sent; }
    bool IsDone() const { return _done; }
    // Received share of the body, 0..1 (0 while the size is unknown, 1 once done).
    float DownloadProgress() const;
    // The HTTP status code of the final response (0 before one arrived, and for file://).
    long ResponseCode() const { return _responseCode; }
    // The transfer itself failed: no connection, time-out, body cut short, aborted, ...
    bool IsNetworkError() const { return _networkError; }
    // A response arrived with a code of 400 or above.
    bool IsHttpError() const { return !_networkError && _responseCode >= 400; }
    // curl's message for a network error, the status line ("HTTP/1.1 404 Not Found") for
    // an HTTP error, else "".
    const std::string& Error() const { return _error; }

    // The first header of that name (compared without case), as delivered.
    std::optional<std::string> ResponseHeader(std::string_view name) const;
    // Every header of the final response, names as delivered, in delivery order.
    const std::vector<Header>& ResponseHeaders() const { return _responseHeaders; }
    std::span<const std::uint8_t> Bytes() const;
    const std::string& Text() const { return _body; }
    DownloadHandler* Handler() const { return _handler.get(); }

    const std::string& Url() const { return _url; }
    const std::string& Method() const { return _method; }

    // Cancels a request in flight: it is done, with a network error "Request aborted".
    void Abort();
    // Aborts and releases the body, the headers and the handler.
    void Dispose();

private:
    struct PrivateTag {};

public:
    HttpRequest(PrivateTag, std::string url, std::string method);

private:
    friend class Http;
    struct Transfer;

    // The transport's result: 0 when the transfer completed, else its own error code.
    void Finish(int transportResult);
    void ReleaseTransfer();
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);

    std::string _url;
    std::string _method;
    std::string _requestBody;
    std::vector<Header> _requestHeaders;
    long _timeoutMs = 0;
    std::shared_ptr<DownloadHandler> _handler;

    std::unique_ptr<Transfer> _transfer;  // the curl handle, while sent
    bool _sent = false;
    bool _done = false;
    bool _networkError = false;
    long _responseCode = 0;
    std::string _statusLine;
    std::string _error;
    std::vector<Header> _responseHeaders;
    std::string _body;
};

class Http {
public:
    // Requests are polled once per frame, after the late-frame steps, on the main thread:
    // takes that slot (engine/engine.h); the layer's registration calls it.
    static void JoinFrameLoop();
    // Moves every request in flight on and finishes those that are done (their handlers
    // run here). Never blocks. Call once per frame.
    static void Poll();
    // Sleeps until a request has something to do or `maxMs` passed; returns at once when
    // nothing is in flight. For loops that wait on requests outside the frame loop (tests,
    // tools).
    static void WaitForActivity(int maxMs);
    static int ActiveRequestCount();

    // application/x-www-form-urlencoded: name=value pairs joined by '&', letters, digits
    // and "*-._" kept, space as '+', every other byte as %XX.
    static std::string FormEncode(const HttpRequest::FormFields& fields);
    // Decodes %XX escapes (and nothing else).
    static std::string PercentDecode(std::string_view text);

private:
    friend class HttpRequest;
    static bool Start(const std::shared_ptr<HttpRequest>& request);
    static void Stop(HttpRequest& request);
};

}  // namespace platform
