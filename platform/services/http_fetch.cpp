#ifdef __EMSCRIPTEN__
// The browser's transport of HttpRequest: emscripten's fetch API (XMLHttpRequest underneath).
// The browser completes transfers between frames; its callbacks only note that, and
// Http::Poll() finishes the requests on the frame loop as the native transport does. Pages
// reach their own origin, or servers that allow them by CORS; file:// is not there.

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

#include "platform/core/log.h"
#include "platform/services/http.h"

namespace platform {

namespace {

// What the browser's callbacks may touch.
struct FetchFlags {
    bool completed = false;  // the browser is done with it (success or failure)
    bool closing = false;    // closed by us: its callbacks change nothing
};

}  // namespace

struct HttpRequest::Transfer {
    emscripten_fetch_t* fetch = nullptr;
    std::vector<std::string> headerStrings;  // names and values, alive while the fetch runs
    std::vector<const char*> headerPointers;
    FetchFlags flags;

    ~Transfer() {
        if (fetch != nullptr) {
            flags.closing = true;
            emscripten_fetch_close(fetch);
        }
    }
};

namespace {

struct HttpState {
    std::vector<std::shared_ptr<HttpRequest>> active;

    ~HttpState() {
        const std::vector<std::shared_ptr<HttpRequest>> inFlight = active;
        for (const auto& request : inFlight) request->Abort();
        active.clear();
    }
};

HttpState& State() {
    static HttpState state;
    return state;
}

void OnFetchDone(emscripten_fetch_t* fetch) {
    auto* flags = static_cast<FetchFlags*>(fetch->userData);
    if (flags != nullptr && !flags->closing) flags->completed = true;
}

// Status 0: the browser got no response (no connection, refused by CORS, timed out).
constexpr int kNoResponse = 1;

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
    if (!Http::Start(shared_from_this())) {
        _error = "the browser cannot make this request";
        Finish(kNoResponse);
    }
}

float HttpRequest::DownloadProgress() const {
    if (_done) return 1.0f;
    if (!_transfer || _transfer->fetch == nullptr || _transfer->fetch->totalBytes == 0) return 0.0f;
    return std::min(1.0f,
                    static_cast<float>(static_cast<double>(_transfer->fetch->dataOffset + _transfer->fetch->numBytes) /
                                       static_cast<double>(_transfer->fetch->totalBytes)));
}

void HttpRequest::Finish(int transportResult) {
    _done = true;
    if (_transfer && _transfer->fetch != nullptr) {
        emscripten_fetch_t* fetch = _transfer->fetch;
        _responseCode = fetch->status;
        if (fetch->data != nullptr && fetch->numBytes > 0) _body.assign(fetch->data, fetch->numBytes);
        const size_t length = emscripten_fetch_get_response_headers_length(fetch);
        if (length > 0) {
            std::string raw(length + 1, '\0');
            emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
            raw.resize(length);
            _statusLine = fmt::format("HTTP {} {}", fetch->status, fetch->statusText);
            _responseHeaders.clear();
            size_t start = 0;
            while (start < raw.size()) {
                size_t end = raw.find('\n', start);
                if (end == std::string::npos) end = raw.size();
                OnHeader(raw.data() + start, 1, end - start, this);
                start = end + 1;
            }
        }
        if (_responseCode == 0) {
            transportResult = kNoResponse;
            _error = fetch->statusText[0] != '\0' ? std::string(fetch->statusText)
                                                  : std::string("no response (no connection, or refused by CORS)");
        }
    }
    if (transportResult != 0) {
        _networkError = true;
        _responseCode = 0;
        if (_error.empty()) _error = "no response";
    } else if (_responseCode >= 400) {
        _error = _statusLine.empty() ? fmt::format("HTTP {}", _responseCode) : _statusLine;
    }
    _transfer.reset();
    if (_handler && !IsNetworkError() && !IsHttpError()) _handler->Run(*this);
}

// ---- Http ----

bool Http::Start(const std::shared_ptr<HttpRequest>& request) {
    HttpRequest* self = request.get();
    if (self->_url.rfind("http://", 0) != 0 && self->_url.rfind("https://", 0) != 0 &&
        self->_url.find("://") != std::string::npos) {
        Log::Error(fmt::format("Http: cannot start {} {}: the browser fetches http and https only", self->_method,
                               self->_url));
        return false;
    }
    auto transfer = std::make_unique<HttpRequest::Transfer>();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, self->_method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = &OnFetchDone;
    attr.onerror = &OnFetchDone;
    attr.userData = &transfer->flags;
    attr.timeoutMSecs = static_cast<unsigned long>(self->_timeoutMs);
    for (const HttpRequest::Header& header : self->_requestHeaders) {
        transfer->headerStrings.push_back(header.first);
        transfer->headerStrings.push_back(header.second);
    }
    for (const std::string& text : transfer->headerStrings) transfer->headerPointers.push_back(text.c_str());
    transfer->headerPointers.push_back(nullptr);
    attr.requestHeaders = transfer->headerPointers.data();
    if (self->_method == "POST") {
        attr.requestData = self->_requestBody.data();
        attr.requestDataSize = self->_requestBody.size();
    }
    HttpRequest::Transfer* raw = transfer.get();
    self->_transfer = std::move(transfer);
    raw->fetch = emscripten_fetch(&attr, self->_url.c_str());
    if (raw->fetch == nullptr) {
        self->_transfer.reset();
        return false;
    }
    State().active.push_back(request);
    return true;
}

void Http::Stop(HttpRequest& request) {
    HttpState& state = State();
    auto it = std::find_if(state.active.begin(), state.active.end(),
                           [&](const std::shared_ptr<HttpRequest>& r) { return r.get() == &request; });
    if (it != state.active.end()) state.active.erase(it);
}

void Http::Poll() {
    HttpState& state = State();
    if (state.active.empty()) return;
    // Finishing runs handlers that may start new requests: work on a copy.
    const std::vector<std::shared_ptr<HttpRequest>> inFlight = state.active;
    for (const auto& request : inFlight) {
        if (!request->_transfer || !request->_transfer->flags.completed) continue;
        Stop(*request);
        request->Finish(0);
    }
}

// The browser runs transfers between frames only: there is nothing to wait on here.
void Http::WaitForActivity(int) {}

int Http::ActiveRequestCount() { return static_cast<int>(State().active.size()); }

}  // namespace platform

#endif  // __EMSCRIPTEN__
