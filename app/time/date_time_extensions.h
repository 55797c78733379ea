#pragma once
// Instants to and from Unix epoch numbers.
#include <cstdint>

#include "platform/text/date_time.h"

namespace cv {

class DateTimeExtensions {
 public:
  // 1970-01-01 00:00:00 UTC plus the seconds; throws std::out_of_range
  // outside the calendar.
  static DateTime FromEpoch(std::int64_t seconds);
  // Milliseconds from 1970-01-01 00:00:00 of the instant's own kind,
  // truncated toward zero.
  static std::int64_t ToMillis(DateTime instant);
  static std::int64_t ToEpoch(DateTime instant) { return ToMillis(instant) / 1000; }
};

}  // namespace cv
