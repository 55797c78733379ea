#pragma once
// The ranks ladder: a strip of the major ranks' icons with a bar that ends
// in the middle of the player's, and a horizontal recycling list of rank
// cards (passed ranks marked completed, the player's with its progress
// towards the next major rank, the ranks ahead dimmed, wider and showing
// their rewards). An icon tap scrolls the cards to its rank over 0.5 s;
// one frame after the set-up they scroll to the player's rank.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/game_data.h"
#include "app/ui/lists/recycling_list.h"
#include "app/ui/topbar/top_bar.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class RankItem final : public Component {
 public:
  static constexpr const char* TemplateName = "RankItem";

  Ref<Image> icon;
  Ref<GameObject> glow;
  Ref<Button> button;
  int index = 0;
  Event<int> OnClick;

  void Setup(const Rank& rank, int rankIndex, bool locked, bool current);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken clickToken_ = 0;
};

class RankCard final : public Component {
 public:
  static constexpr const char* TemplateName = "RankCard";
  static constexpr float ShortSize = 288.0f;
  static constexpr float ExpandedSize = 580.0f;
  static constexpr float LockedAlpha = 0.2f;

  Ref<CanvasGroup> canvasGroup;
  Ref<GameObject> lockIcon;
  Ref<Image> bgImage;
  Ref<GameObject> border, glow;
  Ref<Image> rankIcon;
  Ref<Text> rankName;
  Ref<GameObject> rewardsArea;
  Ref<Text> hardReward;
  Ref<GameObject> unlockedTierReward;
  Ref<Text> unlockedTierText;
  Ref<GameObject> completed;
  Ref<GameObject> progressArea;
  Ref<Text> currentXp, nextXp;
  // Its right edge marks the progress.
  Ref<RectTransform> progressBar;
  SpritePtr idleBg, activeBg;

  void Setup(const Rank& rank, const Rank* nextRank, bool locked, bool current, std::int64_t playerXp);
  // The share of the way from the rank to the next major rank.
  static float Progress(const Rank& rank, const Rank* nextRank, std::int64_t playerXp);
};

class RanksView final : public TopBarView, public IRecyclingListDataSource {
 public:
  static constexpr const char* TemplateName = "RanksView";
  static constexpr float ScrollSeconds = 0.5f;

  Ref<Text> totalXpText;
  Ref<RecyclingList> scroller;
  Ref<RankCard> rankCardTemplate;
  Ref<Transform> ranksList;
  Ref<RankItem> rankItemTemplate;
  // Its right edge ends in the middle of the player's icon.
  Ref<RectTransform> progressBar;

  const RankData* rankData = nullptr;
  std::int64_t playerXp = 0;
  std::vector<Rank> ranks;
  // -1 when the table has no major rank at or before the player's.
  int playerRankIndex = -1;

  void Setup(const RankData& rankData, std::int64_t playerXp);
  void ScrollToIndex(int index);

  const std::vector<Ref<RankItem>>& Items() const { return items_; }

  int GetNumberOfCells() const override { return static_cast<int>(ranks.size()); }
  float GetCellViewSize(int dataIndex) const override;
  Component* CreateCellView(Transform* content) override;
  void SetCellView(Component* cell, int dataIndex) override;

 private:
  Routine ScrollToPlayerRank();

  std::vector<Ref<RankItem>> items_;
};

void RegisterRanksTemplates();

}  // namespace cv
