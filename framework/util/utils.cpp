/*
 * Turns raw values into readable text: byte counts into a scaled number with a unit, and
 * identifier-style names into spaced words. Neither function keeps state between calls.
 */
#include "framework/util/utils.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/text/number_format.h"

std::string Utils::MemSizeToString(std::int64_t bytes, const std::string& numberFormat, int minSuffixLength) {
    double size = std::fabs(static_cast<double>(bytes));
    std::size_t suffix = 0;
    constexpr std::size_t kSuffixes = sizeof(fileSizeSuffixes) / sizeof(fileSizeSuffixes[0]);
    // Scaling works on the magnitude, so negative counts shrink too and get their sign back
    // afterwards. The index stops at the last suffix: 5000 TB stays in TB.
    while (size >= 1024.0 && suffix + 1 < kSuffixes) {
        size /= 1024.0;
        ++suffix;
    }
    std::string text =
        platform::FormatFloating(bytes < 0 ? -size : size, numberFormat, false) + " " + fileSizeSuffixes[suffix];
    const std::size_t suffixLength = std::string(fileSizeSuffixes[suffix]).size();
    if (minSuffixLength > 0 && suffixLength < static_cast<std::size_t>(minSuffixLength))
        text.append(static_cast<std::size_t>(minSuffixLength) - suffixLength, ' ');
    return text;
}

std::string Utils::FormatLikeInspectorVariable(const std::string& value) {
    std::size_t start = 0;
    while (start < value.size() && !std::isalnum(static_cast<unsigned char>(value[start]))) ++start;
    std::string out;
    for (std::size_t i = start; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (i == start) {
            out += static_cast<char>(std::toupper(c));
            continue;
        }
        const unsigned char prev = static_cast<unsigned char>(value[i - 1]);
        // Runs stay together: "maxHP10" gives "Max HP10". `prev` comes from the input, not from
        // `out`, so "aB" still gives "A B".
        const bool prevPlain = !std::isupper(prev) && !std::isdigit(prev) && prev != '_';
        if ((std::isupper(c) || std::isdigit(c)) && prevPlain) out += ' ';
        out += static_cast<char>(c);
    }
    return out;
}
