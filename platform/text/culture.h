#pragma once
// Texts of numbers, booleans and dates in the invariant culture: "." decimal point, "," group separator,
// general date-time "MM/dd/yyyy HH:mm:ss", short date "MM/dd/yyyy", English day and month names.
// Saved data and logs use these, so the text never depends on the device's language.
//
// The TryParse functions are lenient where people and older saves are (white space around the text,
// a leading sign, group separators in doubles) and strict about the rest: empty text, trailing garbage
// and values out of range give false and leave `out` untouched.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/date_time.h"

namespace platform {

std::string FormatInt(std::int64_t value);
std::string FormatULong(std::uint64_t value);
// At most 15 significant digits, shortest form: 0.1 -> "0.1", 1e21 -> "1E+21", 1.5e-7 -> "1.5E-07".
// Scientific form when the exponent is 15 or more, or -5 or less. NaN -> "NaN", infinities -> "Infinity",
// "-Infinity". Negative zero prints as "0".
std::string FormatDouble(double value);
// The same with 7 significant digits (scientific from an exponent of 7).
std::string FormatFloat(float value);
std::string FormatBool(bool value);  // "True" / "False"

bool TryParseInt(std::string_view text, std::int32_t& out);
bool TryParseLong(std::string_view text, std::int64_t& out);
bool TryParseULong(std::string_view text, std::uint64_t& out);
// [ws][sign]digits-with-optional-","-groups[.digits][(e|E)[sign]digits][ws], or .5, or
// "Infinity"/"-Infinity"/"NaN" (any case). Values beyond the type's range are refused.
bool TryParseDouble(std::string_view text, double& out);
bool TryParseFloat(std::string_view text, float& out);
bool TryParseBool(std::string_view text, bool& out);  // "true"/"false" in any case, white space allowed

// ---- dates ----

std::string FormatGeneralDateTime(const DateTime& value);  // "MM/dd/yyyy HH:mm:ss" (sub-seconds dropped)
std::string FormatShortDate(const DateTime& value);        // "MM/dd/yyyy"

// Custom date pattern: d dd ddd dddd, M MM MMM MMMM, y yy yyy yyyy yyyyy, h hh H HH, m mm, s ss,
// f..fffffff / F..FFFFFFF (fractions), t tt (A/P, AM/PM), K zz zzz (zone), g (era), ':' '/', 'quoted'
// and "quoted" literals, \ escapes and % before a single specifier. A pattern of one letter is a
// standard pattern: d D f F g G m M o O r R s t T u U y Y. A malformed pattern throws FormatError.
std::string FormatDateTime(const DateTime& value, std::string_view pattern);

// Accepts "M/d/yyyy", "M/d/yyyy H:m[:s[.fff]]" with an optional AM/PM, "yyyy-MM-dd" and
// "yyyy-MM-ddTHH:mm[:ss[.fffffff]]" (also with a space for the "T"), all with white space around.
// The result is Unspecified, or Utc for an ISO text ending in "Z".
bool TryParseDateTime(std::string_view text, DateTime& out);

// Exactly "ddd, dd MMM yyyy HH:mm:ss 'GMT'" (names in any case; the day name must fit the date).
bool TryParseHttpDate(std::string_view text, DateTime& utc);
// Any of the three HTTP date forms, with white space around:
//   RFC 1123 "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT",
//   asctime "Sun Nov  6 08:49:37 1994".
// The zone may be GMT, UTC, UT, Z or a numeric offset (+hhmm); a missing zone means GMT.
// Two-digit years are 1950..2049. The result is UTC; callers convert with ToLocalTime().
bool TryParseHttpDateGeneral(std::string_view text, DateTime& utc);
// "ddd, dd MMM yyyy HH:mm:ss GMT" of the UTC instant (a Local value is converted first).
std::string FormatHttpDate(const DateTime& value);

// Time span texts: "[-][d.]hh:mm:ss[.fffffff]"; a pattern with d..dddddddd, h hh, m mm, s ss,
// f..fffffff, F..FFFFFFF, quoted or \escaped literals (":" must be escaped, as in "mm\:ss").
std::string FormatTimeSpan(const TimeSpan& value);
std::string FormatTimeSpan(const TimeSpan& value, std::string_view pattern);

// The English names the invariant culture uses.
const char* DayName(DayOfWeek day);
const char* AbbreviatedDayName(DayOfWeek day);
const char* MonthName(int month);             // 1..12
const char* AbbreviatedMonthName(int month);  // 1..12

}  // namespace platform
