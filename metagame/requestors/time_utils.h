#pragma once
#include "platform/text/date_time.h"

namespace cv {

struct TimeUtils {
  // The same day at 00:00:00, of no time-zone kind.
  static DateTime ToMidnight(const DateTime& date) {
    return DateTime(date.Year(), date.Month(), date.Day(), 0, 0, 0, 0, DateTimeKind::Unspecified);
  }
};

}  // namespace cv
