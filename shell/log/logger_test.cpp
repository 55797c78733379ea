/*
 * Exercises the log channel from call to console: a message enters through Logger or the installed
 * ILogger, is formatted, and is read back from the captured console lines. The installed logger is
 * shared by the whole process, so each fixture test that expects output first installs its own
 * ConsoleLogger. The table for Sanitizer needs neither logger nor console and runs without the
 * fixture.
 */
#include "shell/log/logger.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/console.h"

namespace cv {
namespace {

class LoggerTest : public ::testing::Test {
 protected:
  // Install turns null into a new NullLogger, so neither a test's logger nor its level reaches the
  // next test.
  void TearDown() override { Logger::Install(nullptr); }
  ScopedConsoleCapture console;
};

TEST_F(LoggerTest, DropsEverythingUntilAConsoleLoggerIsInstalled) {
  Logger::SetLogLevel(LogLevel::Verbose);
  Logger::Error("[Test] lost {0}", 1);
  EXPECT_TRUE(console.Lines().empty());

  // The level belongs to the logger object: a fresh one starts at Verbose.
  Logger::Install(std::make_shared<ConsoleLogger>());
  Logger::Get()->Debug("[Test] debug");
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_EQ(console.Lines()[0].text, "[Test] debug\n Fields: ");
  EXPECT_EQ(console.Lines()[0].channel, ConsoleChannel::Information);
}

TEST_F(LoggerTest, LevelFiltersBySeverity) {
  struct Case {
    LogLevel level;
    bool debug, warning, error;
  };
  // A call passes when its level is at least the threshold: Warning (3) drops debug (1) but keeps
  // warning (3) and error (4), while Fatal (5) drops even errors.
  const Case cases[] = {
      {LogLevel::Verbose, true, true, true},
      {LogLevel::Debug, true, true, true},
      {LogLevel::Warning, false, true, true},
      {LogLevel::Error, false, false, true},
      {LogLevel::Fatal, false, false, false},
  };
  for (const auto& c : cases) {
    auto logger = std::make_shared<ConsoleLogger>();
    Logger::Install(logger);
    Logger::SetLogLevel(c.level);
    console.Clear();
    logger->Debug("d");
    logger->Warning("w");
    Logger::Error("e");
    // The line break is part of the search text because the suffix "Fields" itself contains a "d"
    // and an "e", which a bare letter would match.
    EXPECT_EQ(console.Contains("d\n"), c.debug) << static_cast<int>(c.level);
    EXPECT_EQ(console.Contains("w\n"), c.warning) << static_cast<int>(c.level);
    EXPECT_EQ(console.Contains("e\n"), c.error) << static_cast<int>(c.level);
  }
}

TEST_F(LoggerTest, NamedPlaceholdersTakeArgumentsInOrder) {
  Logger::Install(std::make_shared<ConsoleLogger>());
  Logger::Error("Request {request} failed with {code}", "metagame.a.b", "CV-500");
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_EQ(console.Lines()[0].text, "Request metagame.a.b failed with CV-500\n Fields: ");
  EXPECT_EQ(console.Lines()[0].channel, ConsoleChannel::Error);
}

TEST_F(LoggerTest, ExceptionFormIsOneEntry) {
  Logger::Install(std::make_shared<ConsoleLogger>());
  Logger::Error(std::runtime_error("boom"), "[MatchServer] {0} failed", "getMatchInfo");
  ASSERT_EQ(console.Lines().size(), 1u);
  // The type name comes from the thrown object's dynamic type, and this form ends in "Fields "
  // without a colon, unlike the plain one.
  EXPECT_EQ(console.Lines()[0].text,
            "[MatchServer] getMatchInfo failed. Exception: std::runtime_error: boom\n Fields ");
}

TEST_F(LoggerTest, OutsideTextPassedAsArgumentIsNeverFormatted) {
  Logger::Install(std::make_shared<ConsoleLogger>());
  Logger::Error("[Chat] server said {0}", "{0} {evil:N2} }{");
  EXPECT_EQ(console.Lines().at(0).text, "[Chat] server said {0} {evil:N2} }{\n Fields: ");
}

TEST_F(LoggerTest, MismatchedPlaceholdersNeverThrow) {
  Logger::Install(std::make_shared<ConsoleLogger>());
  // The text becomes "{0} and {1}", and {1} has no argument. FormatLine then falls back to the
  // original message, so the names a and b are still there to find.
  EXPECT_NO_THROW(Logger::Error("{a} and {b}", 1));
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_NE(console.Lines()[0].text.find("{a} and {b}"), std::string::npos);
}

TEST(SanitizerTest, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Numbers follow position, not the name or number in the braces. In "{{}" the first match is the
  // second "{", which becomes 0; the empty match before "}" then becomes 1, giving "{01}".
  const Case cases[] = {
      {"{request} {code}", "{0} {1}"},
      {"{1} before {0}", "{0} before {1}"},
      {"{0:N2}", "{0}"},
      {"{}", "{0}"},
      {"open { only", "open { only"},
      {"line {a\nb}", "line {a\nb}"},
      {"{{a}", "{0}"},
      {"no braces", "no braces"},
      {"{a}{b}", "{0}{1}"},
      {"a{b{c}", "a{0}"},
      {"{a\rb}", "{0}"},
      {"{{}", "{01}"},
      {"{a{}", "{01}"},
      {"{}}", "{0}}"},
      {"{a\n{b}", "{a\n{0}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sanitizer::Sanitize(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace cv
