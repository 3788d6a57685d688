/*
 * Converts colours between RGB and HSV, linear and gamma space, floats and bytes, and text. The
 * byte conversions share one clamping helper that truncates, so a caller that wants rounding adds
 * 0.5 first.
 */
#include "platform/math/color.h"

#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// 0..255 from a float already scaled by 255; NaN counts as 0 so the cast is always defined.
std::uint8_t ClampByte(float scaled) {
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

}  // namespace

Color Color::HSVToRGB(float h, float s, float v) {
    if (s <= 0.0f) return {v, v, v, 1.0f};
    // A NaN or infinite hue would make the integer cast below undefined.
    if (!std::isfinite(h)) h = 0.0f;
    // Hue 1.25 wraps to 0.25 and scales to 1.5: sector 1, halfway through, where red is falling
    // from v to p.
    const float sector = Mathf::Repeat(h, 1.0f) * 6.0f;
    const float whole = std::floor(sector);
    const float f = sector - whole;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (static_cast<int>(whole) % 6) {
        case 0: return {v, t, p, 1.0f};
        case 1: return {q, v, p, 1.0f};
        case 2: return {p, v, t, 1.0f};
        case 3: return {p, q, v, 1.0f};
        case 4: return {t, p, v, 1.0f};
        default: return {v, p, q, 1.0f};
    }
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    const float max = Mathf::Max(Mathf::Max(c.r, c.g), c.b);
    const float min = Mathf::Min(Mathf::Min(c.r, c.g), c.b);
    const float delta = max - min;
    v = max;
    s = max > 0.0f ? delta / max : 0.0f;
    // Greys have no hue, and the divisions below need a non-zero delta.
    if (!(delta > 0.0f)) {
        h = 0.0f;
        return;
    }
    float sector;
    if (max == c.r) {
        sector = (c.g - c.b) / delta;
    } else if (max == c.g) {
        sector = 2.0f + (c.b - c.r) / delta;
    } else {
        sector = 4.0f + (c.r - c.g) / delta;
    }
    h = sector / 6.0f;
    // Only the red branch can go negative, when blue exceeds green: (1, 0, 0.5) gives -0.5 / 6,
    // about -0.083, which becomes 0.917.
    if (h < 0.0f) h += 1.0f;
}

Color Color::linear() const {
    return {Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a};
}

Color Color::gamma() const {
    return {Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b), a};
}

std::string Color::ToHexRGB() const {
    char buffer[8];
    // Truncation makes 0.5 print as 7F (127), while Color32 rounds the same channel to 128. The
    // text and its terminator fill all 8 bytes.
    std::snprintf(buffer, sizeof(buffer), "#%02X%02X%02X", static_cast<unsigned>(ClampByte(r * 255.0f)),
                  static_cast<unsigned>(ClampByte(g * 255.0f)), static_cast<unsigned>(ClampByte(b * 255.0f)));
    return buffer;
}

std::string Color::ToString() const {
    char buffer[96];
    // Very large channel values are cut off at the buffer's size, not written past it.
    std::snprintf(buffer, sizeof(buffer), "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(r),
                  static_cast<double>(g), static_cast<double>(b), static_cast<double>(a));
    return buffer;
}

// Clamping comes before the added 0.5, so 1.0 becomes 255.5 and truncates to 255.
Color32::Color32(Color c)
        : r(ClampByte(Mathf::Clamp01(c.r) * 255.0f + 0.5f)),
          g(ClampByte(Mathf::Clamp01(c.g) * 255.0f + 0.5f)),
          b(ClampByte(Mathf::Clamp01(c.b) * 255.0f + 0.5f)),
          a(ClampByte(Mathf::Clamp01(c.a) * 255.0f + 0.5f)) {}

Color32 Color32::LerpUnclamped(Color32 x, Color32 y, float t) {
    auto channel = [t](std::uint8_t from, std::uint8_t to) {
        // Works in float so a falling channel can go below zero, and a t outside 0..1 saturates
        // instead of wrapping: 100 to 200 at t = 2 gives 300, stored as 255. Fractions are
        // dropped, so 0 to 255 at 0.5 gives 127.
        return ClampByte(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t);
    };
    return {channel(x.r, y.r), channel(x.g, y.g), channel(x.b, y.b), channel(x.a, y.a)};
}

}  // namespace platform
