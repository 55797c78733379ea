#pragma once
// The clan wars screen's view: the two clans, the score bar with its markers
// and chests, and by the war's status the countdown to the next war (or the
// ineligible notice), the running war's time left with the rewards button,
// or the result with the honour won or lost and the claim button; the
// ranking of every player's contribution once there are scores.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/model/game_data.h"
#include "app/model/lootbox_collection.h"
#include "app/model/metagame_caches.h"
#include "app/ui/lists/recycling_list.h"
#include "app/widgets/score_progress_bar.h"
#include "app/ui/topbar/top_bar.h"
#include "clans/badge/clan_badge_view.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class ClanWarsRankingItem final : public Component {
 public:
  static constexpr const char* TemplateName = "ClanWarsRankingItem";
  static constexpr float RowHeight = 64.0f;

  Ref<Text> positionText;
  Ref<ClanBadgeView> clanBadgeView;
  Ref<Text> clanPlayerText, scoreText;
  Ref<GameObject> highlight;
  Color clanTagColor{1.0f, 0.965f, 0.655f, 1.0f};
  Color localClanColor{0.53f, 0.9f, 1.0f, 1.0f};
  Color opponentColor{1.0f, 0.349f, 0.467f, 1.0f};
  Color inactiveColor{1.0f, 1.0f, 1.0f, 0.3f};

  // `clanTag` already in brackets; names and tags are shown as typed.
  void Setup(std::int32_t position, const std::string& clanId, const std::string& clanTag, const ClanBadgeInfo& clanBadge,
             const ClanBadgeCollection* badgeCollection, const std::string& playerName, std::int64_t score,
             bool isLocalClan, bool isLocalPlayer);
};

class ClanWarsView final : public TopBarView, public IRecyclingListDataSource {
 public:
  static constexpr const char* TemplateName = "ClanWarsView";

  Ref<GameObject> ranking;
  Ref<RecyclingList> rankingScroller;
  Ref<ClanWarsRankingItem> rankingItemTemplate;
  Ref<GameObject> finishTexts;
  Ref<Text> finishTitle, finishDescription;
  Ref<Image> honorDeltaArea;
  Ref<Text> honorDeltaText;
  Ref<ClanBadgeView> clanBadge1, clanBadge2;
  Ref<Text> clanName1, clanHonor1, clanMembers1, clanName2, clanHonor2, clanMembers2;
  Ref<Text> clanScore1, clanScore2;
  Ref<GameObject> clanBadgeUnknown;
  // The fill spans 0 to its right edge's anchor.
  Ref<RectTransform> progressBarFill;
  Ref<Image> progressBarBg;
  std::vector<Ref<Image>> markers, chests, chestGlows;
  Ref<GameObject> bottomArea, ongoingInfo;
  Ref<Text> ongoingText, ongoingTimer;
  Ref<GameObject> processingInfo;
  Ref<Button> learnMoreButton, claimRewardButton;
  Ref<GameObject> waitingArea, eligibleArea;
  Ref<Text> eligibleTimer;
  Ref<GameObject> ineligibleArea;
  Ref<Text> ineligibleTimer, ineligibleText;
  // Fixed labels, localised when the view shows.
  Ref<Text> startsInLabel, processingLabel, learnMoreLabel, claimLabel;

  Color progressColor{1.0f, 0.965f, 0.655f, 1.0f};
  Color opponentColor{1.0f, 0.349f, 0.467f, 1.0f};
  Color victoryColor{0.53f, 0.9f, 1.0f, 0.3f};
  Color defeatColor{1.0f, 0.349f, 0.467f, 0.3f};
  Color semiTransparent{1.0f, 1.0f, 1.0f, 0.3f};
  // The template's own colours of the bar background and of a chest.
  Color progressBarBgColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color chestColor{1.0f, 0.78f, 0.32f, 1.0f};

  Event<> OnClaimRewardClick, OnLearnMoreClick;

  void Setup(std::shared_ptr<IMetagameClanWarsCache> warsCache, const IMetagameClanCache& clanCache,
             const ClanWarsData* config, const ClanBadgeCollection* badgeCollection,
             const LootboxCollection* lootboxCollection, const std::string& localPlayerId);

  // The ranking list's data source.
  int GetNumberOfCells() const override;
  float GetCellViewSize(int dataIndex) const override;
  Component* CreateCellView(Transform* content) override;
  void SetCellView(Component* cell, int dataIndex) override;

  bool RankingEnabled() const { return rankingEnabled_; }
  // The chests shown undimmed by the last layout.
  std::int32_t ChestCount() const { return chestCount_; }
  float Ratio() const { return ratio_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void SetupOpponent(const ClanWarState& war);
  void SetupScores(const ClanWarState& war, const LootboxCollection* lootboxCollection);
  void SetupChests(std::int32_t count, const ClanWarState& war, const LootboxCollection* lootboxCollection);
  void SetupWaiting(const ClanWarState& war, const MetagameClan& clan, const ClanWarsData* config);
  void SetupFinished(const ClanWarState& war, const MetagameClan& clan);
  std::string CountdownText(DateTime date) const;

  std::shared_ptr<IMetagameClanWarsCache> war_;
  MetagameClan clan_;
  const ClanBadgeCollection* badgeCollection_ = nullptr;
  std::string localPlayerId_;
  bool rankingEnabled_ = false;
  bool loggedNoRewardLevel_ = false;
  std::int32_t chestCount_ = 0;
  float ratio_ = 0.0f;
  EventToken claimToken_ = 0, learnMoreToken_ = 0;
};

void RegisterClanWarsViewTemplates();

}  // namespace cv
