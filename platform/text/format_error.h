#pragma once
// Raised for a malformed format string (an unclosed brace, an argument index out of range, a number or
// date pattern that cannot apply). Format strings are written by programmers, so this points at a bug
// in the calling code rather than at bad outside input.

#include <stdexcept>
#include <string>

namespace platform {

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
