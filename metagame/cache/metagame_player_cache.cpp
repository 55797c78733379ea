/*
 * Keeps the player's account as plain fields: setters change them and then notify observers, while
 * rank and league are derived from the configuration at read time. Both account payloads pass
 * through UpdateAccount for the fields they share, then settle clan and league result themselves,
 * so observers hear once, after the whole update. A chat ban takes two stages: login stores only
 * the end time, and ExecuteOnTick turns the flag on and off against the clock. Onboarding steps
 * recorded locally raise a dirty flag, and while it is up the next payload is merged with them
 * instead of replacing them.
 */
#include "metagame/cache/metagame_player_cache.h"

#include "app/model/game_data.h"
#include "app/model/leagues_data.h"
#include "app/services/analytics.h"
#include "app/time/app_date_time.h"
#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "get_league_info.pb.h"
#include "metagame/cache/backend_time.h"
#include "metagame/data/economy_data.h"

namespace cv {
namespace {
// Onboarding returns a reference, so the empty map it falls back to has to outlive the call.
const std::map<std::string, std::int32_t>& NoSteps() {
  static const std::map<std::string, std::int32_t> none;
  return none;
}
}  // namespace

cv::League MetagamePlayerCache::League() const {
  const LeaguesData* leagues = config_.Leagues();
  return leagues ? leagues->GetByIndex(leagueIndex_) : cv::League();
}

// Returns a pointer to the cache's own copy, so it stays usable when the ladder is replaced. A
// later call that finds another rank assigns over the same object, and earlier pointers then read
// the new rank. Null when there is no ladder or no rank fits.
const cv::Rank* MetagamePlayerCache::Rank() const {
  const RankData* ranks = config_.Ranks();
  const cv::Rank* found = ranks ? ranks->GetByXp(xp_) : nullptr;
  if (!found) return nullptr;
  if (!rank_ || rank_->Id != found->Id || rank_->XpNeeded != found->XpNeeded) rank_ = *found;
  return &*rank_;
}

// Zero also stands for no result at all, so LeagueChanged has to be asked to tell the two apart.
std::int32_t MetagamePlayerCache::PreviousLeagueIndex() const {
  return leagueResult_ ? leagueResult_->previousleagueindex() : 0;
}

cv::League MetagamePlayerCache::PreviousLeague() const {
  const LeaguesData* leagues = config_.Leagues();
  return leagues ? leagues->GetByIndex(PreviousLeagueIndex()) : cv::League();
}

const std::map<std::string, std::int32_t>& MetagamePlayerCache::Onboarding() const {
  return onboarding_ ? *onboarding_ : NoSteps();
}

// The fields both account payloads name alike.
template <typename Response>
void MetagamePlayerCache::UpdateAccount(const Response& response) {
  playerId_ = response.playerid();
  name_ = response.playername();
  countryCode_ = response.playerflagid();
  xp_ = response.playerxp();
  hardCurrency_ = response.playerhardcurrency();
  softCurrency_ = response.playersoftcurrency();
  wins_ = response.wins();
  losses_ = response.losses();
  nameChanges_ = response.namechanges();
  // Built beside onboarding_ because the held steps are still needed for the merge. As emplace
  // never overwrites, a step present on both sides keeps the payload's value.
  std::map<std::string, std::int32_t> steps(response.playeronboarding().begin(), response.playeronboarding().end());
  // Steps finished since the last send would be lost (and run again) if the
  // login's record replaced them: keep them, still to be sent.
  if (onboardingDirty_ && onboarding_)
    for (const auto& [step, value] : *onboarding_) steps.emplace(step, value);
  onboarding_.emplace(std::move(steps));
  tier_ = response.tier();
  createdAtUnix_ = response.createdatunix();
  leagueIndex_ = response.leagueindex();
}

void MetagamePlayerCache::UpdateCache(const protos::CreateAccountResponse& response) {
  UpdateAccount(response);
  clanId_.clear();
  leagueResult_.reset();
  NotifyObservers();
}

void MetagamePlayerCache::UpdateCache(const protos::AuthenticateResponse& response) {
  UpdateAccount(response);
  clanId_ = response.clanid();
  // Only the end time is stored here; the flag follows at the next tick.
  bannedFromChatUntil_ = FromBackendEpoch(response.bannedfromchatuntilunix(), "MetagamePlayerCache");
  if (response.has_leagueprogressresult()) {
    leagueResult_ = response.leagueprogressresult();
  } else {
    leagueResult_.reset();
  }
  NotifyObservers();
}

void MetagamePlayerCache::UpdateClanId(const std::string& newClanId) {
  clanId_ = newClanId;
  NotifyObservers();
}

// A result with equal current and previous indexes is still stored, so LeagueChanged turns true
// for it too.
void MetagamePlayerCache::UpdateLeagueInfo(const protos::GetLeagueInfoResponse& response) {
  if (!response.has_result()) return;
  leagueIndex_ = response.result().currentleagueindex();
  leagueResult_ = response.result();
  NotifyObservers();
}

// The count goes up before any answer from the backend, so a caller that may have to undo the
// change must keep the old name and count for RestorePlayerName.
void MetagamePlayerCache::UpdatePlayerName(const std::string& newName) {
  if (newName == name_) return;
  name_ = newName;
  ++nameChanges_;
  NotifyObservers();
}

void MetagamePlayerCache::RestorePlayerName(const std::string& name, std::int32_t nameChanges) {
  if (name == name_ && nameChanges == nameChanges_) return;
  name_ = name;
  nameChanges_ = nameChanges;
  NotifyObservers();
}

void MetagamePlayerCache::UpdatePlayerCountry(const std::string& countryCode) {
  if (countryCode == countryCode_) return;
  countryCode_ = countryCode;
  NotifyObservers();
}

void MetagamePlayerCache::UpdatePlayerXP(std::int64_t xp) {
  if (xp == xp_) return;
  xp_ = xp;
  NotifyObservers();
}

void MetagamePlayerCache::UpdateTier(std::int32_t newTier) {
  if (newTier > tier_) tier_ = newTier;
  NotifyObservers();
}

// A negative delta spends. The balance is changed first, so analytics gets the value after it: -50
// on an empty balance reports -50 for both.
void MetagamePlayerCache::AddSoftCurrency(std::int64_t delta, const std::string& reason) {
  softCurrency_ += delta;
  NotifyObservers();
  if (IAnalytics* analytics = AnalyticsService::Instance())
    analytics->SoftCurrencyChange(delta, softCurrency_, reason.empty() ? GenericSoftChange : reason, playerId_);
}

void MetagamePlayerCache::AddHardCurrency(std::int64_t delta, const std::string& reason) {
  hardCurrency_ += delta;
  NotifyObservers();
  if (IAnalytics* analytics = AnalyticsService::Instance())
    analytics->HardCurrencyChange(delta, hardCurrency_, reason.empty() ? GenericHardChange : reason, playerId_);
}

void MetagamePlayerCache::AddXP(std::int64_t delta) {
  xp_ += delta;
  NotifyObservers();
}

void MetagamePlayerCache::AddBattle(bool win) {
  // Both operands are fields of one type, so the conditional yields the field itself and the
  // increment lands in it.
  ++(win ? wins_ : losses_);
  NotifyObservers();
}

// A repeated step leaves the dirty flag alone, so one already sent does not become due again.
bool MetagamePlayerCache::AddOnboardingStepCompleted(const std::string& stepName) {
  if (!onboarding_) onboarding_.emplace();
  if (!onboarding_->emplace(stepName, 1).second) return false;
  onboardingDirty_ = true;
  return true;
}

bool MetagamePlayerCache::CanPurchase(const Product& product) const {
  const Price& price = product.Price;
  if (price.Hard > 0) return hardCurrency_ >= price.Value(tier_);
  if (price.Soft > 0) return softCurrency_ >= price.Value(tier_);
  return true;
}

// Compares positions in the ladder, not experience. With thresholds 0, 100 and 500, an xp of 100
// gives position 1, which fails for a rankIndex of 2.
bool MetagamePlayerCache::HasEnoughRank(std::int32_t rankIndex) const {
  const RankData* ranks = config_.Ranks();
  return (ranks ? ranks->GetIndexByXP(xp_) : RankData::InvalidIndex) >= rankIndex;
}

void MetagamePlayerCache::ExecuteOnTick() {
  const DateTime now = AppDateTime::UtcNow();
  // The start is taken silently: the login payload has already notified.
  if (!isPlayerBanned_ && bannedFromChatUntil_ > now) isPlayerBanned_ = true;
  // The ban ends at the exact second it names: one of 60 seconds still holds at 59 and is over at
  // 60. Requiring the flag makes the end notify once, and a ban already past at login never
  // notifies.
  if (isPlayerBanned_ && bannedFromChatUntil_ - now <= TimeSpan::Zero()) {
    isPlayerBanned_ = false;
    NotifyObservers();
  }
}

}  // namespace cv
