/*
 * Pins the exact output of the small text helpers: abbreviated numbers, icon tags, escaped text,
 * colours, the zero test and clan tags. Most cases are tables whose rows sit on a boundary, such
 * as a rounding half, a suffix change or a malformed input. The number cases set no culture and so
 * expect the process default to group with commas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/text/clan_utils.h"
#include "shell/text/color_utils.h"
#include "shell/text/format_utils.h"
#include "platform/ui/text.h"
#include "shell/text/text_utils.h"

namespace cv {
namespace {

TEST(FormatUtilsTest, FormatIntegerShortTable) {
  struct Case {
    std::int64_t value;
    const char* shortest;
    const char* full;
  };
  // The suffix is chosen before rounding: 999999 is 999.999 thousands, stays with k and rounds to
  // 1,000k instead of 1M. 1499 reads 1k without decimals but 1.50k with two. Halves round away
  // from zero, so 2500 gives 3k. T is the last suffix, so larger values just grow in front of it.
  // Only the shortest form groups its digits.
  const Case cases[] = {
      {0, "0", "0.00"},
      {999, "999", "999.00"},
      {1000, "1k", "1.00k"},
      {1499, "1k", "1.50k"},
      {1500, "2k", "1.50k"},
      {2500, "3k", "2.50k"},
      {1234567, "1M", "1.23M"},
      {999999, "1,000k", "1000.00k"},
      {5000000000000000, "5,000T", "5000.00T"},
      {-1500, "-1,500", "-1500.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatUtils::FormatIntegerShort(c.value, true), c.shortest) << c.value;
    EXPECT_EQ(FormatUtils::FormatIntegerShort(c.value, false), c.full) << c.value;
  }
}

TEST(FormatUtilsTest, FormatIntegerGroupsDigits) {
  EXPECT_EQ(FormatUtils::FormatInteger(12345), "12,345");
  // The value does not fit 32 bits, and the explicit type picks the 64-bit overload.
  EXPECT_EQ(FormatUtils::FormatInteger(std::int64_t{-9876543210}), "-9,876,543,210");
}

TEST(TextUtilsTest, IconTags) {
  EXPECT_EQ(TextUtils::GetIconMesh(TextUtils::IconClock), "<sprite name=\"icon-clock\">");
  EXPECT_EQ(TextUtils::GetIconMesh(TextUtils::IconLock, true), "<sprite name=\"icon-lock\" tint=1>");
  EXPECT_EQ(TextUtils::GetIconMeshWithColor(TextUtils::IconClock, ColorUtils::ToColor("FF6555")),
            "<sprite name=\"icon-clock\" color=#FF6555>");
  EXPECT_EQ(TextUtils::GetCurrencyIcon("hard"), "<sprite name=\"icon-hard\">");
  // The match is exact: other casing and the empty type fall back to the soft icon.
  for (const char* other : {"HARD", "soft", ""})
    EXPECT_EQ(TextUtils::GetCurrencyIcon(other), "<sprite name=\"icon-soft\">") << other;
  // These constants' names differ from their sprite names, so the texts are pinned; the macro
  // compares characters, not pointers.
  EXPECT_STREQ(TextUtils::IconLootbox, "icon-chest");
  EXPECT_STREQ(TextUtils::IconCustomizations, "icon-custom");
  EXPECT_STREQ(TextUtils::IconMachineGun, "icon-machinegun");
}

TEST(TextUtilsTest, LiteralTextCannotRestyleItsLabel) {
  // Inside markup the literal form reads back as the text itself, in the
  // surrounding style, whatever tags or closers it holds.
  const char* hostile[] = {"<size=400>Ace", "</color>x", "</noparse><b>y", "<noparse>", "a<<b>", "<",
                           "<sprite name=\"icon-hard\">", "ends <"};
  for (const char* text : hostile) {
    const std::string label = "<color=#FF0000>" + TextUtils::Literal(text) + "</color>";
    const auto runs = RichText::Runs(label, 14.0f, FontStyle::Normal, true);
    // A single run means no tag inside the text took effect; the check must stop here on failure,
    // since runs[0] is read next.
    ASSERT_EQ(runs.size(), 1u) << text;
    EXPECT_EQ(runs[0].text, text);
    // The outer colour still holds, so a closer inside the text did not end it.
    EXPECT_TRUE(runs[0].hasColor) << text;
    EXPECT_FLOAT_EQ(runs[0].size, 14.0f) << text;
    EXPECT_TRUE(runs[0].sprite.empty()) << text;
    EXPECT_EQ(RichText::Strip(TextUtils::Literal(text)), text);
    TextGenerationSettings rich, plain;
    plain.richText = false;
    // The escaped text measures as wide as the raw text with markup switched off, so the added
    // tags take no room.
    EXPECT_FLOAT_EQ(TextGenerator::GetPreferredWidth(TextUtils::Literal(text), rich),
                    TextGenerator::GetPreferredWidth(text, plain))
        << text;
  }
  // A text without markup is left as it is.
  EXPECT_EQ(TextUtils::Literal("Maverick [ACE] 1 > 0"), "Maverick [ACE] 1 > 0");
  EXPECT_EQ(TextUtils::Literal(""), "");
}

TEST(ColorUtilsTest, ToHexRoundsHalvesToEvenAndClamps) {
  // 0.5 * 255 is 127.5, which goes to the even 128, hex 80.
  EXPECT_EQ(ColorUtils::ToHex({1, 0.5f, 0, 1}), "FF8000");
  // 2 and -1 are clamped to FF and 00, and 0.2 * 255 is 51, hex 33. Alpha is not written.
  EXPECT_EQ(ColorUtils::ToHex({2, -1, 0.2f, 0}), "FF0033");
  EXPECT_EQ(ColorUtils::ToHex({0.0f, 0.0f, 0.0f, 0.0f}), "000000");
}

TEST(ColorUtilsTest, ToColorForms) {
  // The colour returned for text that can't be parsed.
  const Color magenta{1, 0, 1, 1};
  EXPECT_EQ(ColorUtils::ToColor("FF6555"), ColorUtils::ToColor("#FF6555"));
  EXPECT_EQ(ColorUtils::ToHex(ColorUtils::ToColor("ff6555")), "FF6555");
  EXPECT_EQ(ColorUtils::ToColor("#F00"), (Color{1, 0, 0, 1}));
  // Short forms double each digit, so the final 8 is read as alpha 88.
  EXPECT_EQ(ColorUtils::ToColor("#F008"), (Color{1, 0, 0, 0x88 / 255.0f}));
  EXPECT_EQ(ColorUtils::ToColor("00FF0080"), (Color{0, 1, 0, 0x80 / 255.0f}));
  // Covers non-hex digits, unsupported lengths and a second leading mark.
  for (const char* bad : {"red", "", "#", "#12345", "GG0000", "##FF0000"})
    EXPECT_EQ(ColorUtils::ToColor(bad), magenta) << bad;
}

TEST(MathUtilsTest, IsZeroOnlyForSignedZeros) {
  EXPECT_TRUE(MathUtils::IsZero(0.0f));
  EXPECT_TRUE(MathUtils::IsZero(-0.0f));
  EXPECT_FALSE(MathUtils::IsZero(std::numeric_limits<float>::denorm_min()));
  EXPECT_FALSE(MathUtils::IsZero(std::nanf("")));
  // 2^-150 lies halfway between zero and the smallest float, and the tie goes to zero; 2^-149 is
  // that smallest float and stays.
  EXPECT_TRUE(MathUtils::IsZero(std::ldexp(1.0, -150)));  // rounds to +0 as a float
  EXPECT_FALSE(MathUtils::IsZero(std::ldexp(1.0, -149)));
}

TEST(ClanUtilsTest, TagsAndNameTags) {
  EXPECT_EQ(ClanUtils::FormatTag(""), "");
  EXPECT_EQ(ClanUtils::FormatTag("ACE"), "[ACE]");
  // Without a tag the name comes back alone, with no colour markup and no leading blank.
  EXPECT_EQ(ClanUtils::GetNameTag("Maverick", "", {1, 0.5f, 0, 1}), "Maverick");
  // The tag is used as stored (callers frame it), the colour as RRGGBB.
  EXPECT_EQ(ClanUtils::GetNameTag("Maverick", "[ACE]", {1, 0.5f, 0, 1}), "<color=#FF8000>[ACE]</color> Maverick");
  // Braces in a name are text, not format items.
  EXPECT_EQ(ClanUtils::GetNameTag("{0}{1}", "[X]", {0, 0, 0, 1}), "<color=#000000>[X]</color> {0}{1}");
}

}  // namespace
}  // namespace cv
