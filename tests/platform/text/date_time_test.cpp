/*
 * Checks TimeSpan and DateTime arithmetic, calendar fields, range limits and time zone conversion.
 * Calendar fields are compared both with hand-picked edge dates and with a separate day-to-date
 * conversion defined here, so an error in the tested calendar cannot hide behind itself. Time zone
 * tests set TZ through a scoped object that restores it, since the setting belongs to the whole
 * process. Results that leave the range are expected to stop at the minimum or maximum instead of
 * wrapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/core/log.h"
#include "platform/text/date_time.h"

using platform::DateTime;
using platform::DateTimeKind;
using platform::DayOfWeek;
using platform::TimeSpan;

namespace {

// An independent civil-from-days conversion (days since 1970-01-01) to check the calendar against.
void CivilFromDays(long long z, int& y, int& m, int& d) {
    // Moves day zero to 1 March of year 0, so that each counted year ends with February and a leap
    // day comes last. For z = 0 this gives 719468, then era 4, day 135080 of the era, year 369 of
    // the era and day 306 of the year, which is 1 January 1970.
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to round down. An era
    // is 400 years, or 146097 days, after which the calendar repeats.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Removes the leap days before dividing by 365: one for every four years, put back for each
    // century, and one more on the last day of the era, which would otherwise count as year 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and every five of them from there hold 153 days. Values 10 and
    // 11 are January and February, which belong to the next civil year; hence the added 1 in y.
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        // Remembers whether TZ existed at all, because an unset variable and an empty one are
        // different states to restore.
        _had = old != nullptr;
        // The text is copied before setenv runs, since the pointer from getenv may not survive a
        // change to the variable.
        if (_had) _old = old;
        setenv("TZ", tz, 1);
        // Makes the C library read the new TZ value; the destructor needs the same call after
        // restoring.
        tzset();
    }
    ~ScopedTimeZone() {
        if (_had) setenv("TZ", _old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool _had = false;
    std::string _old;
};

}  // namespace

TEST(TimeSpan, ComponentsAndTotals) {
    struct Case {
        TimeSpan span;
        int days, hours, minutes, seconds, ms;
        double totalSeconds;
    };
    // Components are what remains after the larger units are taken out, and all carry the sign of
    // the span: -90 s is -1 minute and -30 seconds. 90061.25 s is one each of day, hour, minute
    // and second, plus 250 ms.
    const Case cases[] = {
        {TimeSpan::FromMinutes(5), 0, 0, 5, 0, 0, 300.0},
        {TimeSpan::FromMinutes(11), 0, 0, 11, 0, 0, 660.0},
        {TimeSpan::FromSeconds(600), 0, 0, 10, 0, 0, 600.0},
        {TimeSpan::FromSeconds(90061.25), 1, 1, 1, 1, 250, 90061.25},
        {TimeSpan::FromSeconds(-90), 0, 0, -1, -30, 0, -90.0},
        {TimeSpan::FromDays(2.5), 2, 12, 0, 0, 0, 216000.0},
        {TimeSpan(1, 2, 3, 4, 5), 1, 2, 3, 4, 5, 93784.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalSeconds);
        EXPECT_EQ(c.span.Days(), c.days);
        EXPECT_EQ(c.span.Hours(), c.hours);
        EXPECT_EQ(c.span.Minutes(), c.minutes);
        EXPECT_EQ(c.span.Seconds(), c.seconds);
        EXPECT_EQ(c.span.Milliseconds(), c.ms);
        EXPECT_DOUBLE_EQ(c.span.TotalSeconds(), c.totalSeconds);
    }
    EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(11).TotalMinutes(), 11.0);
    EXPECT_DOUBLE_EQ(TimeSpan::FromHours(36).TotalDays(), 1.5);
    // Fractions stay: total seconds is not rounded to whole seconds.
    EXPECT_DOUBLE_EQ(TimeSpan::FromSeconds(0.1234567).TotalSeconds(), 0.1234567);
}

TEST(TimeSpan, ArithmeticHalvesAndSaturates) {
    const TimeSpan five = TimeSpan::FromMinutes(5);
    EXPECT_EQ(five / 2, TimeSpan::FromSeconds(150));
    EXPECT_EQ(TimeSpan::FromTicks(3) / 2, TimeSpan::FromTicks(2));  // rounds to the nearest tick
    EXPECT_EQ(five * 2.0, TimeSpan::FromMinutes(10));
    EXPECT_EQ(-five + five, TimeSpan::Zero());
    EXPECT_EQ(five - TimeSpan::FromMinutes(11), TimeSpan::FromMinutes(-6));
    // Dividing one span by another gives a plain ratio, unlike division by a number, which gives a
    // span.
    EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(11) / five, 2.2);
    EXPECT_LT(five, TimeSpan::FromMinutes(11));
    EXPECT_EQ((-five).Duration(), five);
    EXPECT_EQ(TimeSpan::MaxValue() + five, TimeSpan::MaxValue());
    EXPECT_EQ(TimeSpan::MinValue() - five, TimeSpan::MinValue());
    // The lowest tick count has no positive counterpart, so negating it has to stop at the
    // maximum.
    EXPECT_EQ(-TimeSpan::MinValue(), TimeSpan::MaxValue());
    EXPECT_EQ(TimeSpan::FromSeconds(1e300), TimeSpan::MaxValue());
    // NaN has no direction to saturate in and becomes zero, while a positive span divided by zero
    // goes to the maximum.
    EXPECT_EQ(TimeSpan::FromSeconds(std::nan("")), TimeSpan::Zero());
    EXPECT_EQ(five / 0.0, TimeSpan::MaxValue());
}

TEST(DateTime, CalendarEdgeDates) {
    struct Case {
        int year, month;
        int days;
    };
    const Case months[] = {{1900, 2, 28}, {2000, 2, 29},  {2024, 2, 29}, {2023, 2, 28}, {2100, 2, 28},
                           {2024, 4, 30}, {2024, 12, 31}, {1, 1, 31},    {9999, 12, 31}};
    for (const Case& c : months) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        EXPECT_EQ(DateTime::DaysInMonth(c.year, c.month), c.days);
        const DateTime last(c.year, c.month, c.days, 23, 59, 59);
        EXPECT_EQ(last.Day(), c.days);
        // The last month of the range is left out because one second later there is no valid date
        // and the result would saturate.
        if (c.year < 9999 || c.month < 12) {
            const DateTime next = last.AddSeconds(1);
            EXPECT_EQ(next.Day(), 1);
            // December wraps to January: 12 % 12 + 1 is 1, while February gives 3.
            EXPECT_EQ(next.Month(), c.month % 12 + 1);
            EXPECT_EQ(next.Hour(), 0);
        }
    }
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_TRUE(DateTime::IsLeapYear(2024));

    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    // A millisecond holds 10000 ticks, so 9999 more after .999 reach the very last representable
    // tick.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).AddTicks(9999).Ticks(), DateTime::MaxTicks);
    EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(DateTime(2000, 2, 29).DayOfWeek(), DayOfWeek::Tuesday);
    EXPECT_EQ(DateTime(2024, 7, 4).DayOfWeek(), DayOfWeek::Thursday);
    EXPECT_EQ(DateTime(2024, 12, 31).DayOfYear(), 366);

    // Months clamp the day; years keep 29 February off non-leap years.
    EXPECT_EQ(DateTime(2024, 1, 31).AddMonths(1), DateTime(2024, 2, 29));
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1), DateTime(2025, 2, 28));
    // Thirteen months back from March 2024 is February 2023; day 31 is clamped to 28 and the time
    // of day is kept.
    EXPECT_EQ(DateTime(2024, 3, 31, 10, 0, 0).AddMonths(-13), DateTime(2023, 2, 28, 10, 0, 0));
}

TEST(DateTime, FieldsAgreeWithAnIndependentCalendarAcrossTheRange) {
    const long long firstDay = -719162;  // 0001-01-01 in days since 1970
    const long long lastDay = 2932896;   // 9999-12-31
    // A step of 97 days keeps the run to about 37,650 dates while shifting through month days and
    // leap cycle positions. The final day itself is skipped, but the edge date test covers it.
    for (long long day = firstDay; day <= lastDay; day += 97) {
        int y, m, d;
        CivilFromDays(day, y, m, d);
        // The extra ticks put the moment a little past midnight, so Date() must really drop a time
        // of day to match below.
        const DateTime dt(DateTime::UnixEpochTicks + day * TimeSpan::TicksPerDay + 12345678);
        ASSERT_EQ(dt.Year(), y) << day;
        ASSERT_EQ(dt.Month(), m) << day;
        ASSERT_EQ(dt.Day(), d) << day;
        ASSERT_EQ(DateTime(y, m, d).Ticks(), dt.Date().Ticks()) << day;
    }
}

TEST(DateTime, InvalidInputLogsAndSaturates) {
    platform::LogCapture log;
    EXPECT_EQ(DateTime(2023, 2, 29), DateTime::MinValue());
    EXPECT_EQ(DateTime(2024, 13, 1), DateTime::MinValue());
    EXPECT_EQ(DateTime(2024, 1, 1, 24, 0, 0), DateTime::MinValue());
    // One error for each of the three invalid dates above, so a further invalid construction
    // before this line would change the count.
    EXPECT_EQ(log.Count(platform::LogType::Error), 3);
    EXPECT_TRUE(log.Contains("2023-2-29"));

    DateTime out(2020, 5, 5);
    EXPECT_FALSE(DateTime::TryCreate(0, 1, 1, 0, 0, 0, 0, DateTimeKind::Local, out));
    // A failed TryCreate must leave out as it was.
    EXPECT_EQ(out, DateTime(2020, 5, 5));
    EXPECT_EQ(DateTime::MinValue().AddSeconds(-1), DateTime::MinValue());
    EXPECT_EQ(DateTime::MaxValue().AddDays(1), DateTime::MaxValue());
    EXPECT_EQ(DateTime(-5), DateTime::MinValue());
}

TEST(DateTime, DifferencesDatesAndTimeOfDay) {
    const DateTime a(2024, 3, 10, 8, 30, 15, 250);
    const DateTime b = a.AddSeconds(3600.5);
    EXPECT_DOUBLE_EQ((b - a).TotalSeconds(), 3600.5);
    EXPECT_EQ(b - TimeSpan::FromSeconds(3600.5), a);
    EXPECT_EQ(a.Date(), DateTime(2024, 3, 10));
    EXPECT_EQ(a.TimeOfDay(), TimeSpan(0, 8, 30, 15, 250));
    EXPECT_EQ(a.Millisecond(), 250);
    EXPECT_LT(a, b);
    EXPECT_EQ(a.AddDays(-10).Day(), 29);  // back into February of a leap year
    EXPECT_EQ(DateTime::FromUnixSeconds(0).ToUnixSeconds(), 0);
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59).ToUnixSeconds(), -1);
}

TEST(DateTime, LocalAndUniversalFollowTheTimeZone) {
    // POSIX zone strings count hours west of Greenwich, so EST5 is five hours behind UTC. Daylight
    // time runs from the second Sunday in March to the first Sunday in November.
    ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    // Winter: five hours behind; summer: four.
    const DateTime winterUtc(2024, 1, 15, 12, 0, 0, DateTimeKind::Utc);
    const DateTime winterLocal = winterUtc.ToLocalTime();
    EXPECT_EQ(winterLocal.Kind(), DateTimeKind::Local);
    EXPECT_EQ(winterLocal.Hour(), 7);
    EXPECT_EQ(winterLocal.ToUniversalTime(), winterUtc);
    const DateTime summerUtc(2024, 7, 1, 2, 30, 0, 500, DateTimeKind::Utc);
    const DateTime summerLocal = summerUtc.ToLocalTime();
    // 02:30 minus four hours falls on the previous day and in the previous month, so the date
    // fields must move too and the milliseconds must survive.
    EXPECT_EQ(summerLocal, DateTime(2024, 6, 30, 22, 30, 0, 500));
    EXPECT_EQ(summerLocal.ToUniversalTime(), summerUtc);
    // Unspecified counts as local going to UTC and as UTC going to local.
    EXPECT_EQ(DateTime(2024, 1, 15, 7, 0, 0).ToUniversalTime(), winterUtc);
    EXPECT_EQ(DateTime(2024, 1, 15, 12, 0, 0).ToLocalTime().Hour(), 7);
    // Already of the target kind: unchanged.
    EXPECT_EQ(winterUtc.ToUniversalTime(), winterUtc);
    EXPECT_EQ(winterLocal.ToLocalTime(), winterLocal);
    // The ends of the range saturate instead of wrapping.
    EXPECT_EQ(DateTime(0, DateTimeKind::Local).ToUniversalTime().Ticks(), 5 * TimeSpan::TicksPerHour);
    EXPECT_EQ(DateTime::MaxValue().WithKind(DateTimeKind::Utc).ToLocalTime().Year(), 9999);

    // A second zone inside the first: destruction runs in reverse, so the outer zone returns first
    // and then the original one. JST-9 means nine hours ahead, hence 12 + 9 = 21.
    ScopedTimeZone tokyo("JST-9");
    EXPECT_EQ(winterUtc.ToLocalTime().Hour(), 21);
}

TEST(DateTime, NowTodayAndUtcNowAgree) {
    const DateTime utc = DateTime::UtcNow();
    const DateTime local = DateTime::Now();
    const DateTime today = DateTime::Today();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_GE(utc.Year(), 2024);
    // The clock is read separately for each value, so they are compared with a minute of slack
    // instead of for equality.
    EXPECT_LT((local.ToUniversalTime() - utc).Duration(), TimeSpan::FromMinutes(1));
    EXPECT_EQ(today.TimeOfDay(), TimeSpan::Zero());
    EXPECT_LE(today, local);
    EXPECT_LT(local - today, TimeSpan::FromDays(1) + TimeSpan::FromMinutes(1));
}
