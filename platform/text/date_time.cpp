/*
 * Does date and time-span arithmetic on signed 64-bit tick counts and works out calendar fields
 * from them on request. Dates given as fields go through DateToTicks to become ticks, and
 * YmdFromTicks goes the other way for the getters and AddMonths. Adding or subtracting a span
 * saturates at the int64 limits first, and the DateTime constructor then clamps the result to its
 * own range. Conversions between local time and UTC take the zone offset from the C library, whose
 * zone state is shared by the whole process and is refreshed with tzset() before the lookup.
 */
#include "platform/text/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "platform/core/log.h"

namespace platform {

namespace {

// Entry [m - 1] holds the days before month m and entry [12] the length of the year, so [m] - [m -
// 1] is the length of month m. In a leap year February gives 60 - 31 = 29.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
// The cycles do not divide evenly: four centuries of 36,524 days fall one day short of 146,097.
// YmdFromTicks has to correct for that extra day.
constexpr std::int64_t kDaysPer400Years = 146'097;
constexpr std::int64_t kDaysPer100Years = 36'524;
constexpr std::int64_t kDaysPer4Years = 1'461;

// Addition overflows only when both operands have the same sign, so the sign of b alone tells
// which limit was passed.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

// Subtraction overflows only when the signs differ: a negative b runs past the top, a positive b
// past the bottom.
std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}

// Rounds a tick count held in a double to the nearest int64, saturating; NaN is zero.
std::int64_t TicksFromDouble(double ticks) {
    // Converting NaN or an out-of-range double to an integer is undefined behaviour, so these
    // cases are settled before the cast.
    if (std::isnan(ticks)) return 0;
    const double rounded = std::round(ticks);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (rounded >= 9223372036854775808.0) return INT64_MAX;
    // The comparison is strict because -2^63 itself fits in an int64, unlike +2^63.
    if (rounded < -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(rounded);
}

// The DateTime constructor from ticks relies on this, so a sum that saturated at an int64 limit
// ends up at 0 or MaxTicks.
std::int64_t ClampTicks(std::int64_t ticks) {
    if (ticks < 0) return 0;
    if (ticks > DateTime::MaxTicks) return DateTime::MaxTicks;
    return ticks;
}

// Days from 0001-01-01 to the first day of `year`.
std::int64_t DaysToYear(int year) {
    // y is the number of complete years before `year`. For 1970 that is 1969 * 365 + 492 - 19 + 4
    // = 719,162 days, which matches UnixEpochTicks / TicksPerDay.
    const std::int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400;
}

struct Ymd {
    int year, month, day, dayOfYear;
};

// Strips whole 400-, 100-, 4- and 1-year cycles off the day number, leaving n as the zero-based
// day of the year. Ticks must not be negative, which ClampTicks ensures for a DateTime.
Ymd YmdFromTicks(std::int64_t ticks) {
    std::int64_t n = ticks / TimeSpan::TicksPerDay;
    const std::int64_t y400 = n / kDaysPer400Years;
    n -= y400 * kDaysPer400Years;
    std::int64_t y100 = n / kDaysPer100Years;
    // Day 146,096 is 31 December of year 400. Dividing by 36,524 gives 4, which would start a
    // fifth century; with 3 the remaining steps yield y4 = 24, y1 = 3 and n = 365, so year 400,
    // day 366.
    if (y100 == 4) y100 = 3;  // the last day of a 400-year cycle
    n -= y100 * kDaysPer100Years;
    const std::int64_t y4 = n / kDaysPer4Years;
    n -= y4 * kDaysPer4Years;
    std::int64_t y1 = n / 365;
    if (y1 == 4) y1 = 3;  // the last day of a leap year
    n -= y1 * 365;
    Ymd r{};
    r.year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    r.dayOfYear = static_cast<int>(n) + 1;
    const int* days = DateTime::IsLeapYear(r.year) ? kDaysToMonth366 : kDaysToMonth365;
    // The search stops by month 12, because n is smaller than the year's length in entry [12].
    int m = 1;
    while (n >= days[m]) ++m;
    r.month = m;
    r.day = static_cast<int>(n - days[m - 1]) + 1;
    return r;
}

// Leaves `ticks` unchanged when it returns false. The month must be checked before the day, since
// it indexes the table.
bool DateToTicks(int year, int month, int day, std::int64_t& ticks) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    const int* days = DateTime::IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    if (day < 1 || day > days[month] - days[month - 1]) return false;
    ticks = (DaysToYear(year) + days[month - 1] + day - 1) * TimeSpan::TicksPerDay;
    return true;
}

// The C library's view of local time for a UTC instant: local fields as if they were UTC, in seconds.
// timegm() turns the broken-down local time back into a plain count, which gives the zone offset.
bool LocalSecondsFromUtc(std::int64_t utcSeconds, std::int64_t& localSeconds) {
    // Where time_t is 32 bits wide, far-away years use the zone rule of the nearest representable instant.
    constexpr std::int64_t lo = std::numeric_limits<std::time_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::time_t>::max();
    const std::int64_t clamped = utcSeconds < lo ? lo : (utcSeconds > hi ? hi : utcSeconds);
    const std::time_t t = static_cast<std::time_t>(clamped);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return false;
    // The part cut off by clamping is added back, so the difference from utcSeconds remains the
    // pure zone offset found at the clamped instant.
    localSeconds = static_cast<std::int64_t>(timegm(&tm)) + (utcSeconds - clamped);
    return true;
}

// Local minus UTC, so positive where local clocks are ahead. If the C library cannot convert the
// instant, the offset is 0 and local time equals UTC.
std::int64_t UtcOffsetSeconds(std::int64_t utcSeconds) {
    std::int64_t local = 0;
    if (!LocalSecondsFromUtc(utcSeconds, local)) return 0;
    return local - utcSeconds;
}

// Rounds towards negative infinity, where plain division rounds towards zero. For -15,000,000 /
// 10,000,000 the quotient is -1 with a remainder, so the result becomes -2.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

// ---- TimeSpan ----

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds)
        : ticks((static_cast<std::int64_t>(days) * 86400 + static_cast<std::int64_t>(hours) * 3600 +
                 static_cast<std::int64_t>(minutes) * 60 + seconds) *
                    TicksPerSecond +
                static_cast<std::int64_t>(milliseconds) * TicksPerMillisecond) {}

