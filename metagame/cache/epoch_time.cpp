/*
 * Compares the seconds with the calendar's limits before converting, so the conversion only ever
 * receives a number within them.
 */
#include "metagame/cache/epoch_time.h"

#include "app/log/logger.h"

namespace cv {

namespace {

// Both limits are inclusive whole seconds; the division drops the fraction of the calendar's last
// second.
constexpr std::int64_t kFirstSecond = -DateTime::UnixEpochTicks / TimeSpan::TicksPerSecond;
constexpr std::int64_t kLastSecond = (DateTime::MaxTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;

}  // namespace

DateTime UtcFromEpoch(std::int64_t seconds, std::string_view source) {
  if (seconds < kFirstSecond || seconds > kLastSecond) {
    Logger::Error("[{0}] Time {1} is outside the calendar", source, seconds);
    return seconds < kFirstSecond ? DateTime::SpecifyKind(DateTime::MinValue(), DateTimeKind::Utc)
                                  : DateTime::SpecifyKind(DateTime::MaxValue(), DateTimeKind::Utc);
  }
  return DateTime::FromUnixTimeSeconds(seconds);
}

}  // namespace cv
