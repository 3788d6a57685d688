#pragma once
// A dotted version number "major.minor[.build[.revision]]" of non-negative 32-bit parts.
// Parts that were not given are -1 and sort before 0, so 1.2 < 1.2.0 < 1.2.1.

#include <compare>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A text that is not a version number, given where one is required.
class VersionFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct Version {
    int major = 0;
    int minor = 0;
    int build = -1;
    int revision = -1;

    constexpr Version() = default;
    constexpr Version(int ma, int mi, int b = -1, int r = -1) : major(ma), minor(mi), build(b), revision(r) {}

    // Two to four parts of decimal digits, white space allowed around the whole text; false (and
    // `out` untouched) for anything else: "1", "1.2.3.4.5", "1..2", "1.-2", "1.x", a part beyond 2^31-1.
    static bool TryParse(std::string_view text, Version& out);
    // The same, throwing VersionFormatError (naming the text) for anything TryParse refuses.
    static Version Parse(std::string_view text);

    std::string ToString() const;  // the parts that were given

    constexpr auto operator<=>(const Version&) const = default;
};

}  // namespace platform
