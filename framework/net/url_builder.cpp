/*
 * Collects the URL text in _sb while _lastPart remembers which part was written last. Each append
 * first asks Require whether its part may follow, then adds its text and moves _lastPart on.
 * SetUrl works _lastPart out from a given text, so that appending can continue from there.
 */
#include "framework/net/url_builder.h"

#include "platform/text/url.h"

const char* UrlBuilderPartName(UrlBuilder::EPart part) {
    switch (part) {
        case UrlBuilder::EPart::NULL_: return "NULL";
        case UrlBuilder::EPart::SCHEME: return "SCHEME";
        case UrlBuilder::EPart::AUTH: return "AUTH";
        case UrlBuilder::EPart::PATH: return "PATH";
        case UrlBuilder::EPart::QUERY: return "QUERY";
    }
    // Reached only by a number cast to EPart that matches no enumerator.
    return "UNKNOWN";
}

// Callers ask this before touching _sb, which is what keeps the text unchanged on a throw.
void UrlBuilder::Require(bool allowed) const {
    if (!allowed) throw UrlBuilderException(std::string("Invalid call. _lastPart = ") + UrlBuilderPartName(_lastPart));
}

UrlBuilder& UrlBuilder::Reset() {
    _sb.clear();
    _lastPart = EPart::NULL_;
    return *this;
}

UrlBuilder& UrlBuilder::SetUrl(const std::string& url) {
    EPart last = EPart::NULL_;
    // Looked for first, because a query may itself hold slashes or colons.
    if (url.find('?') != std::string::npos) {
        last = EPart::QUERY;
    } else if (url.find('/') == std::string::npos) {
        last = url.find(':') != std::string::npos ? EPart::SCHEME : EPart::NULL_;
    } else {
        const std::size_t slash = url.rfind('/');
        if (slash <= 1) throw UrlBuilderException("Invalid slash placement: " + std::to_string(slash));
        // Nothing after "//" is a path yet.
        last = url[slash - 1] == '/' ? EPart::AUTH : EPart::PATH;
    }
    _sb = url;
    _lastPart = last;
    return *this;
}

UrlBuilder& UrlBuilder::AppendScheme(const std::string& scheme) {
    Require(_lastPart == EPart::NULL_);
    _sb.append(scheme).append(":");
    _lastPart = EPart::SCHEME;
    return *this;
}

UrlBuilder& UrlBuilder::AppendAuthority(const std::string& host, const std::string& user, int port) {
    Require(_lastPart == EPart::SCHEME);
    _sb += "//";
    if (!user.empty()) _sb.append(user).append("@");
    _sb += host;
    // Port 0 is written out as ":0".
    if (port >= 0) _sb.append(":").append(std::to_string(port));
    _lastPart = EPart::AUTH;
    return *this;
}

UrlBuilder& UrlBuilder::AppendPath(const std::string& path) {
    // The authority may be skipped, so scheme "file" and path "a" give "file:/a".
    Require(_lastPart == EPart::SCHEME || _lastPart == EPart::AUTH || _lastPart == EPart::PATH);
    // front() below needs at least one character.
    if (path.empty()) throw UrlBuilderException("Invalid path: the path is empty");
    if (path.front() != '/') _sb.append("/");
    _sb.append(path);
    _lastPart = EPart::PATH;
    return *this;
}

UrlBuilder& UrlBuilder::AppendQuery(const std::string& key, const std::string& value, bool doUrlEncode) {
    Require(_lastPart == EPart::PATH || _lastPart == EPart::QUERY);
    // The first pair opens the query and later ones join it, as in "?k=1&m=2".
    _sb.append(_lastPart == EPart::PATH ? "?" : "&");
    _sb.append(doUrlEncode ? UrlEncode(key) : key).append("=").append(doUrlEncode ? UrlEncode(value) : value);
    _lastPart = EPart::QUERY;
    return *this;
}

std::string UrlBuilder::UrlEncode(const std::string& str) { return platform::UrlEscape(str); }
