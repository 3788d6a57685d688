/*
 * Runs transfers on one shared curl multi handle, without threads. Send() passes the request to
 * Start(), which sets up an easy handle and puts the request on the active list. Poll() then lets
 * curl progress, which feeds the body and header callbacks, and takes finished requests through
 * Stop() to Finish(). Stop() has to come before the transfer is released, because an easy handle
 * must leave the multi handle before it is cleaned up.
 */
#ifndef __EMSCRIPTEN__
// The native transport of HttpRequest: libcurl's multi interface, driven by Http::Poll().

#include <curl/curl.h>

#include <algorithm>

#include <fmt/core.h>

#include "platform/core/log.h"
#include "platform/services/http.h"

namespace platform {

// ---- the shared multi handle ----

struct HttpRequest::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // curl writes its error text here during the transfer, so the buffer has to live as long as
    // the handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Set once curl_multi_add_handle has succeeded, so Stop() never removes a handle that was not
    // added.
    bool inMulti = false;

    ~Transfer() {
        // The handle goes first: it still refers to the header list, which curl does not copy.
        if (easy != nullptr) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

namespace {

struct HttpState {
    CURLM* multi = nullptr;
    // These references keep the requests alive while curl holds raw pointers to them.
    std::vector<std::shared_ptr<HttpRequest>> active;

    HttpState() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }
    ~HttpState() {
        // Abort() takes each request off `active`, so work on a copy.
        const std::vector<std::shared_ptr<HttpRequest>> inFlight = active;
        for (const auto& request : inFlight) request->Abort();
        active.clear();
        curl_multi_cleanup(multi);
    }
};

HttpState& State() {
    static HttpState state;
    return state;
}

}  // namespace

// ---- HttpRequest ----

// Here, where the transfer is a complete type.
HttpRequest::HttpRequest(PrivateTag, std::string url, std::string method)
        : _url(std::move(url)), _method(std::move(method)) {}

HttpRequest::~HttpRequest() = default;

void HttpRequest::ReleaseTransfer() { _transfer.reset(); }

void HttpRequest::Send() {
    if (_sent) {
        Log::Error(fmt::format("Http: {} {} was already sent", _method, _url));
        return;
    }
    _sent = true;
    // A failed start still goes through Finish(), so the request is already done, with a network
    // error, when Send() returns.
    if (!Http::Start(shared_from_this())) Finish(CURLE_FAILED_INIT);
}

float HttpRequest::DownloadProgress() const {
    if (_done) return 1.0f;
    if (!_transfer || _transfer->easy == nullptr) return 0.0f;
    curl_off_t expected = -1;
    curl_easy_getinfo(_transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    // curl reports -1 for an unknown size, and 0 would divide by zero. With 250 of 1000 bytes
    // received the result is 0.25.
    if (expected <= 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(_body.size()) / static_cast<double>(expected)));
}

size_t HttpRequest::OnBody(char* data, size_t size, size_t count, void* self) {
    static_cast<HttpRequest*>(self)->_body.append(data, size * count);
    // Any other count would make curl end the transfer with a write error.
    return size * count;
}

void HttpRequest::Finish(int transportResult) {
    _done = true;
    if (_transfer && _transfer->easy != nullptr) {
        long code = 0;
        curl_easy_getinfo(_transfer->easy, CURLINFO_RESPONSE_CODE, &code);
        _responseCode = code;
    }
    if (transportResult != CURLE_OK) {
        _networkError = true;
        const char* detail = _transfer ? _transfer->errorBuffer : "";
        // Copied into _error, because the buffer goes away with the transfer. When curl left it
        // empty, its general text for the error code is used.
        _error = detail[0] != '\0' ? detail : curl_easy_strerror(static_cast<CURLcode>(transportResult));
    } else if (_responseCode >= 400) {
        // For a 404 this is the full status line if one was received, else "HTTP 404".
        _error = _statusLine.empty() ? fmt::format("HTTP {}", _responseCode) : _statusLine;
    }
    _transfer.reset();
    // Comes last, so the handler sees a request whose state is final and whose curl handle is
    // already gone.
    if (_handler && !IsNetworkError() && !IsHttpError()) _handler->Run(*this);
}

// ---- Http ----

bool Http::Start(const std::shared_ptr<HttpRequest>& request) {
    HttpState& state = State();
    auto transfer = std::make_unique<HttpRequest::Transfer>();
    CURL* easy = curl_easy_init();
    if (state.multi == nullptr || easy == nullptr) {
        Log::Error(
            fmt::format("Http: cannot start {} {}: libcurl did not initialise", request->_method, request->_url));
        if (easy != nullptr) curl_easy_cleanup(easy);
        return false;
    }
    // From here the transfer owns the handle, so a later early return frees it too.
    transfer->easy = easy;
    HttpRequest* self = request.get();
    curl_easy_setopt(easy, CURLOPT_URL, self->_url.c_str());
    // Poll() reads this pointer back from a finished handle to find its request.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, self);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    // Keeps curl from using signals, which affect the whole process, for its time-outs.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A server must not be able to redirect us to a local file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "evolve/0.1");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, self);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, self);
    if (self->_timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, self->_timeoutMs);
    if (self->_method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. curl keeps just the pointer given
        // below, so _requestBody must not change while the transfer runs.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(self->_requestBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, self->_requestBody.data());
    }
    // curl would wait for "100 Continue" before sending larger bodies; servers rarely
    // need it and it costs a round trip.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    for (const HttpRequest::Header& header : self->_requestHeaders) {
        // "Name;" is curl's way to send a header with an empty value.
        const std::string line = header.second.empty() ? header.first + ";" : header.first + ": " + header.second;
        transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    if (curl_multi_add_handle(state.multi, easy) != CURLM_OK) {
        Log::Error(fmt::format("Http: cannot start {} {}", self->_method, self->_url));
        return false;
    }
    transfer->inMulti = true;
    self->_transfer = std::move(transfer);
    // Listed only after curl accepted the handle, so a failed start leaves nothing behind for
    // Poll().
    state.active.push_back(request);
    return true;
}

void Http::Stop(HttpRequest& request) {
    HttpState& state = State();
    // A request without a transfer, or one not on the list, passes through here unchanged.
    if (request._transfer && request._transfer->inMulti) {
        curl_multi_remove_handle(state.multi, request._transfer->easy);
        request._transfer->inMulti = false;
    }
    auto it = std::find_if(state.active.begin(), state.active.end(),
                           [&](const std::shared_ptr<HttpRequest>& r) { return r.get() == &request; });
    if (it != state.active.end()) state.active.erase(it);
}

void Http::Poll() {
    HttpState& state = State();
    if (state.active.empty()) return;
    int running = 0;
    curl_multi_perform(state.multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(state.multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        HttpRequest* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        // Copied now, since the message is no longer valid once Stop() removes the handle.
        const CURLcode result = message->data.result;
        auto it = std::find_if(state.active.begin(), state.active.end(),
                               [&](const std::shared_ptr<HttpRequest>& r) { return r.get() == raw; });
        if (it == state.active.end()) continue;
        const std::shared_ptr<HttpRequest> request = *it;  // alive until finished, even if dropped
        // Must precede Finish(), which may run a handler that sends new requests and so changes
        // `active`.
        Stop(*request);
        request->Finish(result);
    }
}

void Http::WaitForActivity(int maxMs) {
    HttpState& state = State();
    // With nothing in flight, curl_multi_poll would sleep for the full time.
    if (state.active.empty() || maxMs <= 0) return;
    // This only waits; the transfers move on at the next Poll().
    curl_multi_poll(state.multi, nullptr, 0, maxMs, nullptr);
}

int Http::ActiveRequestCount() { return static_cast<int>(State().active.size()); }

}  // namespace platform

#endif  // __EMSCRIPTEN__
