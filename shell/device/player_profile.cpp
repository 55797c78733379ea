/*
 * Keeps the player id in a cached PlayerInfo backed by the settings store, and passes its change
 * event on to PlayerProfile's own.
 */
#include "shell/device/player_profile.h"

#include "shell/settings/env_player_prefs.h"

namespace cv {

const std::string& PlayerInfo::Info() {
  // An empty cache means not loaded yet, so the store is asked again on each call until it holds
  // an id.
  if (currentInfo_.empty()) currentInfo_ = EnvPlayerPrefs::Store().GetString(Key, "");
  return currentInfo_;
}

void PlayerInfo::SetInfo(const std::string& value) {
  if (value.empty() || value == Info()) return;
  // Cache and store are updated before the event, so handlers already read the new id.
  currentInfo_ = value;
  EnvPlayerPrefs::Store().SetString(Key, value);
  EnvPlayerPrefs::Store().Save();
  Changed.Raise(value);
}

PlayerInfo& PlayerProfile::playerId() {
  static PlayerInfo* info = [] {
    auto* p = new PlayerInfo(PlayerIdKey);
    p->Changed.Add([](const std::string& id) { PlayerIdChanged().Raise(id); });
    return p;
  }();
  return *info;
}

std::string PlayerProfile::PlayerId() { return playerId().Info(); }

void PlayerProfile::SetPlayerId(const std::string& id) { playerId().SetInfo(id); }

Event<const std::string&>& PlayerProfile::PlayerIdChanged() {
  static Event<const std::string&> changed;
  return changed;
}

}  // namespace cv
