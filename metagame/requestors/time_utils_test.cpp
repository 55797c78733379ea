/*
 * Checks that cutting a date to midnight keeps the calendar day and clears the time and the
 * time-zone kind.
 */
#include "metagame/requestors/time_utils.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(TimeUtilsTest, MidnightKeepsTheDayAndDropsTheKind) {
  const DateTime midnight = TimeUtils::ToMidnight(DateTime(2024, 3, 5, 17, 42, 10, 0, DateTimeKind::Utc));
  EXPECT_EQ(midnight, DateTime(2024, 3, 5));
  EXPECT_EQ(midnight.Kind(), DateTimeKind::Unspecified);
  // The last millisecond of a leap day must not roll over into March.
  EXPECT_EQ(TimeUtils::ToMidnight(DateTime(2024, 2, 29, 23, 59, 59, 999)), DateTime(2024, 2, 29));
  EXPECT_EQ(TimeUtils::ToMidnight(DateTime(2024, 3, 5)), DateTime(2024, 3, 5));
}

}  // namespace
}  // namespace cv
