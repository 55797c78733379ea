#pragma once
// The player's own account: identity, name and flag, experience and its rank,
// the two currencies, battles, purchase tier, league, onboarding steps and
// the chat ban. Filled by the login and account-creation payloads, changed
// by requestors and the end-of-match update; a tick runner that ends the
// chat ban once its time has passed (its start is taken silently, its end
// notifies). Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "shell/config/remote_config.h"
#include "app/model/metagame_caches.h"
#include "app/model/tick_system.h"
#include "metagame/cache/tick_registration.h"
#include "league.pb.h"

namespace protos {
class AuthenticateResponse;
class CreateAccountResponse;
class GetLeagueInfoResponse;
}  // namespace protos

namespace cv {

struct Product;

class MetagamePlayerCache final : public IMetagamePlayerCache, public ITickRunner {
 public:
  static constexpr const char* GenericSoftChange = "genericSoftChange";
  static constexpr const char* GenericHardChange = "genericHardChange";

  // The collection's ranks and leagues are read at each lookup, so a
  // configuration loaded later is seen. Registers with the tick system.
  explicit MetagamePlayerCache(const RemoteConfigCollection& config, TickSystem* tickSystem = nullptr)
      : config_(config), tick_(tickSystem, this) {}

  const std::string& PlayerId() const override { return playerId_; }
  const std::string& Name() const override { return name_; }
  const std::string& CountryCode() const override { return countryCode_; }
  const std::string& ClanId() const override { return clanId_; }
  std::int64_t XP() const override { return xp_; }
  std::int64_t HardCurrency() const override { return hardCurrency_; }
  std::int64_t SoftCurrency() const override { return softCurrency_; }
  std::int32_t Wins() const override { return wins_; }
  std::int32_t Losses() const override { return losses_; }
  std::int32_t NameChanges() const override { return nameChanges_; }
  std::int32_t Tier() const override { return tier_; }
  std::int32_t LeagueIndex() const override { return leagueIndex_; }
  cv::League League() const override;
  const cv::Rank* Rank() const override;
  bool LeagueChanged() const override { return leagueResult_.has_value(); }
  std::int32_t PreviousLeagueIndex() const override;
  cv::League PreviousLeague() const override;
  const std::map<std::string, std::int32_t>& Onboarding() const override;
  bool OnboardingDirty() const override { return onboardingDirty_; }
  DateTime BannedFromChatUntil() const override { return bannedFromChatUntil_; }
  bool IsPlayerBanned() const override { return isPlayerBanned_; }
  std::int64_t CreatedAtUnix() const override { return createdAtUnix_; }
  // The league change not yet shown; none without one.
  const std::optional<protos::LeagueProgressResult>& LeagueResult() const { return leagueResult_; }

  // Account payloads; each notifies. Account creation leaves the chat ban as it was.
  void UpdateCache(const protos::CreateAccountResponse& response);
  void UpdateCache(const protos::AuthenticateResponse& response);

  void UpdateClanId(const std::string& newClanId);
  // Nothing (no notification) when the answer holds no result.
  void UpdateLeagueInfo(const protos::GetLeagueInfoResponse& response);
  // Silent: the league-change popup calls it as it closes.
  void AcknowledgeLeagueChanged() { leagueResult_.reset(); }
  // Each of these three changes and notifies only for a new value; a new
  // name counts one more name change.
  void UpdatePlayerName(const std::string& newName);
  // Undoes a refused name change: the old name and the old count of name
  // changes, notifying when either differs.
  void RestorePlayerName(const std::string& name, std::int32_t nameChanges);
  void UpdatePlayerCountry(const std::string& countryCode);
  void UpdatePlayerXP(std::int64_t xp);
  // Never lowers the tier, but notifies even when it stays.
  void UpdateTier(std::int32_t newTier);
  // Balances are not clamped. Each reports the change to analytics after
  // applying it, with the generic reason when `reason` is empty.
  void AddSoftCurrency(std::int64_t delta, const std::string& reason = "");
  void AddHardCurrency(std::int64_t delta, const std::string& reason = "");
  void AddXP(std::int64_t delta);
  void AddBattle(bool win);
  // Silent. False when the step is already recorded; else records it and
  // marks the steps dirty.
  bool AddOnboardingStepCompleted(const std::string& stepName) override;
  void SetOnboardingDirty(bool isDirty) { onboardingDirty_ = isDirty; }

  using IMetagamePlayerCache::CanPurchase;
  // The product's price at the player's tier, in hard currency when it has
  // a hard amount, else in soft; free when it has neither.
  bool CanPurchase(const Product& product) const;
  bool HasEnoughRank(std::int32_t rankIndex) const;

  void ExecuteOnTick() override;

 private:
  template <typename Response>
  void UpdateAccount(const Response& response);

  const RemoteConfigCollection& config_;
  // The last rank read, by copy: the ladder is looked up at every read, as
  // the configuration loaded after login may replace it.
  mutable std::optional<cv::Rank> rank_;
  std::string playerId_;
  std::string clanId_;
  std::string name_;
  std::string countryCode_;
  std::int64_t xp_ = 0;
  std::int64_t hardCurrency_ = 0;
  std::int64_t softCurrency_ = 0;
  std::int32_t wins_ = 0;
  std::int32_t losses_ = 0;
  std::optional<std::map<std::string, std::int32_t>> onboarding_;
  std::int32_t nameChanges_ = 0;
  std::int32_t tier_ = 0;
  std::int32_t leagueIndex_ = 0;
  std::optional<protos::LeagueProgressResult> leagueResult_;
  bool onboardingDirty_ = false;
  DateTime bannedFromChatUntil_;
  bool isPlayerBanned_ = false;
  std::int64_t createdAtUnix_ = 0;
  TickRegistration tick_;
};

}  // namespace cv
