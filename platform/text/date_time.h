#pragma once
// An instant or calendar time in ticks of 100 ns since 0001-01-01 00:00,
// proleptic Gregorian, with a kind (UTC, local or unspecified). Comparisons
// ignore the kind, as on the original platform.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/time_span.h"

namespace cv {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };
enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
 public:
  static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;
  static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

  constexpr DateTime() = default;
  // Throw std::out_of_range for ticks or fields outside the calendar.
  explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
           DateTimeKind kind = DateTimeKind::Unspecified);

  static DateTime UtcNow();
  static DateTime Now();
  static DateTime Today();
  static constexpr DateTime MinValue() { return DateTime(); }
  static DateTime MaxValue() { return DateTime(MaxTicks); }
  static DateTime UnixEpoch() { return DateTime(UnixEpochTicks, DateTimeKind::Utc); }
  static DateTime FromUnixTimeSeconds(std::int64_t seconds);
  static DateTime FromUnixTimeMilliseconds(std::int64_t milliseconds);
  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  std::int64_t Ticks() const { return ticks_; }
  DateTimeKind Kind() const { return kind_; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerHour) % 24); }
  int Minute() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerMinute) % 60); }
  int Second() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerSecond) % 60); }
  int Millisecond() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerMillisecond) % 1000); }
  cv::DayOfWeek DayOfWeek() const;
  int DayOfYear() const;
  DateTime Date() const;
  TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

  // Local times are converted to UTC first.
  std::int64_t ToUnixTimeSeconds() const;
  std::int64_t ToUnixTimeMilliseconds() const;

  // Throw std::out_of_range when the result leaves the calendar.
  DateTime Add(TimeSpan span) const;
  DateTime AddTicks(std::int64_t ticks) const;
  DateTime AddMilliseconds(double value) const;
  DateTime AddSeconds(double value) const;
  DateTime AddMinutes(double value) const;
  DateTime AddHours(double value) const;
  DateTime AddDays(double value) const;
  DateTime AddMonths(int months) const;
  DateTime AddYears(int years) const;

  DateTime ToUniversalTime() const;  // Unspecified counts as local
  DateTime ToLocalTime() const;      // Unspecified counts as UTC
  static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value.ticks_, kind, 0); }
  // The local zone's offset from UTC at this instant (for a local or unspecified value, at that wall time).
  TimeSpan LocalOffset() const;

  // Standard formats: "O"/"o" round trip, "s", "u", "R", and the culture's
  // "d", "D", "t", "T", "g", "G", "f", "F", "M", "Y"; otherwise a custom
  // pattern (yyyy, MM, MMM, dd, ddd, HH, hh, mm, ss, fff, tt, K, zzz, quotes).
  std::string ToString(std::string_view format, std::string_view culture) const;
  std::string ToString(std::string_view format) const;
  std::string ToString() const { return ToString("G"); }

  // Parses the round-trip and ISO 8601 forms ("2024-05-06T07:08:09.1234567Z",
  // offsets, no zone = unspecified, a date alone).
  static std::optional<DateTime> ParseIso(std::string_view text);
  // Parses `text` laid out as the pattern (custom or standard) in the culture.
  static std::optional<DateTime> ParseExact(std::string_view text, std::string_view format, std::string_view culture);
  // ISO first, then the culture's general, short and date-only forms.
  static std::optional<DateTime> Parse(std::string_view text, std::string_view culture);

  DateTime operator+(TimeSpan s) const { return Add(s); }
  DateTime operator-(TimeSpan s) const { return Add(s.Negate()); }
  TimeSpan operator-(DateTime o) const { return TimeSpan(ticks_ - o.ticks_); }
  bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
  std::strong_ordering operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

 private:
  constexpr DateTime(std::int64_t ticks, DateTimeKind kind, int) : ticks_(ticks), kind_(kind) {}
  std::int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace cv
