/*
 * Builds GET and POST requests, collects response headers, and turns a received body into an image
 * or a saved bundle file. A request comes from a factory function, accepts headers only until it
 * is sent, and gets its response headers line by line through OnHeader. A download handler's Run
 * passes the request to its Process and records either success or an error text. The encoding
 * helpers near the end serve form posts and the search for a bundle's file name.
 */
#include "platform/services/http.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/core.h>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/services/files.h"

namespace platform {

// ---- download handlers ----

bool DownloadHandler::Fail(std::string message) {
    _error = std::move(message);
    return false;
}

// The old error is cleared first, so the empty check below sees only this run. A Process that
// returns false without calling Fail gets the general message.
void DownloadHandler::Run(const HttpRequest& request) {
    _error.clear();
    _finished = Process(request);
    if (!_finished) {
        if (_error.empty()) _error = "the download handler failed";
        Log::Error(fmt::format("Http: {} {}: {}", request.Method(), request.Url(), _error));
    }
}

bool ImageDownloadHandler::Process(const HttpRequest& request) {
    std::string error;
    std::optional<Image> image = DecodeImage(request.Bytes(), &error);
    if (!image) return Fail("the response is not an image we can decode: " + error);
    _image = std::move(*image);
    return true;
}

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// The casts are needed because tolower is undefined for most negative values, which bytes above
// 127 have where char is signed.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The file name a Content-Disposition header gives: filename*=UTF-8''<escaped> wins
// over filename="<name>" / filename=<token>. Empty when there is none.
std::string DispositionFileName(std::string_view header) {
    // For attachment; filename="a.bin"; filename*=UTF-8''b%20c.bin the first part has no '=' and
    // is skipped, plain becomes "a.bin" and extended "b c.bin". Keeping both until the end lets
    // extended win in either order.
    std::string plain;
    std::string extended;
    while (!header.empty()) {
        const size_t semicolon = header.find(';');
        std::string_view part = Trim(header.substr(0, semicolon));
        header = semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
        const size_t equals = part.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = Trim(part.substr(0, equals));
        std::string_view value = Trim(part.substr(equals + 1));
        if (EqualsIgnoringCase(key, "filename*")) {
            const size_t quote = value.find("''");
            if (quote != std::string_view::npos) extended = Http::PercentDecode(value.substr(quote + 2));
        } else if (EqualsIgnoringCase(key, "filename")) {
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            plain = std::string(value);
        }
    }
    return extended.empty() ? plain : extended;
}

// The last segment of the URL's path, decoded ("" when the path ends with '/').
std::string UrlFileName(std::string_view url) {
    // The query and fragment are cut first, as they may hold slashes of their own:
    // /packs/one%20two.bin?from=a/b gives "one two.bin". A URL with no path after the host gives
    // an empty name, so the host is not taken for a file.
    const size_t cut = url.find_first_of("?#");
    if (cut != std::string_view::npos) url = url.substr(0, cut);
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        url = url.substr(scheme + 3);
        const size_t pathStart = url.find('/');
        url = pathStart == std::string_view::npos ? std::string_view() : url.substr(pathStart);
    }
    const size_t slash = url.rfind('/');
    return Http::PercentDecode(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace

ContentBundleDownloadHandler::ContentBundleDownloadHandler(std::string folder, std::string fileName)
        : _folder(std::move(folder)), _fileName(std::move(fileName)) {}

// Tries the name given to the constructor, then the Content-Disposition header, then the URL. The
// bytes are saved as received, without being parsed as a bundle. _savedPath changes only once the
// file is written, so a failed run leaves it alone.
bool ContentBundleDownloadHandler::Process(const HttpRequest& request) {
    std::string name = _fileName;
    if (name.empty()) {
        if (std::optional<std::string> disposition = request.ResponseHeader("Content-Disposition")) {
            name = DispositionFileName(*disposition);
        }
    }
    if (name.empty()) name = UrlFileName(request.Url());
    if (name.empty()) return Fail("no file name for the content bundle in the response or the URL");
    // The name comes from outside (the server or the URL): it must not leave the folder.
    const std::optional<std::string> path = Files::SafeJoin(_folder, name);
    if (!path) return Fail(fmt::format("refused the content bundle name '{}'", name));
    // SafeJoin lets a name with folders such as "a/b.bin" through, so the parent of the final path
    // is created, not just _folder.
    if (!Files::CreateDirectory(Files::ParentDirectory(*path))) return Fail("cannot create the bundle folder");
    if (!Files::WriteAllBytesAtomic(*path, request.Bytes())) return Fail("cannot write " + *path);
    _savedPath = *path;
    return true;
}

namespace {

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsHeaderNameChar(char c) {
    // RFC 9110 token characters.
    return IsAsciiAlnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

// ---- HttpRequest ----

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) {
    return std::make_shared<HttpRequest>(PrivateTag{}, std::move(url), "GET");
}

std::shared_ptr<HttpRequest> HttpRequest::Post(std::string url, const FormFields& formFields) {
    auto request = std::make_shared<HttpRequest>(PrivateTag{}, std::move(url), "POST");
    request->_requestBody = Http::FormEncode(formFields);
    request->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    return request;
}

// An empty contentType sets no header here; the caller can still add one before sending.
std::shared_ptr<HttpRequest> HttpRequest::PostRaw(std::string url, std::string body, std::string contentType) {
    auto request = std::make_shared<HttpRequest>(PrivateTag{}, std::move(url), "POST");
    request->_requestBody = std::move(body);
    if (!contentType.empty()) request->SetRequestHeader("Content-Type", contentType);
    return request;
}

// The checks come before the list is touched, so a refused header leaves the request as it was. A
// name already present in another letter case has its value replaced instead of being added twice.
bool HttpRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    if (_sent) {
        Log::Error(fmt::format("Http: cannot set header '{}' on {}: the request was already sent", name, _url));
        return false;
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsHeaderNameChar)) {
        Log::Error(fmt::format("Http: refused request header name '{}'", name));
        return false;
    }
    // A line break would end the header and let the rest be read as further headers. The length 3
    // is given because the literal holds a NUL, where a plain C string would end.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        Log::Error(fmt::format("Http: refused the value of request header '{}': it holds a line break", name));
        return false;
    }
    for (Header& header : _requestHeaders) {
        if (EqualsIgnoringCase(header.first, name)) {
            header.second = value;
            return true;
        }
    }
    _requestHeaders.emplace_back(name, value);
    return true;
}

