#include "app/time/date_time_extensions.h"

#include <stdexcept>

namespace cv {

DateTime DateTimeExtensions::FromEpoch(std::int64_t seconds) {
  constexpr std::int64_t kMinSeconds = -DateTime::UnixEpochTicks / TimeSpan::TicksPerSecond;
  constexpr std::int64_t kMaxSeconds = (DateTime::MaxTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
  // Checked before multiplying: a wild number from a server must not overflow.
  if (seconds < kMinSeconds || seconds > kMaxSeconds) throw std::out_of_range("epoch seconds outside the calendar");
  return DateTime(DateTime::UnixEpochTicks + seconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
}

std::int64_t DateTimeExtensions::ToMillis(DateTime instant) {
  // Same kind on both sides: no zone conversion, only the tick difference.
  return (instant.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
}

}  // namespace cv
