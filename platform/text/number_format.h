#pragma once
// Number texts for the composite formatter, in the invariant culture ("." decimal point, "," groups).
//
// Standard specifiers are one letter and an optional precision:
//   D/d  integer digits, zero-padded to the precision         X/x  hexadecimal (two's complement of the
//   F/f  fixed-point, precision decimals (default 2)               integer's width), zero-padded
//   N/n  fixed-point with "," groups (default 2 decimals)     E/e  d.dddE+ddd (default 6 decimals)
//   G/g  general: shortest of fixed or scientific              P/p  percent, "12.50 %" (default 2)
//   R/r  shortest text that reads back to the same double
// Anything else is a custom pattern: "0" and "#" digit places, "." decimal point, "," groups (between
// digit places) or divides by 1000 (just before the point), "%" percent, "E+0"/"E-0"/"E0" exponents,
// 'quoted' or \escaped literals, and up to three ";"-separated sections (positive;negative;zero).
// Midpoints round away from zero. Doubles keep 15 significant digits for custom patterns, floats 7.
// A specifier that cannot apply ("D" on a double, an unknown letter) throws FormatError.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// byteWidth (1, 2, 4 or 8) decides how many hex digits a negative value shows ("X" of int8 -1 is "FF").
std::string FormatInteger(std::int64_t value, std::string_view format, int byteWidth = 8);
std::string FormatUnsignedInteger(std::uint64_t value, std::string_view format, int byteWidth = 8);
// `single` selects float defaults: 7 significant digits instead of 15.
std::string FormatFloating(double value, std::string_view format, bool single = false);

}  // namespace platform
