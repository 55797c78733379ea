#pragma once
// Tells whether the device clock was moved since the offset was learned. The
// boot instant, as the wall clock sees it, stays put while nobody touches
// the clock and moves with it when someone does.
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/date_time.h"

namespace cv {

class BootTimePlugin {
 public:
  static DateTime Epoch() { return DateTime::UnixEpoch(); }
  // Epoch plus the device information's boot milliseconds.
  static DateTime GetUtcBootTime();
};

class DateChangedDetector {
 public:
  static constexpr int _defaultTimeThreshold = 10;  // seconds
  static constexpr const char* _appDateTimeBoot = "AppDateTimeBoot";

  // Reads the boot instant of the last validation (the default instant when
  // it is missing or unreadable).
  DateChangedDetector();

  DateTime GetUtcBootTime() const { return BootTimePlugin::GetUtcBootTime(); }
  // Trusts the current boot instant from now on and stores it.
  void ValidateDate();
  bool IsDateSameSinceLastValidation() const;

  // The text form of a boot instant: the general date-and-time pattern of
  // the invariant culture, so a change of the device's culture never reads
  // as a moved clock.
  static std::string BootText(DateTime instant);
  static std::optional<DateTime> ParseBootText(std::string_view text);

 private:
  DateTime _lastTrustableBootTime;
};

}  // namespace cv
