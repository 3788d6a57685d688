#pragma once
// MD5 digests (RFC 1321), for checksums and identifiers; not for security.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::array<std::uint8_t, 16> Md5(std::string_view bytes);
// The same digest without OpenSSL (the browser build's Md5).
std::array<std::uint8_t, 16> Md5Portable(std::string_view bytes);
// The digest as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace platform
