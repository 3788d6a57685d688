/*
 * Turns a rectangle into readable text, so Rect(1, 2, 3.5, 4) prints as "(x:1, y:2, width:3.5,
 * height:4)".
 */
#include "platform/math/rect.h"

#include <cstdio>

namespace platform {

std::string Rect::ToString() const {
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "(x:%g, y:%g, width:%g, height:%g)", static_cast<double>(x),
                  static_cast<double>(y), static_cast<double>(width), static_cast<double>(height));
    return buffer;
}

}  // namespace platform
