#pragma once
// The account clients and the requestors as the app shell reaches them. The
// requestors change the caches and talk to the backend; they live above
// app/. Failure callbacks receive the error's code and metadata.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_client.h"
#include "app/model/metagame_records.h"
#include "platform/core/event.h"
#include "platform/core/task.h"

namespace protos {
class ClanWarRewards;
class MatchFoundPush;
class Rewards;
}  // namespace protos

namespace cv {

// The social sign-in, recovery and association of the metagame's account
// side: passed through here, never read.
class ILoginController;
// The account flow of a connection (app/model/account_flow.h).
class IAccountFlow;

using RequestorSuccess = std::function<void()>;
using RequestorFailure = std::function<void(const std::string& code, const MetagameMetadata& metadata)>;
// The rewards the backend granted (a chest bought, opened or claimed).
using RewardsSuccess = std::function<void(const protos::Rewards& rewards)>;

// Login and account creation: exactly one of the two is set.
using AuthenticationResult = std::pair<std::optional<Player>, std::optional<MetagameError>>;

class IMetagameAuthenticationClient {
 public:
  virtual ~IMetagameAuthenticationClient() = default;
  // Logs in with the stored credentials.
  virtual Task<AuthenticationResult> Authenticate() = 0;
  // Creates an account and stores its credentials.
  virtual Task<AuthenticationResult> Create() = 0;
};

class IMetagameConfigurationClient {
 public:
  virtual ~IMetagameConfigurationClient() = default;
  // Fetches the changed configuration documents and loads every remotely
  // configurable catalogue; none on success.
  virtual Task<std::optional<MetagameError>> GetConfigs(const std::string& accountId,
                                                        const std::string& securityToken) = 0;
};

class IMetagameRequestor {
 public:
  virtual ~IMetagameRequestor() = default;
  // Requestors with push routes leave them on pause and take them again on resume.
  virtual void OnApplicationPause(bool /*pause*/) {}
};

// Finding a match: the find request only queues the player; the match, or
// its failure, comes later as a push.
class IMetagameMatchmakingRequestor : public IMetagameRequestor {
 public:
  virtual void FindMatch(RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void CancelMatch(RequestorSuccess success, RequestorFailure failure) = 0;

  Event<const protos::MatchFoundPush&> OnMatchFindSuccess;
  // The match-error push raises it with an empty code.
  Event<const std::string&> OnMatchFindFail;
};

class IMetagamePlayerRequestor : public IMetagameRequestor {
 public:
  virtual void ChangeFlag(const std::string& countryCode, RequestorSuccess success, RequestorFailure failure) = 0;
  // A failure puts the old name back.
  virtual void ChangeName(const std::string& name, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void ChangeXP(std::int64_t xp, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void SwitchAccount(const std::string& targetAccountPlayerId, RequestorSuccess success,
                             RequestorFailure failure) = 0;
  virtual void UpdateOnboardingSteps(RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagamePurchaseRequestor : public IMetagameRequestor {
 public:
  // A store product paid in in-game currency, charged on the answer.
  virtual void DirectPurchase(const std::string& productId, RequestorSuccess success, RequestorFailure failure) = 0;
  // Charged before sending; a refusal puts the charge back.
  virtual void PurchaseAircraft(const std::string& aircraftId, RequestorSuccess success, RequestorFailure failure) = 0;
  // A failure puts the old name and the cost back.
  virtual void PurchaseNameChange(const std::string& name, std::int64_t cost, RequestorSuccess success,
                                  RequestorFailure failure) = 0;
  // The store product "lootbox." + the quality in lower case, at the player's tier.
  virtual void PurchaseLootbox(const std::string& qualityId, RewardsSuccess success, RequestorFailure failure) = 0;
  // Opens a held lootbox for `cost` diamonds, the number the player confirmed.
  virtual void PurchaseLootboxInstantOpen(const std::string& lootboxId, std::int64_t cost, RewardsSuccess success,
                                          RequestorFailure failure) = 0;
  // The next level of a part, charged before sending and given back when
  // refused; the caller starts the delivery.
  virtual void PurchaseAircraftUpgrade(const std::string& upgradeId, RequestorSuccess success,
                                       RequestorFailure failure) = 0;
  // Raises the part and charges `cost` diamonds now; a refusal puts both back.
  virtual void PurchaseAircraftUpgradeSkipDeliveryTime(const std::string& upgradeId, std::int64_t cost,
                                                       RequestorSuccess success, RequestorFailure failure) = 0;
  // At the player's tier, charged before sending; a refusal gives back the
  // charge (and the decal it added).
  virtual void PurchasePaintJob(const std::string& paintJobId, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void PurchaseDecal(const std::string& decalId, RequestorSuccess success, RequestorFailure failure) = 0;
};

// Decals on the selected aircraft.
class IMetagameDecalRequestor : public IMetagameRequestor {
 public:
  virtual void SelectDecal(const std::string& decalId, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void UnselectDecal(const std::string& decalId, RequestorSuccess success, RequestorFailure failure) = 0;
};

// Claims a finished aircraft upgrade: the part rises at once and falls back on a refusal.
class IMetagameDeliveryRequestor : public IMetagameRequestor {
 public:
  virtual void ClaimAircraftUpgrade(const std::string& upgradeId, RequestorSuccess success,
                                    RequestorFailure failure) = 0;
};

class IMetagameLootboxRequestor : public IMetagameRequestor {
 public:
  // Refused with "CV-500" while another lootbox is unlocking.
  virtual void UnlockLootbox(const std::string& lootboxId, RequestorSuccess success, RequestorFailure failure) = 0;
  // The rewards of a box whose unlock time has passed.
  virtual void ClaimLootboxReward(const std::string& lootboxId, RewardsSuccess success, RequestorFailure failure) = 0;
};

class IMetagamePaintJobRequestor : public IMetagameRequestor {
 public:
  virtual void Select(const std::string& paintJobId, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void Unselect(const std::string& paintJobId, RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagameEnergyRequestor : public IMetagameRequestor {
 public:
  // A full tank for the refill product's price at the player's tier.
  virtual void BuyRefill(RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagameLeaderboardRequestor : public IMetagameRequestor {
 public:
  // Fetches that board into the leaderboards cache, with no answer to the caller.
  virtual void RequestLeaderboard(LeaderboardType type) = 0;
};

// The store's daily free item.
class IMetagameFreeItemRequestor : public IMetagameRequestor {
 public:
  virtual void Claim(RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagameAircraftRequestor : public IMetagameRequestor {
 public:
  // An aircraft the player does not own changes and sends nothing.
  virtual void SelectAircraft(const std::string& aircraftId, RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagameConsumableRequestor : public IMetagameRequestor {
 public:
  // Lowers the consumables cache at once, then reports the used amounts (by
  // item id); the callbacks may be empty.
  virtual void Consume(const std::map<std::string, std::int32_t>& usedConsumables, RequestorSuccess success,
                       RequestorFailure failure) = 0;
};

class IMetagameQuestsRequestor : public IMetagameRequestor {
 public:
  // Marks the quest claimed and books its rewards at once. Refused with
  // "CV-400" and an empty map when the quest is missing, not complete or
  // already claimed.
  virtual void Claim(const std::string& questId, RequestorSuccess success, RequestorFailure failure) = 0;
  // Refused with "CV-400" and an empty map without the points the chest needs.
  virtual void ClaimQuestChest(std::function<void(const protos::Rewards&)> success, RequestorFailure failure) = 0;
};

// The answer to a request to join a clan.
struct ClanJoinResult {
  bool Success = false;
  // Joined at once rather than applied.
  bool Approved = false;
  MetagameClan Clan;
};

class IMetagameClanRequestor : public IMetagameRequestor {
 public:
  using ClanSuccess = std::function<void(MetagameClan)>;
  using ClansSuccess = std::function<void(std::vector<MetagameClan>)>;

  static constexpr std::int32_t MinClanNameLength = 3;
  static constexpr std::int32_t MaxClanNameLength = 15;

  // Refused with "CV-PURC-000" without the product "clan.create",
  // "CV-NAME-000" for an empty name, "CV-NAME-001" (metadata "minSize",
  // "maxSize") for one of the wrong length, "CV-CURR-000" when the player
  // cannot pay, "CV-RANK-000" below the rank the clan rules ask.
  virtual void CreateClan(const std::string& name, const std::string& description, const std::string& language,
                          bool autoJoin, bool allowApplication, const std::string& tag, const ClanBadgeInfo& badge,
                          RequestorSuccess success, RequestorFailure failure) = 0;
  // Refused with "CV-NAME-000" for an empty name.
  virtual void EditClan(const std::string& name, const std::string& description, const std::string& language,
                        bool autoJoin, bool allowApplication, const ClanBadgeInfo& badge, RequestorSuccess success,
                        RequestorFailure failure) = 0;
  virtual void GetClan(const std::string& clanId, ClanSuccess success, RequestorFailure failure) = 0;
  virtual void SearchClan(const std::string& input, const std::string& privacyFilter,
                          const std::string& languageFilter, ClansSuccess success, RequestorFailure failure) = 0;
  // Never the player's own clan.
  virtual void GetClanSuggestions(ClansSuccess success, RequestorFailure failure) = 0;
  virtual void JoinClan(const std::string& clanId, const std::string& message,
                        std::function<void(ClanJoinResult)> success, RequestorFailure failure) = 0;
  virtual void CancelJoinClan(const std::string& clanId, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void ApproveClanMemberApplication(const std::string& applicantPlayerId, ClanSuccess success,
                                            RequestorFailure failure) = 0;
  // The success callback is never called.
  virtual void DenyClanMemberApplication(const std::string& applicantPlayerId, RequestorSuccess success,
                                         RequestorFailure failure) = 0;
  // These change the clan cache at once and keep the change on a refusal.
  virtual void LeaveClan(RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void KickMember(const std::string& kickedPlayerId, RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void PromoteMember(const std::string& memberPlayerId, RequestorSuccess success,
                             RequestorFailure failure) = 0;
  virtual void DemoteMember(const std::string& memberPlayerId, RequestorSuccess success,
                            RequestorFailure failure) = 0;
};

// The league result of the period that ended; no screen asks for it today.
// Not told of pauses: it holds no push routes.
class IMetagameLeagueRequestor {
 public:
  virtual ~IMetagameLeagueRequestor() = default;
  // Asks at once unless the tick's request is outstanding; then hears its outcome.
  virtual void GetLeagueInfo(RequestorSuccess success, RequestorFailure failure) = 0;
};

class IMetagameClanWarsRequestor : public IMetagameRequestor {
 public:
  // Nothing is sent, and neither callback runs, without a clan.
  virtual void GetInfo(RequestorSuccess success, RequestorFailure failure) = 0;
  virtual void GetHistory(RequestorSuccess success, RequestorFailure failure) = 0;
  // Books every awarded lootbox's rewards, then passes the answer on.
  virtual void ClaimRewards(std::function<void(const protos::ClanWarRewards&)> success,
                            RequestorFailure failure) = 0;
};

// Every requestor and account client of one session, built over its backend
// client. Without a client (the offline tutorial) the requestors work on the
// caches alone.
struct MetagameRequestorCollection {
  std::shared_ptr<IMetagameAuthenticationClient> Authentication;
  std::shared_ptr<IMetagameConfigurationClient> Configuration;
  std::shared_ptr<IMetagameMatchmakingRequestor> Matchmaking;
  std::shared_ptr<IMetagamePlayerRequestor> Player;
  std::shared_ptr<IMetagamePurchaseRequestor> Purchase;
  std::shared_ptr<IMetagameLootboxRequestor> Lootbox;
  std::shared_ptr<IMetagamePaintJobRequestor> PaintJob;
  std::shared_ptr<IMetagameEnergyRequestor> Energy;
  std::shared_ptr<IMetagameLeaderboardRequestor> Leaderboard;
  std::shared_ptr<IMetagameConsumableRequestor> Consumable;
  std::shared_ptr<IMetagameFreeItemRequestor> FreeItem;
  std::shared_ptr<IMetagameAircraftRequestor> Aircraft;
  std::shared_ptr<IMetagameQuestsRequestor> Quests;
  std::shared_ptr<IMetagameLeagueRequestor> Leagues;
  std::shared_ptr<IMetagameClanRequestor> Clan;
  std::shared_ptr<IMetagameClanWarsRequestor> ClanWars;
  std::shared_ptr<IMetagameDecalRequestor> Decal;
  std::shared_ptr<IMetagameDeliveryRequestor> Delivery;
  // The settings screen's account sync; none offline.
  std::shared_ptr<ILoginController> AccountSync;
  // Puts another player's credentials in place of the stored ones, keeping
  // the replaced file as its backup; the error's text, empty on success.
  std::function<std::string(const cv::Player& player)> ReplaceCredentials;
  // Every requestor of the session, owned together; when set it alone is
  // told of pauses and passes them on in its own order.
  std::shared_ptr<IMetagameRequestor> All;
  // The account side's flow over Authentication and Configuration, which the
  // session runs on each connection; none: the session runs the same flow
  // over those two itself.
  std::shared_ptr<IAccountFlow> Account;

  // Passes the pause state to every requestor.
  void OnApplicationPause(bool pause) const {
    if (All) return All->OnApplicationPause(pause);
    for (IMetagameRequestor* r : std::initializer_list<IMetagameRequestor*>{
             Matchmaking.get(), Player.get(), Purchase.get(), Lootbox.get(), PaintJob.get(), Energy.get(),
             Leaderboard.get(), Consumable.get(), FreeItem.get(), Aircraft.get(), Quests.get(), Clan.get(),
             Decal.get(), Delivery.get()})
      if (r) r->OnApplicationPause(pause);
  }
};

}  // namespace cv
