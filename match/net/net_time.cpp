/*
 * Supplies Unix milliseconds from a replacement function if one is set, else from the system
 * clock.
 */
#include "match/net/net_time.h"

#include <chrono>

namespace cv {

namespace {
// Built on first use, so it is ready even during static initialization.
std::function<std::int64_t()>& Source() {
  static std::function<std::int64_t()> source;
  return source;
}
}  // namespace

std::int64_t NetTime::UnixTime() {
  if (auto& source = Source()) return source();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void NetTime::SetUnixTimeSource(std::function<std::int64_t()> source) { Source() = std::move(source); }

}  // namespace cv
