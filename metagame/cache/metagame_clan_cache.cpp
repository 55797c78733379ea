/*
 * Turns backend clan messages into the game's clan model and keeps the player's clan in memory,
 * where later calls edit it in place. hasClan_ says whether the player belongs to a clan, while
 * playerClan_ holds the data and is unset until the first full update or clear. Nothing unsets it
 * afterwards, so from then on PlayerClan() gives a clan, though perhaps an empty one. Edits made
 * before that point return early; changes to the clan end with NotifyObservers().
 */
#include "metagame/cache/metagame_clan_cache.h"

#include <vector>

#include "shell/text/clan_utils.h"
#include "app/time/app_date_time.h"
#include "metagame/cache/backend_time.h"

namespace cv {

namespace {

constexpr const char* kClanSource = "MetagameClanCache";
// Tag() and ClanId() return references, so their fallback has to outlive the call.
const std::string kEmpty;

// Removes the entry a lookup of the list returned.
template <typename T>
void Erase(std::vector<T>& list, const T* entry) {
  // The distance from data() is the index: an entry two places in gives begin() + 2. The pointer
  // must come from this same list, with no insertion or removal in between.
  list.erase(list.begin() + (entry - list.data()));
}

}  // namespace

ClanBadgeInfo MetagameClanCache::BadgeFromMessage(const protos::ClanBadge& badge) {
  return ClanBadgeInfo{badge.shape(), badge.shapecolor(), badge.symbol()};
}

MetagameClan MetagameClanCache::FromMessage(const protos::Clan& message) {
  MetagameClan clan;
  clan.Id = message.id();
  clan.Name = message.name();
  clan.Description = message.description();
  // The tag is stored already framed, so "ABC" is kept as "[ABC]" and Tag() hands out that form.
  clan.Tag = ClanUtils::FormatTag(message.tag());
  clan.Language = message.language();
  clan.AutoJoin = message.autojoin();
  clan.AllowApplication = message.allowapplication();
  clan.IsOwnerPlayer = message.isownerplayer();
  clan.CreatedAt = FromBackendEpoch(message.createdat(), kClanSource);
  clan.MembershipCount = message.membershipcount();
  clan.MembersScore = message.membersscore();
  clan.Badge = BadgeFromMessage(message.badge());
  for (const protos::ClanMember& m : message.members())
    clan.Members.push_back({m.playerid(), m.name(), m.flagid(), m.xp(), m.roleindex(),
                            FromBackendEpoch(m.joinedatunix(), kClanSource)});
  for (const protos::ClanMemberApplication& a : message.membersapplications())
    clan.MembersApplications.push_back({a.playerid(), a.name(), a.flagid(), a.xp()});
  clan.Score = message.score();
  clan.League = message.league().empty() ? MetagameClan::BronzeLeague : message.league();
  clan.EligibleUntil = FromBackendEpoch(message.eligibleuntil(), kClanSource);
  return clan;
}

void MetagameClanCache::UpdateCache(const protos::Clan* clan) {
  // A message may carry clan data while hasclan is false: the data is still copied, but ClanId()
  // and Tag() read empty. A null message stores an empty clan rather than unsetting the optional.
  hasClan_ = clan && clan->hasclan();
  playerClan_ = clan ? FromMessage(*clan) : MetagameClan{};
  NotifyObservers();
}

void MetagameClanCache::UpdateSuggestionsCache(const google::protobuf::RepeatedPtrField<protos::Clan>& clans) {
  clanSuggestions_.clear();
  // ClanId() is read during this call, so suggestions stored earlier aren't filtered again when
  // the player's clan changes.
  for (const protos::Clan& message : clans)
    if (message.id() != ClanId()) clanSuggestions_.push_back(FromMessage(message));
}

void MetagameClanCache::UpdateCache(const std::string& name, const std::string& description,
                                    const std::string& language, bool autoJoin, bool allowApplication,
                                    const protos::ClanBadge& badge) {
  if (!playerClan_) return;
  playerClan_->Name = name;
  playerClan_->Description = description;
  playerClan_->Language = language;
  playerClan_->AutoJoin = autoJoin;
  playerClan_->AllowApplication = allowApplication;
  playerClan_->Badge = BadgeFromMessage(badge);
  NotifyObservers();
}

void MetagameClanCache::UpdatePlayerName(const std::string& playerId, const std::string& newName) {
  if (!playerClan_) return;
  if (MetagameClanMember* member = FindMember(playerId)) member->Name = newName;
  NotifyObservers();
}

void MetagameClanCache::UpdateBadge(const protos::ClanBadge& badge) {
  if (!playerClan_) return;
  playerClan_->Badge = BadgeFromMessage(badge);
  NotifyObservers();
}

void MetagameClanCache::UpdateCacheByApproveApplication(const std::string& applicantPlayerId) {
  if (!playerClan_) return;
  const MetagameClanMemberApplication* application = playerClan_->GetApplicationByPlayerId(applicantPlayerId);
  if (!application) return;
  // The fields are copied before Erase because application points into MembersApplications.
  // Appending to Members leaves that pointer valid, as it is a different vector.
  playerClan_->Members.push_back(
      {application->PlayerId, application->Name, application->FlagId, application->XP, 0, AppDateTime::UtcNow()});
  Erase(playerClan_->MembersApplications, application);
  ++playerClan_->MembershipCount;
  NotifyObservers();
}

void MetagameClanCache::UpdateCacheByDenyApplication(const std::string& applicantPlayerId) {
  if (!playerClan_) return;
  if (const auto* application = playerClan_->GetApplicationByPlayerId(applicantPlayerId))
    Erase(playerClan_->MembersApplications, application);
  NotifyObservers();
}

void MetagameClanCache::UpdateCacheByKickMember(const std::string& kickedPlayerId) {
  if (!playerClan_) return;
  // Only a member found here lowers MembershipCount, so a repeated kick of the same player doesn't
  // count twice.
  if (const MetagameClanMember* member = playerClan_->GetMemberByPlayerId(kickedPlayerId)) {
    Erase(playerClan_->Members, member);
    --playerClan_->MembershipCount;
  }
  NotifyObservers();
}

void MetagameClanCache::UpdateCacheByPromoteMember(const std::string& memberPlayerId) {
  if (ChangeRole(memberPlayerId, 1)) NotifyObservers();
}

void MetagameClanCache::UpdateCacheByDemoteMember(const std::string& memberPlayerId) {
  if (ChangeRole(memberPlayerId, -1)) NotifyObservers();
}

void MetagameClanCache::UpdateClanScore(std::int32_t deltaScore) {
  // Both checks matter: after ClearCache() the optional holds an empty clan, which would otherwise
  // start collecting score.
  if (!hasClan_ || !playerClan_) return;
  playerClan_->Score += deltaScore;
  NotifyObservers();
}

void MetagameClanCache::ClearCache() {
  hasClan_ = false;
  playerClan_ = MetagameClan{};
  NotifyObservers();
}

const std::string& MetagameClanCache::Tag() const { return hasClan_ && playerClan_ ? playerClan_->Tag : kEmpty; }
const std::string& MetagameClanCache::ClanId() const { return hasClan_ && playerClan_ ? playerClan_->Id : kEmpty; }

MetagameClanMember* MetagameClanCache::FindMember(const std::string& playerId) {
  // The lookup gives a const pointer, but the member belongs to this cache's own mutable clan, so
  // the cast restores write access. The pointer holds until Members next changes.
  return playerClan_ ? const_cast<MetagameClanMember*>(playerClan_->GetMemberByPlayerId(playerId)) : nullptr;
}

bool MetagameClanCache::ChangeRole(const std::string& memberPlayerId, std::int32_t delta) {
  MetagameClanMember* member = FindMember(memberPlayerId);
  if (!member) return false;
  member->RoleIndex += delta;
  return true;
}

}  // namespace cv
