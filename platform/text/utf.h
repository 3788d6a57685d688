#pragma once
// UTF-8 <-> UTF-16. Strings are UTF-8 everywhere; UTF-16 is for code that counts or indexes 16-bit
// code units. Malformed input never fails: an invalid UTF-8 sequence (overlong, surrogate, beyond
// U+10FFFF, truncated) or an unpaired surrogate becomes U+FFFD, one per maximal bad subpart.

#include <string>
#include <string_view>

namespace platform {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
std::string ToUtf8(char32_t codePoint);  // U+FFFD for a surrogate or a value beyond U+10FFFF

// Reads one code point at `pos` and moves `pos` past it (past the bad bytes for U+FFFD).
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t codePoint);
bool IsValidUtf8(std::string_view text);
// Length in UTF-16 code units, as a 16-bit string would count it.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace platform
