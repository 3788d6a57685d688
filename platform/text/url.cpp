/*
 * Converts text to and from percent-encoding, with one shared encoder and one shared decoder
 * behind four thin wrappers that differ only in whether '+' stands for a space. Encoding goes byte
 * by byte; decoding gathers neighbouring escapes and runs them through DecodeUtf8, so only whole
 * valid characters are unescaped. Nothing is kept between calls, and malformed input passes
 * through without an error.
 */
#include "platform/text/url.h"

#include "platform/text/utf.h"

namespace platform {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Escape(std::string_view text, bool plusForSpace) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative, and c >> 4 would index before the
        // hex table.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out.push_back(ch);
        } else if (c == ' ' && plusForSpace) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string Unescape(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            // Only a literal '+' can become a space; "%2B" goes through the run below and stays a
            // plus.
            out.push_back(plusIsSpace && text[i] == '+' ? ' ' : text[i]);
            ++i;
            continue;
        }
        // Collect a run of well-formed escapes; its bytes decode together because one character's
        // UTF-8 bytes are escaped one by one.
        const std::size_t runStart = i;
        std::string bytes;
        while (i + 2 < text.size() && text[i] == '%' && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 3;
        }
        if (bytes.empty()) {  // a '%' that starts no escape
            out.push_back('%');
            ++i;
            continue;
        }
        // Valid UTF-8 sequences come out decoded; bytes that are not stay escaped as written.
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t start = pos;
            const char32_t cp = DecodeUtf8(bytes, pos);
            // A broken sequence led by EF ends after at most two bytes, so three bytes led by EF
            // are a genuine U+FFFD.
            const bool bad = cp == 0xFFFD && !(pos - start == 3 && static_cast<unsigned char>(bytes[start]) == 0xEF);
            // Each byte took three characters of text, hence the factor 3: "%C3%28" keeps "%C3",
            // then decodes "(".
            if (bad) out.append(text.substr(runStart + start * 3, (pos - start) * 3));
            else out.append(bytes, start, pos - start);
        }
    }
    return out;
}

}  // namespace

std::string UrlEscape(std::string_view text) { return Escape(text, false); }
std::string FormUrlEncode(std::string_view text) { return Escape(text, true); }
std::string UrlUnescape(std::string_view text) { return Unescape(text, false); }
std::string FormUrlDecode(std::string_view text) { return Unescape(text, true); }

}  // namespace platform
