/*
 * Compares the boot instant kept from the last validation with the one the device reports now. The
 * constructor loads the kept text from the preferences, ValidateDate replaces both the member and
 * the stored text, and the check itself changes neither.
 */
#include "app/time/date_changed_detector.h"

#include "shell/settings/env_player_prefs.h"
#include "platform/device/device_info.h"

namespace cv {

namespace {
constexpr const char* kInvariantCulture = "";
}

DateTime BootTimePlugin::GetUtcBootTime() {
  return Epoch().AddTicks(DeviceInfo::BootTimeUnixMs() * TimeSpan::TicksPerMillisecond);
}

std::string DateChangedDetector::BootText(DateTime instant) { return instant.ToString("G", kInvariantCulture); }

std::optional<DateTime> DateChangedDetector::ParseBootText(std::string_view text) {
  auto parsed = DateTime::ParseExact(text, "G", kInvariantCulture);
  if (!parsed) return std::nullopt;
  return DateTime::SpecifyKind(*parsed, DateTimeKind::Utc);
}

DateChangedDetector::DateChangedDetector() {
  IPrefsStore& store = EnvPlayerPrefs::Store();
  if (!store.HasKey(_appDateTimeBoot)) return;
  // A text of an older build, in the device's culture, counts as missing.
  if (auto stored = ParseBootText(store.GetString(_appDateTimeBoot, ""))) _lastTrustableBootTime = *stored;
}

void DateChangedDetector::ValidateDate() {
  _lastTrustableBootTime = GetUtcBootTime();
  EnvPlayerPrefs::Store().SetString(_appDateTimeBoot, BootText(_lastTrustableBootTime));
}

bool DateChangedDetector::IsDateSameSinceLastValidation() const {
  // Duration drops the sign, so a clock moved back counts like one moved forward. With 08:00:00
  // kept, 08:00:09 still passes and 08:00:10 does not, because the limit itself is excluded.
  const TimeSpan difference = (_lastTrustableBootTime - GetUtcBootTime()).Duration();
  return difference < TimeSpan::FromSeconds(_defaultTimeThreshold);
}

}  // namespace cv
