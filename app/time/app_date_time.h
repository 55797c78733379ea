#pragma once
// The UTC time every metagame timer reads: the device clock plus an offset
// learned from a time server, trusted (validated) only while the device
// clock has not been moved since. While it is not trusted, the time stands
// still at the last instant known to be valid, so setting the device clock
// forward does not move the game's time.
//
//   unvalidated, waiting --(a source answers)--> validated
//   unvalidated, waiting --(both sources fail)--> unvalidated, idle (time stands still)
//   validated --(boot instant moved, at start or resume)--> unvalidated
//   unvalidated, idle --(resume)--> unvalidated, waiting
//
// Persisted under raw settings keys: "AppDateTimeServerOffset" (the offset,
// constant time-span format), "AppDateTime_LatestValidTime" (round-trip "O")
// and "AppDateTimeBoot" (DateChangedDetector). Main thread only.
#include <memory>
#include <optional>

#include "shell/core/singleton.h"
#include "app/time/date_changed_detector.h"
#include "app/time/http_clock.h"
#include "app/time/ntp_clock.h"
#include "app/time/time_sources.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/text/date_time.h"

namespace cv {

class AppDateTime final : public AutoCreateManager<AppDateTime> {
 public:
  static constexpr const char* ServerOffsetKey = "AppDateTimeServerOffset";
  static constexpr const char* LatestValidTimeKey = "AppDateTime_LatestValidTime";
  static constexpr double lastValidTimeThresholdMinutes = 10.0;

  // Raised with the new state when the validated state changes.
  static inline Event<bool> OnValidationChanged;

  // Creates the clock when it does not exist; the device time when none can
  // be had (quitting, no runtime).
  static DateTime UtcNow();
  static bool Validated();
  static bool Invalid() { return !Validated(); }
  // Run once at application load, after the first scene has loaded.
  static void Initialize() { Create(); }

  // Where later clocks ask for the time (deployment configuration).
  static void SetSources(TimeSources sources);
  static const TimeSources& Sources();

  DateTime LastValidTime();
  void SetLastValidTime(DateTime instant);
  // Only while validated: the current time becomes the last valid time.
  void SaveLastValidTime();

  DateTime CurrentTime();
  TimeSpan serverOffset() const { return serverOffset_; }
  bool waitingClock() const { return waitingClock_; }
  NtpClock& ntpClock() { return *ntpClock_; }
  HttpClock& httpClock() { return *httpClock_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  void SyncClock();
  void CheckTime();
  void SetValidated(bool value);

  std::unique_ptr<NtpClock> ntpClock_;
  std::unique_ptr<HttpClock> httpClock_;
  std::unique_ptr<DateChangedDetector> dateChangedDetector_;
  TimeSpan serverOffset_;
  bool waitingClock_ = false;
  bool validatedCache_ = false;
  std::optional<DateTime> latestValidTimeCache_;
  RoutineId httpRoutine_ = 0;
};

}  // namespace cv
