/*
 * Provides case mapping, comparison, trimming, splitting and searching for UTF-8 text without
 * using a locale. Operations that depend on character classes step through the text with
 * DecodeUtf8, which moves the position it is given, and then consult UpperOf, LowerOf or
 * IsWhiteSpace; the exact searches work on bytes. The case-insensitive functions fold both sides
 * with UpperOf, so they agree on which characters are equal. Trimming returns views into the
 * caller's text, while splitting, joining and replacing return new strings.
 */
#include "platform/text/string_util.h"

#include "platform/text/utf.h"

namespace platform {

namespace {

// Maps one code point to one code point for ASCII, Latin-1, Latin Extended-A and the basic Greek
// and Cyrillic letters; others come back unchanged. The sharp s (0xDF) has no single capital in
// these ranges and stays as it is.
char32_t UpperOf(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c == 0xB5) return 0x39C;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131) return 'I';
        if (c == 0x17F) return 'S';
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178) return c;
        // In these stretches capitals are even and the small letter follows: 0x101 maps to 0x100.
        // In the others it is the reverse, so 0x13A maps to 0x139.
        const bool oddIsLower = (c < 0x138) || (c >= 0x14A && c < 0x178);
        if (oddIsLower) return (c & 1) ? c - 1 : c;
        return (c & 1) ? c : c - 1;  // 0139..0148 and 0179..017E pair odd upper with even lower
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 0x20;
    // Final sigma shares its capital with the ordinary sigma, so the two compare equal when case
    // is ignored.
    if (c == 0x3C2) return 0x3A3;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// Not an exact inverse of UpperOf: dotless i (0x131) goes up to "I", which comes back down as "i",
// and capital sigma returns as the ordinary small sigma.
char32_t LowerOf(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c == 0x130) return 'i';
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        const bool evenIsUpper = (c < 0x138) || (c >= 0x14A && c < 0x178);
        if (evenIsUpper) return (c & 1) ? c : c + 1;
        return (c & 1) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

template <typename Map>
std::string MapCase(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            // The cast to char relies on both mappings keeping ASCII within ASCII.
            out.push_back(static_cast<char>(map(b)));
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t cp = DecodeUtf8(text, pos);
        // 0xFFFD can also be a real character in the text, encoded as three bytes starting with
        // 0xEF. That case goes through the mapping, which leaves it unchanged.
        if (cp == 0xFFFD && !(pos - start == 3 && b == 0xEF)) {
            out.append(text.substr(start, pos - start));  // keep bytes we do not understand as they are
        } else {
            AppendUtf8(out, map(cp));
        }
    }
    return out;
}

bool Matches(std::string_view a, std::string_view b, bool ignoreCase) {
    if (!ignoreCase) return a == b;
    return CompareOrdinalIgnoreCase(a, b) == 0;
}

}  // namespace

std::string ToUpperInvariant(std::string_view text) { return MapCase(text, UpperOf); }
std::string ToLowerInvariant(std::string_view text) { return MapCase(text, LowerOf); }

// Orders by upper-case code point, with a prefix before the longer text. Folding upwards affects
// the order: "_" sorts after "a" here, because "a" counts as 0x41, but before it in
// CompareOrdinal.
int CompareOrdinalIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = UpperOf(DecodeUtf8(a, i));
        const char32_t cb = UpperOf(DecodeUtf8(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return CompareOrdinalIgnoreCase(a, b) == 0; }

int CompareOrdinal(std::string_view a, std::string_view b) {
    // compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsWhiteSpace(char32_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view TrimStart(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decoding moves a copy, so the first character that is not white space stays in the
        // result.
        std::size_t next = pos;
        if (!IsWhiteSpace(DecodeUtf8(text, next))) break;
        pos = next;
    }
    return text.substr(pos);
}

std::string_view TrimEnd(std::string_view text) {
    // Scans forwards and remembers where the last visible character ended, so no backward decoding
    // is needed. For "a b  " end becomes 1, then 3, and the two trailing spaces do not move it.
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (!IsWhiteSpace(DecodeUtf8(text, pos))) end = pos;
    }
    return text.substr(0, end);
}

std::string_view Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

std::string_view Trim(std::string_view text, std::string_view chars) {
    // Works on single bytes, so chars is a set of bytes, unlike the white space version, which
    // decodes characters.
    const std::size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(std::string_view text, char separator, bool removeEmpty) {
    return Split(text, std::string_view(&separator, 1), removeEmpty);
}

std::vector<std::string> Split(std::string_view text, std::string_view separator, bool removeEmpty) {
    std::vector<std::string> parts;
    // An empty separator would be found at the same position forever, so the text is returned
    // whole.
    if (separator.empty()) {
        if (!(removeEmpty && text.empty())) parts.emplace_back(text);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        const std::string_view piece =
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // "a,,b" gives three pieces, or two with removeEmpty. Empty text gives one empty piece, or
        // none.
        if (!(removeEmpty && piece.empty())) parts.emplace_back(piece);
        if (at == std::string_view::npos) break;
        start = at + separator.size();
    }
    return parts;
}

std::vector<std::string> SplitOnWhiteSpace(std::string_view text) {
    std::vector<std::string> parts;
    // npos means that no piece is open. Runs of white space therefore produce no empty pieces, at
    // the ends or in between.
    std::size_t pieceStart = std::string_view::npos;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const bool space = IsWhiteSpace(DecodeUtf8(text, pos));
        if (space && pieceStart != std::string_view::npos) {
            parts.emplace_back(text.substr(pieceStart, start - pieceStart));
            pieceStart = std::string_view::npos;
        } else if (!space && pieceStart == std::string_view::npos) {
            pieceStart = start;
        }
    }
    if (pieceStart != std::string_view::npos) parts.emplace_back(text.substr(pieceStart));
    return parts;
}

std::string Join(std::string_view separator, const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
    // An empty from would match without moving start forward, and the loop would not end.
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    // The search resumes after the match in the original text, so inserted text is not searched
    // again: replacing "aa" with "b" in "aaa" gives "ba".
    for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
        out.append(text.substr(start, at - start));
        out.append(to);
    }
    out.append(text.substr(start));
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix, bool ignoreCase) {
    if (!ignoreCase) return text.substr(0, prefix.size()) == prefix;
    // Case mapping can change the byte length of a character, so compare character by character.
    std::size_t i = 0, j = 0;
    while (j < prefix.size()) {
        if (i >= text.size()) return false;
        if (UpperOf(DecodeUtf8(text, i)) != UpperOf(DecodeUtf8(prefix, j))) return false;
    }
    return true;
}

bool EndsWith(std::string_view text, std::string_view suffix, bool ignoreCase) {
    if (!ignoreCase) return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
    // Try every character boundary of the text as the start of the suffix.
    for (std::size_t pos = 0;;) {
        // Tested before the end check, so the empty remainder is tried too and an empty suffix
        // matches. Counting bytes back from the end would not do, since equal letters can differ
        // in length: dotless i takes two bytes and matches the one-byte "I".
        if (Matches(text.substr(pos), suffix, true)) return true;
        if (pos >= text.size()) return false;
        DecodeUtf8(text, pos);
    }
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace platform
