/*
 * Checks culture-aware casing, UTF-16 counting and slicing over UTF-8 strings, Unicode character
 * properties and the recognition of emoji sequences. Expected strings are spelled as UTF-8 bytes,
 * so the results don't depend on the source encoding. The tests share no state and pass the
 * culture explicitly, so they can run in any order.
 */
#include "platform/text/culture.h"

#include <gtest/gtest.h>

#include "platform/text/unicode.h"
#include "platform/text/utf16.h"

namespace cv {
namespace {

TEST(Culture, CasingFollowsTheCulture) {
  EXPECT_EQ(ToUpper("i", "tr-TR"), "\xC4\xB0");  // İ
  EXPECT_EQ(ToLower("I", "tr-TR"), "\xC4\xB1");  // ı
  EXPECT_EQ(ToUpper("i", "en-US"), "I");
  // One letter becomes two, so upper-casing can change the length. The literal is split because a
  // following "e" would be read as part of the hex escape.
  EXPECT_EQ(ToUpper("stra\xC3\x9F" "e", "de-DE"), "STRASSE");
  EXPECT_EQ(ToLower("\xC3\x89T\xC3\x89", ""), "\xC3\xA9t\xC3\xA9");
}

TEST(Utf16, LengthAndSubstringCountCodeUnits) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z
  // One unit each for a, é and z, and a surrogate pair for the emoji: 1 + 1 + 2 + 1 = 5.
  EXPECT_EQ(Utf16Length(text), 5u);
  EXPECT_EQ(Utf16Substring(text, 0, 2), "a\xC3\xA9");
  EXPECT_EQ(Utf16Substring(text, 2, 2), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16Substring(text, 4), "z");
  // A start past the end gives an empty string rather than an error.
  EXPECT_EQ(Utf16Substring(text, 9), "");
  // Cutting a surrogate pair leaves a replacement character, never broken UTF-8.
  EXPECT_EQ(Utf16Substring(text, 0, 3), "a\xC3\xA9\xEF\xBF\xBD");
  EXPECT_EQ(FromUtf16(ToUtf16(text)), text);
  int units = 0;
  ForEachUtf16Unit(text, [&](char16_t, std::size_t) { ++units; });
  EXPECT_EQ(units, 5);
}

TEST(Utf16, MalformedUtf8BecomesReplacement) {
  // The stray FF gives one replacement character, and the cut-off sequence E2 82 gives two, one
  // for each byte.
  EXPECT_EQ(FromCodePoints(ToCodePoints("a\xFF" "b\xE2\x82")), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(ToCodePoints("\xC0\xAF").size(), 2u);  // overlong form is refused
}

TEST(Unicode, GeneralCategories) {
  EXPECT_TRUE(IsLetter(U'\u0416'));  // Cyrillic
  EXPECT_TRUE(IsLetter(U'\u4E2D'));  // CJK
  EXPECT_TRUE(IsNumber(U'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(IsNumber(U'\u2167'));  // Roman numeral eight (Nl)
  EXPECT_TRUE(IsNumber(U'\u00B2'));  // superscript two (No)
  EXPECT_EQ(GetUnicodeCategory(U'\u0301'), UnicodeCategory::NonSpacingMark);
  EXPECT_EQ(GetUnicodeCategory(U'\u0903'), UnicodeCategory::SpacingCombiningMark);
  EXPECT_TRUE(IsWhiteSpace(U'\u00A0'));
  EXPECT_TRUE(IsWhiteSpace(U'\t'));
  // Zero width space has the category Cf, not a space category.
  EXPECT_FALSE(IsWhiteSpace(U'\u200B'));
  EXPECT_FALSE(IsLetter(U'!'));
}

TEST(Unicode, EmojiProperties) {
  EXPECT_TRUE(IsEmoji(U'\U0001F600'));
  EXPECT_TRUE(IsEmojiPresentation(U'\U0001F600'));
  EXPECT_TRUE(IsEmoji(U'\u00A9'));                 // © has a text presentation
  EXPECT_FALSE(IsEmojiPresentation(U'\u00A9'));
  EXPECT_TRUE(IsExtendedPictographic(U'\u2122'));
  EXPECT_TRUE(IsEmojiModifier(U'\U0001F3FB'));
  EXPECT_TRUE(IsEmojiModifierBase(U'\U0001F44D'));
  EXPECT_TRUE(IsRegionalIndicator(U'\U0001F1E9'));
  EXPECT_TRUE(IsZeroWidthJoiner(U'\u200D'));
  EXPECT_TRUE(IsVariationSelector(U'\uFE0F'));
  EXPECT_FALSE(IsEmoji(U'a'));
  EXPECT_EQ(GetUnicodeAge(U'\U0001FAE0').major, 14);  // melting face
}

TEST(Unicode, EmojiSequences) {
  struct Case {
    const char* text;
    std::size_t length;  // code points of the sequence at 0
  } cases[] = {
      {"\xF0\x9F\x98\x80", 1},                                  // 😀
      {"\xC2\xA9", 1},                                          // © without selector
      {"\xC2\xA9\xEF\xB8\x8F", 2},                              // © + FE0F
      {"#\xEF\xB8\x8F\xE2\x83\xA3", 3},                         // keycap #
      {"1\xE2\x83\xA3", 2},                                     // keycap 1 without FE0F
      {"1", 0},                                                 // a lone digit is no emoji
      {"#", 0},
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2},                  // 👍🏽
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2},                  // 🇩🇪
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 5},  // family ZWJ
      {"\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xA5\xF3\xA0\x81\xAE\xF3\xA0\x81\xA7\xF3\xA0\x81\xBF", 7},  // England
      {"a", 0},
      {"\xE2\x80\x8D", 0},                                      // a lone joiner
  };
  // The text is printed on failure, since the loop reuses one line for the whole table.
  for (const auto& c : cases) {
    EXPECT_EQ(EmojiSequenceLength(ToCodePoints(c.text), 0), c.length) << c.text;
  }
  // Characters newer than the cap are not emoji.
  EXPECT_EQ(EmojiSequenceLength(U"\U0001FAE0", 0, 13), 0u);
  // The character dates from Unicode 14, above the cap of 13 used before; without a cap it counts.
  EXPECT_EQ(EmojiSequenceLength(U"\U0001FAE0", 0), 1u);
  EXPECT_TRUE(ContainsEmoji("pilot \xF0\x9F\x9A\x80"));
  // # and 1 can begin keycap sequences but are no emoji by themselves.
  EXPECT_FALSE(ContainsEmoji("pilot #1"));
}

}  // namespace
}  // namespace cv
