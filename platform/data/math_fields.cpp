/*
 * Converts JSON arrays, objects and colour strings into maths values, checking shape before use
 * and throwing DataError on a mismatch. Colours and rotations are assembled from local values, so
 * a failed read leaves the target as it was.
 */
#include "platform/data/math_fields.h"

#include <cctype>
#include <cstdlib>

namespace platform {

namespace detail {

// `out` needs room for `count` consecutive floats. Entries beyond a shorter array stay untouched,
// so [1, 0, 0] read as a colour keeps the caller's alpha of 1. A non-number throws after earlier
// entries have been stored.
void ReadNumbers(const Json& j, float* out, int count, int minCount) {
    if (!j.is_array() || static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > count) {
        const std::string want =
            minCount == count ? std::to_string(count) : std::to_string(minCount) + " to " + std::to_string(count);
        ThrowExpected(("an array of " + want + " numbers").c_str(), j);
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) ThrowExpected("a number in the array", j[i]);
        out[i] = j[i].get<float>();
    }
}

bool ParseHexColor(const std::string& text, float rgba[4]) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    // Alpha defaults to opaque, and only the nine-character form overwrites it. "#FF8000" runs
    // three rounds, giving 1, 128/255 (about 0.502) and 0.
    rgba[3] = 1.0f;
    for (std::size_t c = 0; c * 2 + 1 < text.size(); ++c) {
        const std::string pair = text.substr(1 + c * 2, 2);
        rgba[c] = static_cast<float>(std::strtol(pair.c_str(), nullptr, 16)) / 255.0f;
    }
    return true;
}

}  // namespace detail

void FieldTraits<Quaternion>::Read(Quaternion& q, const Json& j, LoadContext&) {
    if (j.is_object()) {
        // All four keys are checked first because indexing a const Json with a missing key is
        // undefined.
        for (const char* k : {"x", "y", "z", "w"})
            if (!j.contains(k) || !j[k].is_number()) detail::ThrowExpected("a quaternion {x, y, z, w}", j);
        q = Quaternion::Normalize(
            Quaternion{j["x"].get<float>(), j["y"].get<float>(), j["z"].get<float>(), j["w"].get<float>()});
        return;
    }
    float e[3] = {0, 0, 0};
    detail::ReadNumbers(j, e, 3, 3);
    q = Quaternion::Euler(e[0], e[1], e[2]);
}

void FieldTraits<Color>::Read(Color& c, const Json& j, LoadContext&) {
    float v[4] = {1, 1, 1, 1};
    if (j.is_string()) {
        if (!detail::ParseHexColor(j.get<std::string>(), v))
            detail::ThrowExpected("a colour \"#RRGGBB\" or \"#RRGGBBAA\"", j);
    } else {
        detail::ReadNumbers(j, v, 4, 3);
    }
    c = Color{v[0], v[1], v[2], v[3]};
}

}  // namespace platform