TimeSpan TimeSpan::FromMilliseconds(double value) { return TimeSpan(TicksFromDouble(value * TicksPerMillisecond)); }
TimeSpan TimeSpan::FromSeconds(double value) { return TimeSpan(TicksFromDouble(value * TicksPerSecond)); }
TimeSpan TimeSpan::FromMinutes(double value) { return TimeSpan(TicksFromDouble(value * TicksPerMinute)); }
TimeSpan TimeSpan::FromHours(double value) { return TimeSpan(TicksFromDouble(value * TicksPerHour)); }
TimeSpan TimeSpan::FromDays(double value) { return TimeSpan(TicksFromDouble(value * TicksPerDay)); }

TimeSpan TimeSpan::Duration() const { return ticks < 0 ? -*this : *this; }
// INT64_MIN has no positive counterpart, so negating it gives INT64_MAX. Duration() depends on
// this for its saturation.
TimeSpan TimeSpan::operator-() const { return TimeSpan(ticks == INT64_MIN ? INT64_MAX : -ticks); }
TimeSpan TimeSpan::operator+(TimeSpan other) const { return TimeSpan(SaturatingAdd(ticks, other.ticks)); }
TimeSpan TimeSpan::operator-(TimeSpan other) const { return TimeSpan(SaturatingSub(ticks, other.ticks)); }
// The ticks pass through a double, which holds whole numbers exactly only up to 2^53. Spans beyond
// roughly 28 years can therefore lose single ticks, even with a factor of 1.
TimeSpan TimeSpan::operator*(double factor) const {
    return TimeSpan(TicksFromDouble(static_cast<double>(ticks) * factor));
}
// A non-zero span divided by zero becomes infinite and saturates by its sign, while a zero span
// divided by zero is NaN and gives zero.
TimeSpan TimeSpan::operator/(double divisor) const {
    return TimeSpan(TicksFromDouble(static_cast<double>(ticks) / divisor));
}

// ---- DateTime ----

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : _ticks(ClampTicks(ticks)), _kind(kind) {}

DateTime::DateTime(int year, int month, int day, DateTimeKind kind) : DateTime(year, month, day, 0, 0, 0, 0, kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
        : DateTime(year, month, day, hour, minute, second, 0, kind) {}

// The other field constructors delegate here. TryCreate does not touch *this on failure, so the
// fallback sets both members itself and keeps the requested kind.
DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind) {
    if (!TryCreate(year, month, day, hour, minute, second, millisecond, kind, *this)) {
        Log::Error("DateTime: " + std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
                   std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second) + "." +
                   std::to_string(millisecond) + " is not a valid date and time; using the minimum value");
        _ticks = 0;
        _kind = kind;
    }
}

bool DateTime::TryCreate(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         DateTimeKind kind, DateTime& out) {
    std::int64_t ticks = 0;
    if (!DateToTicks(year, month, day, ticks)) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    // Only the hour needs widening: its product makes the whole sum 64-bit before the
    // multiplication by ticks.
    ticks += (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * TimeSpan::TicksPerSecond +
             static_cast<std::int64_t>(millisecond) * TimeSpan::TicksPerMillisecond;
    out = DateTime(ticks, kind);
    return true;
}

DateTime DateTime::UtcNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto hundredNs =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(since);
    return DateTime(UnixEpochTicks + hundredNs.count(), DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }
DateTime DateTime::Today() { return Now().Date(); }

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
    const int* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    return days[month] - days[month - 1];
}

int DateTime::Year() const { return YmdFromTicks(_ticks).year; }
int DateTime::Month() const { return YmdFromTicks(_ticks).month; }
int DateTime::Day() const { return YmdFromTicks(_ticks).day; }
int DateTime::DayOfYear() const { return YmdFromTicks(_ticks).dayOfYear; }

