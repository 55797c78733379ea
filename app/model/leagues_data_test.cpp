#include "app/model/leagues_data.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "shell/log/logger.h"
#include "platform/core/console.h"

namespace cv {
namespace {

TEST(LeaguesDataTest, PeriodsCountFromTheBaseStartTruncatingTowardZero) {
  LeaguesData data;
  data.LoadJson(OrderedJson::parse(R"({"Leagues": [], "Schedule": {"BaseStart": 1000000, "Duration": 604800}})"));
  struct Case {
    std::int64_t at, start, end;
  };
  for (Case c : {Case{1000000 + 604800 * 2 + 5, 1000000 + 1209600, 1000000 + 1814399},
                 Case{1000000, 1000000, 1604799}, Case{1604800, 1604800, 2209599},
                 // Before the base start, off a boundary: the period after the one holding it.
                 Case{999999, 1000000, 1604799}, Case{1000000 - 604800 - 1, 1000000 - 604800, 999999},
                 // On a boundary before it: that period itself.
                 Case{1000000 - 604800, 1000000 - 604800, 999999}}) {
    SCOPED_TRACE(c.at);
    auto [start, end] = data.GetPeriodForTimestamp(DateTime::FromUnixTimeSeconds(c.at));
    EXPECT_EQ(start.ToUnixTimeSeconds(), c.start);
    EXPECT_EQ(end.ToUnixTimeSeconds(), c.end);
  }
  // No positive duration, no periods: the moment itself.
  LeaguesData unset;
  auto [start, end] = unset.GetPeriodForTimestamp(DateTime::FromUnixTimeSeconds(42));
  EXPECT_EQ(end.ToUnixTimeSeconds(), 42);
}

TEST(LeaguesDataTest, ASchedulePastTheCalendarIsLoggedAndGivesNoPeriods) {
  struct Case {
    std::int64_t baseStart, duration;
  } cases[] = {{1000000, 4'000'000'000'000'000'000},
               {3000000000, 4'000'000'000'000'000'000},
               {INT64_MIN, 604800},
               {INT64_MAX, INT64_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.baseStart) + " + " + std::to_string(c.duration));
    ScopedConsoleCapture console;
    Logger::Install(std::make_shared<ConsoleLogger>());
    LeaguesData data;
    data.MutableConfig().Schedule = {c.baseStart, c.duration};
    const DateTime at = DateTime::FromUnixTimeSeconds(2000000000);
    std::pair<DateTime, DateTime> period;
    ASSERT_NO_THROW(period = data.GetPeriodForTimestamp(at));
    EXPECT_EQ(period.first, at);
    EXPECT_EQ(period.second, at);
    EXPECT_TRUE(console.Contains("[LeaguesData] The league schedule"));
    Logger::Install(nullptr);
  }
  // A far base start alone is no fault: the moment lies before it, so the
  // period is the one right after the moment's own.
  LeaguesData far;
  far.MutableConfig().Schedule = {INT64_MAX, 604800};
  const DateTime at = DateTime::FromUnixTimeSeconds(2000000000);
  auto [start, end] = far.GetPeriodForTimestamp(at);
  EXPECT_GT(start, at);
  EXPECT_LE((start - at).TotalSeconds(), 604800);
  EXPECT_EQ((end - start).TotalSeconds(), 604799);
}

}  // namespace
}  // namespace cv
