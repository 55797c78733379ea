/*
 * Checks calendar arithmetic, text output and parsing for DateTime and TimeSpan against fixed
 * expected values. Many cases go out and back: a value is turned into text or Unix time, read
 * again and compared by ticks, because equality of DateTime ignores the kind. Results that depend
 * on the zone need ScopedTimeZone in place before the first conversion. Rejected text yields an
 * empty optional, while results out of range throw.
 */
#include "platform/text/date_time.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace cv {
namespace {

// Runs the body with the process time zone set, restoring it afterwards.
class ScopedTimeZone {
 public:
  // Sets TZ for the whole process, so it reaches code outside the test body too. The tzset call
  // makes the C library reread the variable.
  explicit ScopedTimeZone(const char* tz) {
    // The old value is copied before setenv runs, since the pointer from getenv may be invalid
    // after the environment changes.
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  // Also runs when a failed ASSERT returns early from the test, so the zone does not leak into
  // later tests.
  ~ScopedTimeZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  // Tells an unset TZ from an empty one; both leave old_ empty but are restored differently.
  bool had_ = false;
};

TEST(DateTime, TicksComponentsAndCalendar) {
  DateTime d(2024, 2, 29, 13, 45, 30, 250, DateTimeKind::Utc);
  EXPECT_EQ(d.Year(), 2024);
  EXPECT_EQ(d.Month(), 2);
  EXPECT_EQ(d.Day(), 29);
  EXPECT_EQ(d.Hour(), 13);
  EXPECT_EQ(d.Minute(), 45);
  EXPECT_EQ(d.Second(), 30);
  EXPECT_EQ(d.Millisecond(), 250);
  EXPECT_EQ(d.DayOfWeek(), DayOfWeek::Thursday);
  // 31 days of January plus 29 make 60.
  EXPECT_EQ(d.DayOfYear(), 60);
  EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
  EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
  // A millisecond is 10,000 ticks, so adding 9,999 to its first tick reaches the last tick of the
  // calendar.
  EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks() + 9999, DateTime::MaxTicks);
  EXPECT_EQ(d.AddMonths(12).Day(), 28);  // 2025 has no 29 February
  EXPECT_EQ(d.AddDays(1).Month(), 3);
  // 13:45 less 14 hours is 23:45 on the day before.
  EXPECT_EQ(d.AddHours(-14).Day(), 28);
  EXPECT_EQ((d.AddMinutes(90) - d), TimeSpan::FromMinutes(90));
  EXPECT_EQ(d.Date().TimeOfDay(), TimeSpan::Zero());
  EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
  EXPECT_THROW(DateTime::MaxValue().AddTicks(1), std::out_of_range);
  EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), std::out_of_range);
}

TEST(DateTime, RoundTripFormatAndUnixTime) {
  // The constructor stops at milliseconds, so the 0.1234567 s fraction has to be added as ticks to
  // exercise all seven digits.
  DateTime d = DateTime(2021, 7, 3, 4, 5, 6, 0, DateTimeKind::Utc).AddTicks(1234567);
  EXPECT_EQ(d.ToString("O"), "2021-07-03T04:05:06.1234567Z");
  auto parsed = DateTime::ParseIso(d.ToString("O"));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->Ticks(), d.Ticks());
  EXPECT_EQ(parsed->Kind(), DateTimeKind::Utc);

  DateTime unspecified(2021, 7, 3, 4, 5, 6);
  EXPECT_EQ(unspecified.ToString("o"), "2021-07-03T04:05:06.0000000");
  EXPECT_EQ(DateTime::ParseIso("2021-07-03T04:05:06.0000000")->Kind(), DateTimeKind::Unspecified);

  DateTime ms = DateTime::FromUnixTimeMilliseconds(1700000000123);
  EXPECT_EQ(ms.ToString("O"), "2023-11-14T22:13:20.1230000Z");
  EXPECT_EQ(ms.ToUnixTimeMilliseconds(), 1700000000123);
  EXPECT_EQ(ms.ToUnixTimeSeconds(), 1700000000);
  // Times before 1970 have negative Unix values; one second before the epoch falls on the last day
  // of 1969.
  EXPECT_EQ(DateTime::FromUnixTimeSeconds(-1).ToString("s"), "1969-12-31T23:59:59");
  EXPECT_EQ(DateTime::FromUnixTimeMilliseconds(-1).ToUnixTimeMilliseconds(), -1);
  EXPECT_EQ(DateTime::FromUnixTimeSeconds(-1).ToUnixTimeSeconds(), -1);

  // Month 13, trailing characters and empty text each give no value instead of throwing.
  EXPECT_FALSE(DateTime::ParseIso("2021-13-03T04:05:06Z").has_value());
  EXPECT_FALSE(DateTime::ParseIso("2021-07-03T04:05:06Zjunk").has_value());
  EXPECT_FALSE(DateTime::ParseIso("").has_value());
}

