#pragma once
// The one record the profile screen shows, for the local player (from the
// caches) or another player (from the Profile message the player requestor
// fetches).
//
// The own profile copies the caches' lists as they are when it is made (the
// screen makes a new one whenever the player or clan cache notifies), so
// sorting it never reorders the aircraft cache, whose list keeps the
// backend's order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/config/remote_config.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_records.h"

namespace protos {
class Profile;
}

namespace cv {

class MetagameProfile {
 public:
  // The local player's profile.
  explicit MetagameProfile(const MetagameCacheCollection& caches);
  // Another player's profile.
  explicit MetagameProfile(const protos::Profile& profile);

  std::string PlayerId;
  std::string PlayerName;
  std::string PlayerFlagId;
  std::int64_t PlayerXp = 0;
  std::int32_t Wins = 0;
  std::int32_t Losses = 0;
  std::int64_t CreatedAtUnix = 0;
  std::vector<MetagameAircraft> Aircrafts;
  std::int32_t LeagueIndex = 0;
  // None for a local player without a clan; another player's is the empty clan then.
  std::optional<MetagameClan> Clan;
  std::vector<MetagameDecal> Decals;
  std::vector<MetagamePaintJob> PaintJobs;

  bool HasClan() const { return Clan.has_value() && !Clan->Id.empty(); }
  // The league of LeagueIndex in that configuration; a default league without one.
  cv::League GetLeague(const RemoteConfigCollection& remoteConfigCollection) const;
  // By wins minus losses, highest first.
  void SortAirplanesByWinsLosses();
};

}  // namespace cv
