/*
 * Parses and prints dotted version numbers. TryParse does all the checking and Parse only turns
 * its refusal into an exception; ToString writes the parts back, leaving out trailing ones that
 * are -1.
 */
#include "platform/text/version.h"

#include <cstdint>

namespace platform {

namespace {
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

bool Version::TryParse(std::string_view text, Version& out) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    int parts[4] = {-1, -1, -1, -1};
    int count = 0;
    std::size_t i = 0;
    while (true) {
        // Reached with four parts only after a further dot, so "1.2.3.4." fails here too.
        if (count == 4) return false;
        std::int64_t value = 0;
        const std::size_t start = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
            // Checking after every digit keeps value small enough that the next multiplication by
            // ten cannot overflow 64 bits.
            if (value > INT32_MAX) return false;
        }
        // No digit was read: empty text, a doubled or trailing dot, or a sign.
        if (i == start) return false;
        parts[count++] = static_cast<int>(value);
        if (i == text.size()) break;
        if (text[i] != '.') return false;
        ++i;
    }
    if (count < 2) return false;
    out = Version(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

Version Version::Parse(std::string_view text) {
    Version v;
    if (!TryParse(text, v))
        throw VersionFormatError("'" + std::string(text) +
                                 "' is not a version number (major.minor[.build[.revision]])");
    return v;
}

std::string Version::ToString() const {
    std::string out = std::to_string(major);
    out += '.';
    out += std::to_string(minor);
    if (build >= 0) {
        out += '.';
        out += std::to_string(build);
        // Nested so that a revision without a build is never printed in the build's place.
        if (revision >= 0) {
            out += '.';
            out += std::to_string(revision);
        }
    }
    return out;
}

}  // namespace platform
