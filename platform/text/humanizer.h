#pragma once
// Human wording of durations, ordinals, Roman numerals, relative dates and
// lists. Words come from one table per language; a culture name picks the
// table by its language ("en-GB" -> "en"), English when there is none.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/date_time.h"
#include "platform/text/time_span.h"

namespace cv {

// Month and Year name units of relative dates; spans stop at Week.
enum class TimeUnit { Millisecond = 0, Second, Minute, Hour, Day, Week, Month, Year };

// The words of one language.
struct HumanizerLanguage {
  std::string code;  // "en"
  // Unit name for a count: (unit, count) -> "day" / "days".
  std::function<std::string(TimeUnit, long long)> unitName;
  // Ordinal of a number: 1 -> "1st".
  std::function<std::string(long long)> ordinal;
  // Relative date texts; "{0}" is the count and "{1}" the unit name.
  std::string now = "now";
  std::string past = "{0} {1} ago";
  std::string future = "in {0} {1}";
  std::string yesterday;  // when set, used for exactly one day in the past
  std::string tomorrow;
  // List joining: "a, b and c".
  std::string listSeparator = ", ";
  std::string lastSeparator = " and ";
  std::string pairSeparator = " and ";
};

class Humanizer {
 public:
  // Registers (or replaces) the table of a language.
  static void Register(HumanizerLanguage language);
  // The table for a culture name; English when the language has none.
  static const HumanizerLanguage& For(std::string_view culture);

  struct SpanOptions {
    int precision = 1;                   // greatest number of units shown
    TimeUnit maxUnit = TimeUnit::Week;   // larger amounts are shown in this unit
    TimeUnit minUnit = TimeUnit::Millisecond;
    std::string separator = ", ";        // between units
    bool countEmptyUnits = false;        // zero units count towards the precision
  };
  // "1 day, 2 hours". The sign is ignored; a zero span reads "0 <minUnit plural>".
  static std::string Humanize(TimeSpan span, const SpanOptions& options, std::string_view culture);
  static std::string Humanize(TimeSpan span, int precision, std::string_view culture);

  static std::string Ordinal(long long number, std::string_view culture);

  // 1..3999 ("MCMXCIV"); throws std::out_of_range outside.
  static std::string ToRoman(int number);
  // The value of a Roman numeral (either case); throws std::invalid_argument when malformed.
  static int FromRoman(std::string_view roman);

  // "2 hours ago", "in 3 days", "now": the distance of `when` from `now` in
  // its largest whole unit (seconds to years, a month counted as 30 days).
  static std::string Relative(DateTime when, DateTime now, std::string_view culture);

  // "a, b and c".
  static std::string JoinList(const std::vector<std::string>& items, std::string_view culture);
};

}  // namespace cv