// Kept in milliseconds, and at least 1 for a positive time: 0.0004 seconds rounds to 0 and is
// raised to 1, so it does not become the 0 stored for zero or negative input.
void HttpRequest::SetTimeout(double seconds) {
    _timeoutMs = seconds > 0 ? std::max(1L, static_cast<long>(std::lround(seconds * 1000.0))) : 0;
}

void HttpRequest::SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) { _handler = std::move(handler); }

std::optional<std::string> HttpRequest::ResponseHeader(std::string_view name) const {
    for (const Header& header : _responseHeaders) {
        if (EqualsIgnoringCase(header.first, name)) return header.second;
    }
    return std::nullopt;
}

// A view into _body, not a copy. Dispose replaces _body, so the span must not be used after that.
std::span<const std::uint8_t> HttpRequest::Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(_body.data()), _body.size()};
}

// Does nothing before sending or after completion. shared_from_this needs a shared_ptr to own the
// object, as the factories ensure; the local copy keeps it alive if Stop gives up another
// reference.
void HttpRequest::Abort() {
    if (!_sent || _done) return;
    const std::shared_ptr<HttpRequest> keepAlive = shared_from_this();
    Http::Stop(*this);
    _done = true;
    _networkError = true;
    _error = "Request aborted";
    ReleaseTransfer();
}

void HttpRequest::Dispose() {
    Abort();
    // Assigning a new string is meant to give the memory back, which clear() would not do.
    _body = std::string();
    _responseHeaders = {};
    _handler.reset();
    ReleaseTransfer();
}

// Splits at the first ':', so "Location: a:b" keeps "a:b" as its value. The blank line that ends
// the headers trims to nothing and matches no branch, and a line with no name before the colon is
// dropped. The return value reports the whole input as taken in each case.
size_t HttpRequest::OnHeader(char* data, size_t size, size_t count, void* self) {
    HttpRequest& request = *static_cast<HttpRequest*>(self);
    const std::string_view line = Trim(std::string_view(data, size * count));
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response begins (after a redirect or a "100 Continue"): only the final
        // one's headers count.
        request._statusLine = std::string(line);
        request._responseHeaders.clear();
    } else if (!line.empty() && (data[0] == ' ' || data[0] == '\t') && !request._responseHeaders.empty()) {
        // An obsolete folded continuation of the previous header.
        request._responseHeaders.back().second += ' ';
        request._responseHeaders.back().second += line;
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        request._responseHeaders.emplace_back(std::string(Trim(line.substr(0, colon))),
                                              std::string(Trim(line.substr(colon + 1))));
    }
    return size * count;
}

// The pair ("a b", "1&2") gives a+b=1%262: '&' is 0x26, whose halves 2 and 6 index kHex. Non-ASCII
// text is escaped byte by byte, and the unsigned copy keeps the shift within 0 to 15.
std::string Http::FormEncode(const HttpRequest::FormFields& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto encode = [&](std::string_view text) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (IsAsciiAlnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
                out += c;
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            }
        }
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += '&';
        encode(fields[i].first);
        out += '=';
        encode(fields[i].second);
    }
    return out;
}

// For "%2F" the result is 2 * 16 + 15 = 47, which is '/'. A decoded name can thus hold separators,
// so the bundle handler runs SafeJoin after decoding, not before. Malformed or cut-off escapes
// such as "%zz" and "%4" stay as they are, and '+' is not turned into a space.
std::string Http::PercentDecode(std::string_view text) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void Http::JoinFrameLoop() { Engine::Join(FrameSlot::Http, &Http::Poll); }

}  // namespace platform
