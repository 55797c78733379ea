/*
 * Computes what the caches derive from the current time and localized text; countdowns and decal
 * expiry are worked out afresh at each call, so they change without any notification.
 */
#include "app/model/metagame_caches.h"

#include "shell/settings/env_player_prefs.h"
#include "shell/text/localization.h"
#include "app/time/app_date_time.h"
#include "app/time/date_time_extensions.h"

namespace cv {

namespace {

// Zero once `until` has passed, never negative.
TimeSpan Remaining(DateTime until) {
  const TimeSpan left = until - AppDateTime::UtcNow();
  return left.Ticks() > 0 ? left : TimeSpan();
}

}  // namespace

std::string MetagameQuest::GetLocalizedName(std::string_view localizationKey) const {
  std::string text = LocalizationService::Localize(localizationKey);
  // Passes run in name order, so a value holding a later parameter's placeholder is filled in too,
  // an earlier one's stays.
  for (const auto& [name, value] : Parameters) {
    const std::string placeholder = "__" + name + "__";
    // Searching on after each replacement, so a value holding its own
    // placeholder is not replaced again.
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
      text.replace(at, placeholder.size(), value);
      // With "Win __count__" and "5", the match at 4 resumes at 5.
      at += value.size();
    }
  }
  return text;
}

void IMetagameQuestsCache::SetLastTimeSeenQuests() {
  EnvPlayerPrefs::SetQuestLastDateSeen(DateTimeExtensions::ToEpoch(AppDateTime::UtcNow()));
  // Comes after the store, so observers reading the date get the new one.
  NotifyObservers();
}

// An unset date, the minimum instant, gives zero.
TimeSpan IMetagameClanWarsCache::NextEventTimeLeft() const { return Remaining(War().NextEventDate); }
TimeSpan IMetagameClanWarsCache::TimeLeft() const { return Remaining(War().EndDate); }

// The expiry instant itself counts as expired, so Expire() takes effect at once.
bool MetagameDecal::IsExpired() const { return ExpiresAt <= AppDateTime::UtcNow(); }
void MetagameDecal::Expire() { ExpiresAt = AppDateTime::UtcNow(); }

}  // namespace cv
