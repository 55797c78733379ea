/*
 * Pins the English texts of time spans, ordinals, Roman numerals, relative dates and joined lists,
 * mostly through tables of input and expected text. Relative dates take their reference time as an
 * argument, so results do not depend on the clock. The list test also registers a made-up language
 * derived from the English one and then looks it up by bare and by regional name.
 */
#include "platform/text/humanizer.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

// Zero units in between are skipped and use up no precision: 1 day 0 hours 5 minutes prints both
// parts even at precision 2. Fractions of a second are cut, not rounded, and a negative span
// prints like its magnitude.
TEST(Humanizer, SpansAtPrecisionTwoAndThree) {
  Humanizer::SpanOptions shortForm;
  shortForm.precision = 2;
  shortForm.maxUnit = TimeUnit::Day;
  shortForm.minUnit = TimeUnit::Second;
  shortForm.separator = " ";
  // Copied after the shared fields are set, so the two forms differ in precision alone.
  Humanizer::SpanOptions longForm = shortForm;
  longForm.precision = 3;
  struct Case {
    TimeSpan span;
    const char* shortText;
    const char* longText;
  } cases[] = {
      {TimeSpan(1, 2, 3, 0), "1 day 2 hours", "1 day 2 hours 3 minutes"},
      {TimeSpan(1, 0, 5, 0), "1 day 5 minutes", "1 day 5 minutes"},
      {TimeSpan(15, 0, 0, 0), "15 days", "15 days"},  // no weeks above the largest unit
      {TimeSpan(0, 0, 0, 1, 500), "1 second", "1 second"},
      {TimeSpan(0, 0, 0, 0, 500), "0 seconds", "0 seconds"},
      {TimeSpan::Zero(), "0 seconds", "0 seconds"},
      {-TimeSpan(0, 1, 1, 1), "1 hour 1 minute", "1 hour 1 minute 1 second"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Humanizer::Humanize(c.span, shortForm, "en-US"), c.shortText);
    EXPECT_EQ(Humanizer::Humanize(c.span, longForm, "en-US"), c.longText);
  }
  // With only a precision given, weeks are split off and a comma joins the parts: 8 days 2 hours
  // become 1 week and 1 day, and the hours fall outside the two units.
  EXPECT_EQ(Humanizer::Humanize(TimeSpan(8, 2, 0, 0), 2, "en-GB"), "1 week, 1 day");
}

TEST(Humanizer, Ordinals) {
  // 11, 12, 13 and 111 take th despite their last digit, while 21 and 102 follow it.
  const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},     {3, "3rd"},   {4, "4th"},
                                               {11, "11th"}, {12, "12th"},   {13, "13th"}, {21, "21st"},
                                               {102, "102nd"}, {111, "111th"}, {0, "0th"}};
  for (auto [n, text] : cases) EXPECT_EQ(Humanizer::Ordinal(n, "en-US"), text);
}

TEST(Humanizer, RomanNumerals) {
  // 1994 splits into M 1000, CM 900, XC 90 and IV 4.
  const std::pair<int, const char*> cases[] = {{1, "I"}, {4, "IV"}, {9, "IX"}, {14, "XIV"}, {40, "XL"},
                                               {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}};
  for (auto [n, text] : cases) {
    EXPECT_EQ(Humanizer::ToRoman(n), text);
    EXPECT_EQ(Humanizer::FromRoman(text), n);
  }
  EXPECT_EQ(Humanizer::FromRoman("xiv"), 14);
  EXPECT_THROW(Humanizer::ToRoman(0), std::out_of_range);
  EXPECT_THROW(Humanizer::ToRoman(4000), std::out_of_range);
  // Built from a valid numeral but not the canonical spelling of 4, so it is rejected rather than
  // summed.
  EXPECT_THROW(Humanizer::FromRoman("IIII"), std::invalid_argument);
  EXPECT_THROW(Humanizer::FromRoman("ABC"), std::invalid_argument);
}

TEST(Humanizer, RelativeDates) {
  DateTime now(2024, 5, 10, 12, 0, 0, 0, DateTimeKind::Utc);
  struct Case {
    TimeSpan offset;
    const char* text;
  } cases[] = {
      {TimeSpan::Zero(), "now"},
      {-TimeSpan(0, 0, 30), "30 seconds ago"},
      {-TimeSpan(0, 1, 0), "1 minute ago"},
      {-TimeSpan(2, 0, 0), "2 hours ago"},
      {-TimeSpan(1, 0, 0, 0), "yesterday"},
      {TimeSpan(1, 0, 0, 0), "tomorrow"},
      {TimeSpan(3, 0, 0, 0), "in 3 days"},
      {TimeSpan(0, 0, 45, 0), "in 45 minutes"},
      {-TimeSpan(65, 0, 0, 0), "2 months ago"},
      {TimeSpan(800, 0, 0, 0), "in 2 years"},
  };
  // A negative offset lies in the past. 800 days hold two years of 365 days and 70 more, and the
  // remainder is dropped.
  for (const auto& c : cases) EXPECT_EQ(Humanizer::Relative(now + c.offset, now, "en-US"), c.text);
}

TEST(Humanizer, ListsAndLanguageTables) {
  EXPECT_EQ(Humanizer::JoinList({}, "en"), "");
  EXPECT_EQ(Humanizer::JoinList({"a"}, "en"), "a");
  EXPECT_EQ(Humanizer::JoinList({"a", "b"}, "en"), "a and b");
  EXPECT_EQ(Humanizer::JoinList({"a", "b", "c"}, "en"), "a, b, and c");

  // A language without its own table speaks English; a registered one its own words.
  EXPECT_EQ(Humanizer::Ordinal(2, "xx-YY"), "2nd");
  HumanizerLanguage test = Humanizer::For("en");
  test.code = "zz";
  test.unitName = [](TimeUnit, long long count) { return count == 1 ? std::string("tag") : std::string("tage"); };
  test.ordinal = [](long long n) { return std::to_string(n) + "."; };
  test.past = "vor {0} {1}";
  test.yesterday = "";
  test.lastSeparator = " und ";
  Humanizer::Register(test);
  EXPECT_EQ(Humanizer::Ordinal(2, "zz-ZZ"), "2.");
  EXPECT_EQ(Humanizer::Humanize(TimeSpan(2, 0, 0, 0), 1, "zz"), "2 tage");
  DateTime now(2024, 5, 10);
  // In the past template {0} is the count and {1} the unit name, which is singular for one day.
  EXPECT_EQ(Humanizer::Relative(now.AddDays(-1), now, "zz"), "vor 1 tag");
  EXPECT_EQ(Humanizer::JoinList({"a", "b", "c"}, "zz"), "a, b und c");
}

}  // namespace
}  // namespace cv
