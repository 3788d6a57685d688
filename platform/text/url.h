#pragma once
// Percent-encoding of URL parts.
//
// UrlEscape keeps the RFC 3986 unreserved characters (A-Z a-z 0-9 - . _ ~) and writes every other byte
// of the UTF-8 text as %XX (upper-case hex), so a space is "%20". FormUrlEncode is the
// application/x-www-form-urlencoded variant: the same, but a space is "+".
// UrlUnescape decodes %XX; an escape that is malformed, or whose bytes are not valid UTF-8, stays as it
// was written, and "+" stays "+". FormUrlDecode also turns "+" into a space.

#include <string>
#include <string_view>

namespace platform {

std::string UrlEscape(std::string_view text);
std::string UrlUnescape(std::string_view text);
std::string FormUrlEncode(std::string_view text);
std::string FormUrlDecode(std::string_view text);

}  // namespace platform
