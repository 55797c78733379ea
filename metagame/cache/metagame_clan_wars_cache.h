#pragma once
// The clan's current war and its past wars, with a freshness time the clan
// wars requestor checks on its tick. Filled only by that requestor.
#include <string_view>

#include "shell/config/remote_config.h"
#include "app/model/metagame_caches.h"
#include "clan_war_info.pb.h"
#include "clan_war_result.pb.h"

namespace cv {

class MetagameClanWarsCache final : public IMetagameClanWarsCache {
 public:
  static constexpr const char* StatusNone = "none";
  static constexpr const char* StatusWaiting = "waiting";
  static constexpr const char* StatusOngoing = "ongoing";
  static constexpr const char* StatusProcessing = "processing";
  static constexpr const char* StatusVictory = "victory";
  static constexpr const char* StatusDefeat = "defeat";

  // Exact, case-sensitive; any other text is None.
  static ClanWarStatus GetStatus(std::string_view text);
  static MetagameClanWarsHistoryEntry FromMessage(const protos::ClanWarsHistoryEntry& message);

  explicit MetagameClanWarsCache(const RemoteConfigCollection& configCollection)
      : configCollection_(configCollection) {}

  // Takes the war; an empty or unknown reward level keeps the previous one.
  // The cache is fresh from now.
  void UpdateCache(const protos::ClanWarInfo& info);
  void UpdateHistoryCache(const protos::ClanWarsHistory& history);
  void UpdateWarResult(const protos::ClanWarResultResponse& result);
  void SetProcessing();
  // The war's rewards were claimed.
  void SetClaimed() override;

  // Older than the configured cache time; stale before the first update.
  bool IsInvalidated() const;
  // Does not notify.
  void Invalidate() { refreshedAt_ = DateTime::MinValue(); }
  void InvalidateHistory() { isHistoryInvalidated_ = true; }
  bool IsHistoryInvalidated() const { return isHistoryInvalidated_; }

  const ClanWarState& War() const override { return war_; }

 private:
  void SetRewardLevel(const std::string& rewardLevel);

  const RemoteConfigCollection& configCollection_;
  DateTime refreshedAt_;
  bool isHistoryInvalidated_ = true;
  ClanWarState war_;
};

}  // namespace cv