TEST(DateTime, LocalKindUsesTheZone) {
  ScopedTimeZone tz("Europe/Berlin");
  DateTime utc(2024, 7, 1, 12, 0, 0, 0, DateTimeKind::Utc);
  DateTime local = utc.ToLocalTime();
  EXPECT_EQ(local.Kind(), DateTimeKind::Local);
  EXPECT_EQ(local.Hour(), 14);  // summer time
  EXPECT_EQ(local.ToString("O"), "2024-07-01T14:00:00.0000000+02:00");
  // Ticks hold the wall time, so the local value is two hours ahead until it is converted back.
  EXPECT_EQ(local.ToUniversalTime().Ticks(), utc.Ticks());
  EXPECT_EQ(local.ToUnixTimeSeconds(), utc.ToUnixTimeSeconds());
  EXPECT_EQ(DateTime(2024, 1, 1, 12, 0, 0, 0, DateTimeKind::Utc).ToLocalTime().Hour(), 13);
  // An offset in the text gives local time.
  auto parsed = DateTime::ParseIso("2024-07-01T10:00:00+00:00");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->Kind(), DateTimeKind::Local);
  // 10:00 at offset zero is 12:00 in Berlin, which is at +02:00 in July.
  EXPECT_EQ(parsed->Hour(), 12);
}

TEST(DateTime, CustomAndCulturePatterns) {
  DateTime d(2024, 3, 5, 7, 8, 9, 45, DateTimeKind::Utc);
  EXPECT_EQ(d.ToString("yyyy-MM-dd", ""), "2024-03-05");
  EXPECT_EQ(d.ToString("HH:mm", ""), "07:08");
  EXPECT_EQ(d.ToString("MM/dd - HH:mm", "en-US"), "03/05 - 07:08");
  EXPECT_EQ(d.ToString("MM/dd - HH:mm", "de-DE"), "03.05 - 07:08");  // '/' is the date separator
  EXPECT_EQ(d.ToString("h:mm tt", "en-US"), "7:08 AM");
  EXPECT_EQ(d.ToString("dddd, MMMM d", "en-US"), "Tuesday, March 5");
  // The two escaped bytes are UTF-8 for "ä"; the escape ends at "r" because that is not a hex
  // digit.
  EXPECT_EQ(d.ToString("ddd d MMM", "de-DE"), "Di. 5 M\xC3\xA4rz");
  // Quoted text is copied as it stands, and fff pads 45 ms to "045".
  EXPECT_EQ(d.ToString("ss.fff 'at' yy", ""), "09.045 at 24");
  EXPECT_EQ(d.ToString("G", ""), "03/05/2024 07:08:09");
  EXPECT_EQ(d.ToString("G", "en-US"), "3/5/2024 7:08:09 AM");
  EXPECT_EQ(d.ToString("d", "de-DE"), "05.03.2024");
  EXPECT_EQ(d.ToString("u", ""), "2024-03-05 07:08:09Z");
  // The R form keeps English names even under a German culture.
  EXPECT_EQ(d.ToString("R", "de-DE"), "Tue, 05 Mar 2024 07:08:09 GMT");
}

