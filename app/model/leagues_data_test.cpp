#include "app/model/leagues_data.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(LeaguesDataTest, PeriodsRepeatFromTheBaseStartInBothDirections) {
  LeaguesData data;
  data.LoadJson(OrderedJson::parse(R"({"Leagues": [], "Schedule": {"BaseStart": 1000000, "Duration": 604800}})"));
  struct Case {
    std::int64_t at, start, end;
  };
  for (Case c : {Case{1000000 + 604800 * 2 + 5, 1000000 + 1209600, 1000000 + 1814399},
                 Case{1000000, 1000000, 1604799}, Case{1604800, 1604800, 2209599},
                 Case{999999, 1000000 - 604800, 999999}}) {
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

}  // namespace
}  // namespace cv
