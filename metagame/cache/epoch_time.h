#pragma once
// Backend times arrive as epoch seconds; the caches keep UTC instants.
#include <cstdint>
#include <string_view>

#include "platform/text/date_time.h"

namespace cv {

// 1970-01-01 UTC plus the seconds. A time outside the calendar is a bad
// payload: logged under `source` and clamped to the calendar's first or
// last instant, so one bad field never fails the whole payload.
DateTime UtcFromEpoch(std::int64_t seconds, std::string_view source);

}  // namespace cv
