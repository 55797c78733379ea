/*
 * Checks number formatting through composite format strings, so a case covers the placeholder, the
 * culture and the digits together. Most cases sit in one table of culture, format, value and
 * expected text. The other tests cover alignment, the current culture, invalid specifiers, NaN and
 * infinity, and unknown culture names.
 */
#include "platform/text/number_format.h"

#include <gtest/gtest.h>

#include "platform/text/culture.h"
#include "platform/text/format.h"

namespace cv {
namespace {

struct Case {
  const char* culture;
  const char* format;
  FormatArg value;
  // UTF-8 bytes; the German currency case has a no-break space before the euro sign.
  const char* expected;
};

TEST(NumberFormat, StandardAndCustomFormatsByCulture) {
  const Case cases[] = {
      {"en-US", "{0:N0}", 12345, "12,345"},
      {"de-DE", "{0:N0}", 12345, "12.345"},
      {"en-US", "{0:N0}", -1234567, "-1,234,567"},
      {"en-US", "{0:N2}", 1234.565, "1,234.57"},  // the double is just above .565
      {"en-US", "{0:N0}", 2.5, "3"},               // halves away from zero
      {"en-US", "{0:N0}", -2.5, "-3"},
      {"en-US", "{0:F}", 1.5, "1.50"},
      {"de-DE", "{0:F}", 1234.5, "1234,50"},
      {"en-US", "{0:F2}", 1.005, "1.00"},          // 1.005 is below the half in binary
      {"en-US", "{0:F2}", 0.125, "0.13"},          // an exact half rounds away from zero
      {"en-US", "{0:F1}", -0.04, "0.0"},           // rounds to zero: no minus sign
      {"en-US", "{0:D2}", 7, "07"},
      {"en-US", "{0:D3}", -7, "-007"},
      {"en-US", "{0:X}", 255, "FF"},
      {"en-US", "{0:C2}", 4.99, "$4.99"},
      {"de-DE", "{0:C2}", 4.99, "4,99\xC2\xA0\xE2\x82\xAC"},
      {"en-US", "{0:P0}", 0.25, "25%"},
      {"en-US", "{0:P1}", 0.1234, "12.3%"},
      {"", "{0:P0}", 0.25, "25 %"},
      {"en-US", "{0:0.##}", 1.5, "1.5"},
      {"en-US", "{0:0.##}", 2.0, "2"},
      {"en-US", "{0:0.##}", 3.14159, "3.14"},
      {"de-DE", "{0:0.##}", 3.14159, "3,14"},
      {"en-US", "{0:#,0}", 1234567, "1,234,567"},
      {"de-DE", "{0:#,0}", 1234567, "1.234.567"},
      {"en-US", "{0:00}", 5, "05"},
      {"en-US", "{0:00}", 123, "123"},
      {"en-US", "{0:+ 0.##;- 0.##}", 1.25, "+ 1.25"},
      {"en-US", "{0:+ 0.##;- 0.##}", -1.25, "- 1.25"},
      {"en-US", "{0:+0;-0;0}", 0, "0"},
      {"en-US", "{0:+0;-0;zero}", 0.2, "zero"},    // rounds to zero: the zero section
      {"en-US", "{0:0.0'x'}", 2, "2.0x"},
      {"en-US", "{0:#,0,}", 1234567, "1,235"},     // a trailing comma divides by 1000
      {"en-US", "{0:0%}", 0.5, "50%"},
      {"en-US", "{0:#.##}", 0.5, ".5"},
      {"en-US", "{0}", 1.5, "1.5"},
      {"de-DE", "{0}", 1.5, "1,5"},
      {"de-DE", "{0}", -3, "-3"},
  };
  for (const Case& c : cases) {
    const FormatArg args[] = {c.value};
    // Culture and format are added to the failure text to show which row broke.
    EXPECT_EQ(FormatComposite(c.format, args, c.culture), c.expected) << c.culture << " " << c.format;
  }
}

// The accented letter is two UTF-8 bytes but one UTF-16 unit, so width 3 adds two spaces. A
// negative width aligns left: 1,234 has five units and gets two spaces after it.
TEST(NumberFormat, AlignmentCountsUtf16Units) {
  const FormatArg args[] = {FormatArg("\xC3\xA9"), FormatArg(1234)};
  EXPECT_EQ(FormatComposite("[{0,3}][{1,-7:N0}]", args, "en-US"), "[  \xC3\xA9][1,234  ]");
}

TEST(NumberFormat, ProcessDefaultCulture) {
  // Format is given no culture and follows the current one, so the same call prints other
  // separators after each SetCurrent.
  Culture::SetCurrent("de-DE");
  EXPECT_EQ(Format("{0:N0} {1:F1}", 12345, 0.5), "12.345 0,5");
  Culture::SetCurrent("");
  EXPECT_EQ(Format("{0:N0} {1:F1}", 12345, 0.5), "12,345 0.5");
}

TEST(NumberFormat, InvalidSpecifiersThrow) {
  const FormatArg d[] = {FormatArg(1.5)};
  // D needs an integer, which 1.5 is not. Q is a single letter, so it is read as a standard kind
  // and not as a custom pattern.
  EXPECT_THROW(FormatComposite("{0:D2}", d, "en-US"), FormatError);
  EXPECT_THROW(FormatComposite("{0:Q}", d, "en-US"), FormatError);
}

TEST(NumberFormat, NonFiniteValues) {
  const FormatArg args[] = {FormatArg(std::numeric_limits<double>::quiet_NaN()),
                            FormatArg(-std::numeric_limits<double>::infinity())};
  // NaN takes the N branch and the infinity the custom one; both return before any digits are
  // made.
  EXPECT_EQ(FormatComposite("{0:N2} {1:0.##}", args, "en-US"), "NaN -Infinity");
}

TEST(NumberFormat, UnknownCultureFormatsAsInvariant) {
  // Establishes that the name is unknown before its output is compared.
  EXPECT_FALSE(Culture::Exists("qq-ZZ"));
  EXPECT_TRUE(Culture::Exists("de-DE"));
  const FormatArg args[] = {FormatArg(12345.5)};
  EXPECT_EQ(FormatComposite("{0:N1}", args, "qq-ZZ"), "12,345.5");
}

}  // namespace
}  // namespace cv