TEST(DateTime, ParseCultureGeneralFormBack) {
  // Day 25 cannot pass for a month and 19:30 needs its PM mark, so a swapped field or a lost
  // half-day would show. There is no fraction, as "G" prints whole seconds.
  DateTime d(2024, 11, 25, 19, 30, 15);
  for (const char* culture : {"", "en-US", "de-DE", "tr-TR", "ja-JP"}) {
    std::string text = d.ToString("G", culture);
    auto back = DateTime::Parse(text, culture);
    ASSERT_TRUE(back.has_value()) << culture << " " << text;
    EXPECT_EQ(back->Ticks(), d.Ticks()) << culture << " " << text;
  }
  EXPECT_FALSE(DateTime::Parse("not a date", "en-US").has_value());
}

TEST(TimeSpan, ComponentsTotalsAndConstantFormat) {
  TimeSpan t(1, 2, 3, 4, 5);
  EXPECT_EQ(t.Days(), 1);
  EXPECT_EQ(t.Hours(), 2);
  EXPECT_EQ(t.Minutes(), 3);
  EXPECT_EQ(t.Seconds(), 4);
  EXPECT_EQ(t.Milliseconds(), 5);
  EXPECT_DOUBLE_EQ(TimeSpan::FromHours(36).TotalDays(), 1.5);
  EXPECT_EQ(TimeSpan::FromSeconds(1.5).Ticks(), 15'000'000);
  // 0.00005 ms is half a tick, and the result is zero.
  EXPECT_EQ(TimeSpan::FromMilliseconds(0.00005).Ticks(), 0);  // below a tick
  EXPECT_EQ(t.ToString(), "1.02:03:04.0050000");
  EXPECT_EQ(TimeSpan(0, 0, 5).ToString("c"), "00:00:05");
  EXPECT_EQ((-TimeSpan::FromMinutes(90)).ToString(), "-01:30:00");
  // The magnitude of the minimum is one tick more than a positive 64-bit count can hold, so
  // formatting cannot simply negate it.
  EXPECT_EQ(TimeSpan::MinValue().ToString(), "-10675199.02:48:05.4775808");
  // The pattern is mm\:ss once C++ has read the literal; the backslash makes the colon plain text,
  // as the quotes do in the next case.
  EXPECT_EQ(TimeSpan(0, 5, 7).ToString("mm\\:ss"), "05:07");
  EXPECT_EQ(TimeSpan(0, 5, 7).ToString("hh':'mm"), "00:05");
  EXPECT_EQ((-TimeSpan(1, 0, 0)).Duration(), TimeSpan(1, 0, 0));
  EXPECT_THROW(TimeSpan::FromDays(1e20), std::overflow_error);
  EXPECT_THROW(TimeSpan::MaxValue() + TimeSpan(1), std::overflow_error);
}

TEST(TimeSpan, ParseConstantFormat) {
  // The samples cover a value with all fields, a negative second, zero, a fraction finer than a
  // millisecond and the upper limit.
  for (TimeSpan t : {TimeSpan(1, 2, 3, 4, 5), -TimeSpan(0, 0, 0, 1), TimeSpan::Zero(), TimeSpan(1234567),
                     TimeSpan::MaxValue()}) {
    auto back = TimeSpan::Parse(t.ToString());
    ASSERT_TRUE(back.has_value()) << t.ToString();
    EXPECT_EQ(*back, t);
  }
  // A lone number means days, while two fields mean hours and minutes. An empty result compares
  // unequal to a TimeSpan, so a failed parse fails the check.
  EXPECT_EQ(TimeSpan::Parse("3"), TimeSpan::FromDays(3));
  EXPECT_EQ(TimeSpan::Parse("1:30"), TimeSpan(1, 30, 0));
  EXPECT_FALSE(TimeSpan::Parse("25:00:00").has_value());
  EXPECT_FALSE(TimeSpan::Parse("1:2:3:4").has_value());
  EXPECT_FALSE(TimeSpan::Parse("abc").has_value());
  EXPECT_FALSE(TimeSpan::Parse("").has_value());
}

}  // namespace
}  // namespace cv
