#pragma once
// The backend's clan service: one operation per clan route, local checks
// before a clan is created, optimistic edits of the clan cache for the
// player's own actions (kept whatever the answer), and the clan-status push
// that follows the player into and out of a clan and its chat room. The push
// is held from construction, dropped while the application is paused.
#include <memory>
#include <string>

#include "app/model/chat_client.h"
#include "metagame/requestors/metagame_requestor.h"

namespace protos {
class Clan;
class ClanBadge;
class GetClanResponse;
}  // namespace protos

namespace cv {

class MetagameClanCache;
class MetagamePlayerCache;
class RemoteConfigCollection;

class MetagameClanRequestor final : public IMetagameClanRequestor, public MetagameRequestor {
 public:
  static constexpr const char* ClanStatusUpdatePushRoute = "client.clanHandler.clanStatusUpdate";
  static constexpr const char* CreateClanProduct = "clan.create";
  static constexpr const char* NoSuchProduct = "CV-PURC-000";
  static constexpr const char* EmptyName = "CV-NAME-000";
  static constexpr const char* NameLength = "CV-NAME-001";
  static constexpr const char* NotEnoughCurrency = "CV-CURR-000";
  static constexpr const char* RankTooLow = "CV-RANK-000";

  // Without a chat client the clan room is not joined or left.
  MetagameClanRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagameClanCache> clan,
                        std::shared_ptr<MetagamePlayerCache> player, const RemoteConfigCollection& config,
                        std::shared_ptr<IChatClient> chatClient);

  void CreateClan(const std::string& name, const std::string& description, const std::string& language,
                  bool autoJoin, bool allowApplication, const std::string& tag, const ClanBadgeInfo& badge,
                  RequestorSuccess success, RequestorFailure failure) override;
  void EditClan(const std::string& name, const std::string& description, const std::string& language, bool autoJoin,
                bool allowApplication, const ClanBadgeInfo& badge, RequestorSuccess success,
                RequestorFailure failure) override;
  void GetClan(const std::string& clanId, ClanSuccess success, RequestorFailure failure) override;
  void SearchClan(const std::string& input, const std::string& privacyFilter, const std::string& languageFilter,
                  ClansSuccess success, RequestorFailure failure) override;
  void GetClanSuggestions(ClansSuccess success, RequestorFailure failure) override;
  void JoinClan(const std::string& clanId, const std::string& message, std::function<void(ClanJoinResult)> success,
                RequestorFailure failure) override;
  void CancelJoinClan(const std::string& clanId, RequestorSuccess success, RequestorFailure failure) override;
  void ApproveClanMemberApplication(const std::string& applicantPlayerId, ClanSuccess success,
                                    RequestorFailure failure) override;
  void DenyClanMemberApplication(const std::string& applicantPlayerId, RequestorSuccess success,
                                 RequestorFailure failure) override;
  void LeaveClan(RequestorSuccess success, RequestorFailure failure) override;
  void KickMember(const std::string& kickedPlayerId, RequestorSuccess success, RequestorFailure failure) override;
  void PromoteMember(const std::string& memberPlayerId, RequestorSuccess success, RequestorFailure failure) override;
  void DemoteMember(const std::string& memberPlayerId, RequestorSuccess success, RequestorFailure failure) override;
  // The player's clan's score; no screen asks for it.
  void ChangeScore(std::int32_t score, RequestorSuccess success, RequestorFailure failure);

  void SubscribeToClanUpdateRoute();
  void UnsubscribeFromRoutes();
  void OnApplicationPause(bool pause) override;
  bool HoldsClanUpdatePush() const { return pushHeld_; }

  // The push's handling, for a clan state the backend sent.
  void OnClanStatusUpdate(const protos::GetClanResponse& push);

 private:
  static protos::ClanBadge BadgeMessage(const ClanBadgeInfo& badge);
  // Joins or leaves the clan room; an error of the chat client is logged.
  void ChangeClanRoom(bool join, const std::string& clanId);

  std::shared_ptr<MetagameClanCache> clan_;
  std::shared_ptr<MetagamePlayerCache> player_;
  const RemoteConfigCollection& config_;
  std::shared_ptr<IChatClient> chatClient_;
  bool pushHeld_ = false;
};

}  // namespace cv
