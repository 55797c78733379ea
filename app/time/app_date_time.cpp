/*
 * Supplies the game's UTC time through a lazily created manager. Awake tries the stored offset,
 * Start asks both time sources, and Update takes the first answer and stores it. Every change of
 * trust goes through SetValidated, and CurrentTime picks the running or the standing time by that
 * flag.
 */
#include "app/time/app_date_time.h"

#include "shell/settings/env_player_prefs.h"
#include "app/time/device_clock.h"
#include "platform/scene/runtime.h"

namespace cv {

namespace {
TimeSources& SourcesSlot() {
  static TimeSources sources;
  return sources;
}
}  // namespace

void AppDateTime::SetSources(TimeSources sources) { SourcesSlot() = std::move(sources); }
const TimeSources& AppDateTime::Sources() { return SourcesSlot(); }

DateTime AppDateTime::UtcNow() {
  // Instance() may create the clock, so it is asked only while a runtime exists.
  AppDateTime* clock = Runtime::Current() ? Instance() : nullptr;
  return clock ? clock->CurrentTime() : DeviceClock::UtcNow();
}

bool AppDateTime::Validated() {
  AppDateTime* clock = Runtime::Current() ? Instance() : nullptr;
  return clock && clock->validatedCache_;
}

DateTime AppDateTime::CurrentTime() {
  return validatedCache_ ? DeviceClock::UtcNow() + serverOffset_ : LastValidTime();
}

void AppDateTime::Awake() {
  AutoCreateManager<AppDateTime>::Awake();
  const TimeSources& sources = Sources();
  dateChangedDetector_ = std::make_unique<DateChangedDetector>();
  ntpClock_ = std::make_unique<NtpClock>(sources.ntpServers, sources.ntpPort);
  httpClock_ = std::make_unique<HttpClock>(sources.timeServiceUrl, sources.timeServiceCaFile);
  IPrefsStore& store = EnvPlayerPrefs::Store();
  // A stored offset is relative to the device clock, so it is worthless once that clock has been
  // moved.
  if (dateChangedDetector_->IsDateSameSinceLastValidation() && store.HasKey(ServerOffsetKey)) {
    if (auto offset = TimeSpan::Parse(store.GetString(ServerOffsetKey, ""))) {
      serverOffset_ = *offset;
      // Must come before the save, which does nothing while unvalidated.
      SetValidated(true);
      SaveLastValidTime();
    }
  }
}

void AppDateTime::Start() {
  CheckTime();
  SyncClock();
}

void AppDateTime::Update() {
  ntpClock_->Update();
  if (waitingClock_) {
    std::optional<DateTime> source;
    // The SNTP answer wins when both came in the same frame.
    if (ntpClock_->Ready()) source = ntpClock_->ServerTime();
    else if (httpClock_->Ready()) source = httpClock_->ServerTime();
    if (source) {
      // With the device at 12:00 and the source at 13:00 the offset is +1 hour, and later readings
      // add it to the device clock.
      serverOffset_ = *source - DeviceClock::UtcNow();
      waitingClock_ = false;
      SetValidated(true);
      dateChangedDetector_->ValidateDate();
      IPrefsStore& store = EnvPlayerPrefs::Store();
      store.SetString(ServerOffsetKey, serverOffset_.ToString("c"));
      store.Save();
      SaveLastValidTime();
    }
  }
  // Bounds how old the stored time can be if the game ends without a pause.
  if (validatedCache_ && CurrentTime() - LastValidTime() > TimeSpan::FromMinutes(lastValidTimeThresholdMinutes))
    SaveLastValidTime();
}

void AppDateTime::OnApplicationPause(bool paused) {
  if (paused) {
    SaveLastValidTime();
    return;
  }
  // Tested before CheckTime, so a resume that itself withdraws validation does not start a sync;
  // the next resume does.
  if (!validatedCache_) SyncClock();
  CheckTime();
  // Without effect if CheckTime has just withdrawn validation, which keeps the moved device clock
  // out of the stored time.
  SaveLastValidTime();
}

void AppDateTime::SyncClock() {
  waitingClock_ = true;
  ntpClock_->Sync();
  // Stops an earlier request's routine, so only the newest one runs on.
  if (httpRoutine_ != 0) StopRoutine(httpRoutine_);
  httpRoutine_ = StartRoutine(httpClock_->Sync());
}

void AppDateTime::CheckTime() {
  if (validatedCache_ && !dateChangedDetector_->IsDateSameSinceLastValidation()) SetValidated(false);
}

void AppDateTime::SetValidated(bool value) {
  if (value == validatedCache_) return;
  validatedCache_ = value;
  OnValidationChanged.Raise(value);
}

// The first answer is cached. A stored local time is converted and one without a kind is taken as
// UTC; the device-time fallback stays in memory and is not written to the store.
DateTime AppDateTime::LastValidTime() {
  if (latestValidTimeCache_) return *latestValidTimeCache_;
  std::optional<DateTime> stored;
  IPrefsStore& store = EnvPlayerPrefs::Store();
  if (store.HasKey(LatestValidTimeKey)) {
    if (auto parsed = DateTime::ParseIso(store.GetString(LatestValidTimeKey, "")))
      stored = parsed->Kind() == DateTimeKind::Local ? parsed->ToUniversalTime()
                                                     : DateTime::SpecifyKind(*parsed, DateTimeKind::Utc);
  }
  // Missing or unreadable: the device time of this first query, which then stands.
  latestValidTimeCache_ = stored ? *stored : DeviceClock::UtcNow();
  return *latestValidTimeCache_;
}

void AppDateTime::SetLastValidTime(DateTime instant) {
  EnvPlayerPrefs::Store().SetString(LatestValidTimeKey, instant.ToString("O"));
  latestValidTimeCache_ = instant;
}

void AppDateTime::SaveLastValidTime() {
  if (validatedCache_) SetLastValidTime(CurrentTime());
}

}  // namespace cv
