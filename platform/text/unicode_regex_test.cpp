/*
 * Checks UnicodeRegex on replacement, matching and match listing with text in several scripts, and
 * its fallback results for a pattern that does not compile.
 */
#include "platform/text/unicode_regex.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(UnicodeRegexTest, PropertyClassesReplaceAcrossScriptsAndReplacementsStayLiteral) {
  // The negated class matches what is not a letter, number, mark, space or one of the listed
  // signs, so ReplaceAll strips those characters.
  const UnicodeRegex invalid(R"([^\p{L}\p{N}\p{Mn}\p{Mc}\s_#\.-])");
  ASSERT_TRUE(invalid.Valid()) << invalid.error();
  EXPECT_EQ(invalid.ReplaceAll("Ace! #1_.-"), "Ace #1_.-");
  EXPECT_EQ(invalid.ReplaceAll("Ñandú 東京 ٣"), "Ñandú 東京 ٣");
  EXPECT_EQ(invalid.ReplaceAll("a+b=c"), "abc");
  // Read as a group reference, "$1" would not survive in the result.
  EXPECT_EQ(invalid.ReplaceAll("a?b", "$1\\"), "a$1\\b");
  EXPECT_TRUE(invalid.IsMatch("x@y"));
  EXPECT_FALSE(invalid.IsMatch("xy"));

  const UnicodeRegex broken("([a-");
  EXPECT_FALSE(broken.Valid());
  EXPECT_FALSE(broken.error().empty());
  EXPECT_EQ(broken.ReplaceAll("keep"), "keep");
  EXPECT_TRUE(broken.Matches("keep").empty());
}

TEST(UnicodeRegexTest, MatchesAreEveryLeftmostShortestTextInOrder) {
  const UnicodeRegex markup(R"(\{.*?\}|<b>|</b>)");
  // The lazy quantifier stops at the nearest brace; a greedy one would return "{0} und {1}" as a
  // single match.
  EXPECT_EQ(markup.Matches("<b>{0} und {1}</b>"), (std::vector<std::string>{"<b>", "{0}", "{1}", "</b>"}));
  EXPECT_TRUE(markup.Matches("كلمة").empty());
  // The match keeps the casing of the input, not that of the pattern.
  EXPECT_EQ(UnicodeRegex("(?i)^zh-hans").Matches("ZH-Hans-CN"), (std::vector<std::string>{"ZH-Hans"}));
}

}  // namespace
}  // namespace cv
