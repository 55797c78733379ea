#pragma once
// The player's clan with its members and pending applications, and the last
// suggested clans. The clan requestor replaces the clan from the backend's
// answers and pushes, and edits it in place for the player's own actions.
#include <optional>
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "clan.pb.h"

namespace cv {

class MetagameClanCache final : public IMetagameClanCache {
 public:
  static MetagameClan FromMessage(const protos::Clan& message);
  static ClanBadgeInfo BadgeFromMessage(const protos::ClanBadge& badge);

  // HasClan follows the message's hasClan; none gives the empty clan.
  void UpdateCache(const protos::Clan* clan);
  // The suggested clans but the player's own; does not notify.
  void UpdateSuggestionsCache(const google::protobuf::RepeatedPtrField<protos::Clan>& clans);

  // The edits below change nothing while there is no clan at all yet.
  // After an edit the backend accepted.
  void UpdateCache(const std::string& name, const std::string& description, const std::string& language,
                   bool autoJoin, bool allowApplication, const protos::ClanBadge& badge);
  // Notifies whether or not the player is a member.
  void UpdatePlayerName(const std::string& playerId, const std::string& newName);
  void UpdateBadge(const protos::ClanBadge& badge);
  // The applicant joins at the end of the members, role 0, dated now
  // (trusted clock); nothing without such an application.
  void UpdateCacheByApproveApplication(const std::string& applicantPlayerId);
  void UpdateCacheByDenyApplication(const std::string& applicantPlayerId);
  void UpdateCacheByKickMember(const std::string& kickedPlayerId);
  // Unbounded: the role ladder is the backend's to check.
  void UpdateCacheByPromoteMember(const std::string& memberPlayerId);
  void UpdateCacheByDemoteMember(const std::string& memberPlayerId);
  // Only with a clan.
  void UpdateClanScore(std::int32_t deltaScore);
  // The player left.
  void ClearCache();

  bool HasClan() const override { return hasClan_; }
  const std::string& Tag() const override;
  const std::string& ClanId() const override;
  const MetagameClan* PlayerClan() const override { return playerClan_ ? &*playerClan_ : nullptr; }
  const std::vector<MetagameClan>& ClanSuggestions() const override { return clanSuggestions_; }

 private:
  MetagameClanMember* FindMember(const std::string& playerId);
  bool ChangeRole(const std::string& memberPlayerId, std::int32_t delta);

  bool hasClan_ = false;
  std::optional<MetagameClan> playerClan_;
  std::vector<MetagameClan> clanSuggestions_;
};

}  // namespace cv
