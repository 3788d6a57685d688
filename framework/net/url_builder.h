#pragma once
// Builds a URL part by part (scheme, authority, path, query) and checks that the parts
// come in that order. A call out of order throws UrlBuilderException and leaves the text as
// it was. Every Append and SetUrl returns the builder, so calls chain:
//
//     UrlBuilder().AppendScheme("https").AppendAuthority("example.org").AppendPath("a").AppendQuery("k", "v w")
//     // "https://example.org/a?k=v%20w"

#include <cstdint>
#include <stdexcept>
#include <string>

class UrlBuilderException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UrlBuilder {
public:
    static constexpr const char* LOG_TAG = "[UrlBuilder] ";
    enum class EPart : std::int32_t { NULL_ = 0, SCHEME = 1, AUTH = 2, PATH = 3, QUERY = 4 };

    UrlBuilder() = default;
    explicit UrlBuilder(const std::string& url) { SetUrl(url); }

    UrlBuilder& Reset();
    UrlBuilder& SetUrl(const std::string& url);
    UrlBuilder& AppendScheme(const std::string& scheme);
    // A port below 0 is left out; an empty user too.
    UrlBuilder& AppendAuthority(const std::string& host, const std::string& user = "", int port = -1);
    UrlBuilder& AppendPath(const std::string& path);
    UrlBuilder& AppendQuery(const std::string& key, const std::string& value, bool doUrlEncode = true);
    static std::string UrlEncode(const std::string& str);

    EPart _pLastPart() const { return _lastPart; }
    const std::string& ToString() const { return _sb; }

private:
    void Require(bool allowed) const;

    std::string _sb;
    EPart _lastPart = EPart::NULL_;
};

const char* UrlBuilderPartName(UrlBuilder::EPart part);
