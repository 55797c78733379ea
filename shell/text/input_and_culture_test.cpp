/*
 * Checks name-field cleaning and culture-dependent formatting against literal UTF-8 bytes and
 * exact phrases. The cleaning cases are tables that need no setup; the formatting cases share a
 * fixture that installs a language source whose code a test may change midway. Two process-wide
 * settings are in play: the language source steers durations, ordinals and lists, the current
 * culture steers numbers and prices. Teardown sets both again, so neither choice carries over into
 * the next test.
 */
#include <gtest/gtest.h>

#include "shell/text/format_utils.h"
#include "shell/text/input_utils.h"
#include "shell/text/localization_utils.h"
#include "platform/text/culture.h"
#include "platform/text/humanizer.h"

namespace cv {
namespace {

TEST(InputUtilsTest, RemoveInvalidCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Some literals are split, as in "\xA7" "b", because a hex escape takes every hex digit that
  // follows and would swallow the b.
  const Case cases[] = {
      {"  Maverick!  ", "Maverick"},   // trimmed, then the mark removed
      {"Maverick !", "Maverick "},     // the blank before the mark stays
      {"Jos\xC3\xA9_#.-9", "Jos\xC3\xA9_#.-9"},
      {"e\xCC\x81", "e\xCC\x81"},                            // combining acute kept
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"},  // Cyrillic
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},  // CJK
      {"ace\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", "ace"},       // thumbs up + skin tone
      {"a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "b", "ab"},  // ZWJ family
      {"x\xF0\x9D\x90\x80y", "xy"},  // mathematical bold A: outside the BMP, removed unit by unit
      {"a@b$c%", "abc"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InputUtils::RemoveInvalidCharacters(c.in), c.out) << c.in;
}

TEST(InputUtilsTest, WithoutEmojis) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A digit, # or * goes only as part of a keycap sequence: "1#*" stays whole, while 1, U+FE0F and
  // U+20E3 leave together as one match.
  const Case cases[] = {
      {"\xC2\xA9" "a\xE2\x84\xA2", "a"},                  // (c) and TM without U+FE0F
      {"\xC2\xA9\xEF\xB8\x8F" "a", "a"},                  // with U+FE0F
      {"1#*", "1#*"},                                      // no keycap mark: kept
      {"1\xEF\xB8\x8F\xE2\x83\xA3" "x", "x"},             // keycap sequence
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7" "fr", "fr"},    // flag pair
      {"\xE2\x86\x94" "a", "a"},                           // left-right arrow
      {"\xF0\x9F\xAB\xA0" "a", "\xF0\x9F\xAB\xA0" "a"},   // melting face: Emoji 14, kept
  };
  for (const auto& c : cases) EXPECT_EQ(InputUtils::WithoutEmojis(c.in), c.out) << c.in;
}

TEST(InputUtilsTest, RemoveAfterMaxSizeCountsUtf16Units) {
  EXPECT_EQ(InputUtils::RemoveAfterMaxSize("abcdef", 3), "abc");
  // A length equal to the limit is not cut.
  EXPECT_EQ(InputUtils::RemoveAfterMaxSize("abc", 3), "abc");
  EXPECT_EQ(InputUtils::RemoveAfterMaxSize("", 0), "");
  // Five bytes but three units: the limit of 2 keeps three bytes, where a cut by bytes would keep
  // only the first letter.
  EXPECT_EQ(InputUtils::RemoveAfterMaxSize("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");  // 2-byte chars are one unit
}

class LanguageFixture : public ::testing::Test {
 protected:
  // The code is a plain field, so a test can switch the language without installing another
  // source.
  struct Source final : ILanguageSource {
    std::string code = "en-US";
    std::string SelectedLanguageCode() const override { return code; }
    std::vector<LanguageInfo> BuildTimeLanguages() const override {
      return {{"en-US", "English"}, {"de-DE", "Deutsch"}};
    }
  };
  void SetUp() override {
    source = std::make_shared<Source>();
    LocalizationUtils::SetLanguageSource(source);
  }
  void TearDown() override {
    // Null brings back the built-in source rather than leaving none.
    LocalizationUtils::SetLanguageSource(nullptr);
    Culture::SetCurrent("");
  }
  // The same object the helpers read, so a change to its code is seen at their next call.
  std::shared_ptr<Source> source;
};

TEST_F(LanguageFixture, DurationsSkipZeroUnitsAndStopAtDaysAndSeconds) {
  // The limit of two units drops the 3 minutes instead of rounding them into the hours.
  EXPECT_EQ(FormatUtils::TimeSpanShort(TimeSpan(1, 2, 3, 0)), "1 day 2 hours");
  EXPECT_EQ(FormatUtils::TimeSpanLong(TimeSpan(1, 2, 3, 0)), "1 day 2 hours 3 minutes");
  // The zero hours are skipped and do not use up one of the two places.
  EXPECT_EQ(FormatUtils::TimeSpanShort(TimeSpan(1, 0, 5, 0)), "1 day 5 minutes");
  // Days are the largest unit, so nine of them do not become a week and two days.
  EXPECT_EQ(FormatUtils::TimeSpanShort(TimeSpan(9, 0, 0, 0)), "9 days");
  // The 900 milliseconds are cut off; rounding would give 5 seconds.
  EXPECT_EQ(FormatUtils::TimeSpanShort(TimeSpan(0, 0, 0, 4, 900)), "4 seconds");
}

TEST_F(LanguageFixture, UiCultureFollowsTheSelectionButNumbersDoNot) {
  // Starts from a copy of the English rules, so only the code and the unit names need replacing.
  HumanizerLanguage de = Humanizer::For("en");
  de.code = "de";
  de.unitName = [](TimeUnit unit, long long n) {
    if (unit == TimeUnit::Day) return std::string(n == 1 ? "Tag" : "Tage");
    // Every unit other than a day reads as hours, which is enough because the German phrase below
    // holds days and hours only.
    return std::string(n == 1 ? "Stunde" : "Stunden");
  };
  Humanizer::Register(de);
  Culture::SetCurrent("en-US");
  EXPECT_EQ(FormatUtils::LocalCultureInfo(), "en-US");
  // Changes the code behind the cached culture; the next call has to notice it without any reset.
  source->code = "de-DE";
  EXPECT_EQ(FormatUtils::LocalCultureInfo(), "de-DE");
  EXPECT_EQ(FormatUtils::TimeSpanShort(TimeSpan(2, 1, 0, 0)), "2 Tage 1 Stunde");
  EXPECT_EQ(FormatUtils::FormatInteger(12345), "12,345");
  EXPECT_EQ(FormatUtils::FormatIntegerShort(1234567, false), "1.23M");
  EXPECT_EQ(LocalizationUtils::GetCurrentLanguageTitle(), "Deutsch");
  EXPECT_EQ(LocalizationUtils::GetSupportedLanguagesTitles(), (std::vector<std::string>{"English", "Deutsch"}));
  // Only now do numbers change their grouping mark: they follow this setting, not the selected
  // language.
  Culture::SetCurrent("de-DE");
  EXPECT_EQ(FormatUtils::FormatInteger(12345), "12.345");
}

TEST_F(LanguageFixture, OrdinalsListsAndFirstLetter) {
  EXPECT_EQ(FormatUtils::GetAbbreviatedOrdinal(1), "1st");
  // 11 ends in 1 but takes "th", so the last digit alone does not decide; 22 follows its last
  // digit.
  EXPECT_EQ(FormatUtils::GetAbbreviatedOrdinal(11), "11th");
  EXPECT_EQ(FormatUtils::GetAbbreviatedOrdinal(22), "22nd");
  // A vector of strings picks the template overload, which turns each item into a FormatArg first.
  EXPECT_EQ(FormatUtils::FormatInline(std::vector<std::string>{"a", "b", "c"}), "a, b, and c");
  EXPECT_EQ(FormatUtils::FirstCharToUpper(""), "");
  EXPECT_EQ(FormatUtils::FirstCharToUpper("maverick goose"), "Maverick goose");
  // Only the first letter changes, from C3 A9 to C3 89; the same letter at the end stays small.
  EXPECT_EQ(FormatUtils::FirstCharToUpper("\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
  EXPECT_EQ(FormatUtils::FirstCharToUpper("\xC3\x9F" "x"), "\xC3\x9F" "x");  // no one-unit capital
}

TEST_F(LanguageFixture, IapPriceIsOneCentBelow) {
  Culture::SetCurrent("en-US");
  EXPECT_EQ(FormatUtils::GetIapPrice(5), "$4.99");
}

}  // namespace
}  // namespace cv
