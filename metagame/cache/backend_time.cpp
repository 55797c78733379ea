/*
 * Leaves the range check to the calendar conversion and turns its out_of_range exception into a
 * log entry and the minimum instant, even when the number was too large.
 */
#include "metagame/cache/backend_time.h"

#include <stdexcept>
#include <string>

#include "shell/log/logger.h"
#include "app/time/date_time_extensions.h"

namespace cv {

DateTime FromBackendEpoch(std::int64_t seconds, std::string_view source) {
  try {
    return DateTimeExtensions::FromEpoch(seconds);
  } catch (const std::out_of_range&) {
    Logger::Error("[{source}] Epoch seconds out of range: {seconds}", std::string(source), seconds);
    return DateTime::MinValue();
  }
}

}  // namespace cv
