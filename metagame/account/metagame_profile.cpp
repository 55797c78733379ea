/*
 * Fills one profile record either from the local caches or from a received message, after which
 * league lookup and sorting work the same way on both. The values are copied, so sorting or
 * keeping a profile does not touch its source.
 */
#include "metagame/account/metagame_profile.h"

#include <algorithm>

#include "app/model/leagues_data.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "profile.pb.h"

namespace cv {

MetagameProfile::MetagameProfile(const MetagameCacheCollection& caches) {
  // A missing cache is tolerated: its fields keep the defaults of the class, zero or empty.
  if (const IMetagamePlayerCache* player = caches.Player.get()) {
    PlayerId = player->PlayerId();
    PlayerName = player->Name();
    PlayerFlagId = player->CountryCode();
    PlayerXp = player->XP();
    Wins = player->Wins();
    Losses = player->Losses();
    CreatedAtUnix = player->CreatedAtUnix();
    LeagueIndex = player->LeagueIndex();
  }
  if (caches.Aircrafts) Aircrafts = caches.Aircrafts->OwnedAircrafts();
  // All three checks must pass before the dereference; otherwise Clan stays absent.
  if (caches.Clan && caches.Clan->HasClan() && caches.Clan->PlayerClan()) Clan = *caches.Clan->PlayerClan();
  if (caches.Decals) Decals = caches.Decals->OwnedDecals();
  if (caches.PaintJobs) PaintJobs = caches.PaintJobs->OwnedPaintJobs();
}

// Clan always holds a value here, so callers need HasClan, which also looks at the id, to tell
// whether there is a clan.
MetagameProfile::MetagameProfile(const protos::Profile& profile)
    : PlayerId(profile.playerid()),
      PlayerName(profile.playername()),
      PlayerFlagId(profile.playerflagid()),
      PlayerXp(profile.playerxp()),
      Wins(profile.wins()),
      Losses(profile.losses()),
      CreatedAtUnix(profile.createdatunix()),
      LeagueIndex(profile.leagueindex()),
      Clan(profile.has_clan() ? MetagameClanCache::FromMessage(profile.clan()) : MetagameClan{}) {
  for (const auto& aircraft : profile.aircrafts()) Aircrafts.push_back(MetagameAircraftsCache::FromMessage(aircraft));
  for (const auto& decal : profile.decals()) Decals.push_back(MetagameDecalsCache::FromMessage(decal));
  for (const auto& paintJob : profile.paintjobs()) PaintJobs.push_back(MetagamePaintJobsCache::FromMessage(paintJob));
}

cv::League MetagameProfile::GetLeague(const RemoteConfigCollection& remoteConfigCollection) const {
  const LeaguesData* leagues = remoteConfigCollection.Leagues();
  return leagues ? leagues->GetByIndex(LeagueIndex) : cv::League();
}

void MetagameProfile::SortAirplanesByWinsLosses() {
  // Differences of -4, 8 and 2 come out as 8, 2, -4. Equal differences keep their earlier order,
  // and the comparison must stay strict, as the sort requires.
  std::stable_sort(Aircrafts.begin(), Aircrafts.end(), [](const MetagameAircraft& a, const MetagameAircraft& b) {
    return a.Wins - a.Losses > b.Wins - b.Losses;
  });
}

}  // namespace cv
