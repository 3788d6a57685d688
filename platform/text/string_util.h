#pragma once
// Invariant (culture-free) string helpers over UTF-8 text.
//
// Case mapping covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic — the letters of the
// languages the game ships — with the simple one-to-one mappings; other characters pass unchanged.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string ToUpperInvariant(std::string_view text);
std::string ToLowerInvariant(std::string_view text);

// <0, 0, >0 comparing code points after upper-casing both, so "apple" < "Banana" < "cherry".
int CompareOrdinalIgnoreCase(std::string_view a, std::string_view b);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Byte-wise (UTF-8 code point order); the usual ordinal compare.
int CompareOrdinal(std::string_view a, std::string_view b);

// Trim removes white space (ASCII white space, NEL and no-break space); the overload removes any of `chars`.
std::string_view Trim(std::string_view text);
std::string_view TrimStart(std::string_view text);
std::string_view TrimEnd(std::string_view text);
std::string_view Trim(std::string_view text, std::string_view chars);

// Splits at every separator; with removeEmpty, empty pieces are dropped. An empty separator string
// yields the whole text as one piece.
std::vector<std::string> Split(std::string_view text, char separator, bool removeEmpty = false);
std::vector<std::string> Split(std::string_view text, std::string_view separator, bool removeEmpty = false);
// Splits at runs of white space and drops empty pieces (the "\s+" idiom): " a  b\tc " -> {a, b, c}.
std::vector<std::string> SplitOnWhiteSpace(std::string_view text);
std::string Join(std::string_view separator, const std::vector<std::string>& parts);
std::string Replace(std::string_view text, std::string_view from, std::string_view to);

bool StartsWith(std::string_view text, std::string_view prefix, bool ignoreCase = false);
bool EndsWith(std::string_view text, std::string_view suffix, bool ignoreCase = false);
bool Contains(std::string_view text, std::string_view part);

bool IsWhiteSpace(char32_t c);

}  // namespace platform