// DayOfWeek counts from Sunday = 0, so day number 0 needs the + 1 to come out as Monday. For
// 1970-01-01, 719,163 % 7 = 4, a Thursday.
platform::DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<platform::DayOfWeek>((_ticks / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::Date() const { return DateTime(_ticks - _ticks % TimeSpan::TicksPerDay, _kind); }
TimeSpan DateTime::TimeOfDay() const { return TimeSpan(_ticks % TimeSpan::TicksPerDay); }

DateTime DateTime::AddTicks(std::int64_t ticks) const { return DateTime(SaturatingAdd(_ticks, ticks), _kind); }
DateTime DateTime::operator-(TimeSpan span) const { return DateTime(SaturatingSub(_ticks, span.ticks), _kind); }
DateTime DateTime::AddMilliseconds(double value) const { return AddTicks(TimeSpan::FromMilliseconds(value).ticks); }
DateTime DateTime::AddSeconds(double value) const { return AddTicks(TimeSpan::FromSeconds(value).ticks); }
DateTime DateTime::AddMinutes(double value) const { return AddTicks(TimeSpan::FromMinutes(value).ticks); }
DateTime DateTime::AddHours(double value) const { return AddTicks(TimeSpan::FromHours(value).ticks); }
DateTime DateTime::AddDays(double value) const { return AddTicks(TimeSpan::FromDays(value).ticks); }

DateTime DateTime::AddMonths(int months) const {
    const Ymd d = YmdFromTicks(_ticks);
    // Months are counted from a notional year 0, so January of year 1 is 12 and the first month
    // past the range is 120,000. The sum is 64-bit so that extreme `months` values cannot overflow
    // it.
    const std::int64_t total = static_cast<std::int64_t>(d.year) * 12 + (d.month - 1) + months;
    if (total < 12) return DateTime(0, _kind);
    if (total >= 10000LL * 12) return DateTime(MaxTicks, _kind);
    const int year = static_cast<int>(total / 12);
    const int month = static_cast<int>(total % 12) + 1;
    // 31 January 2023 plus one month is 24,277, which splits into 2023 and February, and the day
    // drops from 31 to 28.
    const int day = d.day < DaysInMonth(year, month) ? d.day : DaysInMonth(year, month);
    std::int64_t ticks = 0;
    DateToTicks(year, month, day, ticks);
    return DateTime(ticks + _ticks % TimeSpan::TicksPerDay, _kind);
}

DateTime DateTime::AddYears(int years) const {
    // Bounding the years first keeps years * 12 within int. Going through AddMonths turns 29
    // February into 28 February when the target year is not a leap year.
    if (years > 10000 || years < -10000) return DateTime(years > 0 ? MaxTicks : 0, _kind);
    return AddMonths(years * 12);
}

// Floors so that an instant before 1970 belongs to the second it lies in: one tick before the
// epoch is -1, not 0.
std::int64_t DateTime::ToUnixSeconds() const { return FloorDiv(_ticks - UnixEpochTicks, TimeSpan::TicksPerSecond); }

DateTime DateTime::FromUnixSeconds(std::int64_t seconds, DateTimeKind kind) {
    // Clamp before multiplying so that absurd inputs cannot overflow.
    constexpr std::int64_t lo = -UnixEpochTicks / TimeSpan::TicksPerSecond;
    // The division drops the fraction, so the latest result is 23:59:59 exactly on the last day, a
    // little below MaxTicks.
    constexpr std::int64_t hi = (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerSecond;
    if (seconds < lo) seconds = lo;
    if (seconds > hi) seconds = hi;
    return DateTime(UnixEpochTicks + seconds * TimeSpan::TicksPerSecond, kind);
}

DateTime DateTime::ToLocalTime() const {
    if (_kind == DateTimeKind::Local) return *this;
    tzset();  // glibc's localtime_r reads TZ only once unless asked again
    const std::int64_t seconds = ToUnixSeconds();
    const std::int64_t offset = UtcOffsetSeconds(seconds);
    // The offset is added to the full tick count, not to `seconds`, so the fraction of a second
    // survives.
    return DateTime(SaturatingAdd(_ticks, offset * TimeSpan::TicksPerSecond), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (_kind == DateTimeKind::Utc) return *this;
    tzset();
    // Guess with the offset at the local reading taken as an instant, then take the offset at the guessed
    // instant. Only a reading inside an hour that daylight saving skips has no exact answer; it lands
    // within that hour.
    const std::int64_t localSeconds = ToUnixSeconds();
    // Suppose the offset falls from +2 h to +1 h at 01:00 UTC and the local reading is 01:30. Read
    // as an instant, it gives +1 h, so the guess is 00:30 UTC; there the offset is still +2 h, and
    // the result is 23:30 UTC the day before.
    const std::int64_t offset1 = UtcOffsetSeconds(localSeconds);
    const std::int64_t offset = UtcOffsetSeconds(localSeconds - offset1);
    return DateTime(SaturatingSub(_ticks, offset * TimeSpan::TicksPerSecond), DateTimeKind::Utc);
}

}  // namespace platform
