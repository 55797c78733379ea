#pragma once
// Backend times arrive as epoch seconds; a number outside the calendar is bad
// data, read as the minimum instant (logged) rather than ending the session.
#include <cstdint>
#include <string_view>

#include "platform/text/date_time.h"

namespace cv {

DateTime FromBackendEpoch(std::int64_t seconds, std::string_view source);

}  // namespace cv
