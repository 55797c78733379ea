#pragma once
// The leaderboards screen's view: three tabs (global, regional, league),
// each a recycling list of rows with the player's own row pinned below it
// when the list does not hold it; the league tab adds the panel of the
// player's league (its bonus and the season's countdown) and the button of
// the league progression popup.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/data/flag_collection.h"
#include "app/model/metagame_records.h"
#include "app/ui/lists/recycling_list.h"
#include "app/ui/topbar/top_bar.h"
#include "app/widgets/player_name_view.h"
#include "app/widgets/settings_tab.h"
#include "metagame/cache/player_leaderboard.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/text/date_time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class TimeLeftSection;

class LeaderboardEntryView final : public Component {
 public:
  static constexpr const char* TemplateName = "LeaderboardEntryView";
  static constexpr float RowHeight = 84.0f;

  Ref<Button> rowButton;
  Ref<Text> positionText, rankText;
  Ref<PlayerNameView> nameView;
  Ref<Text> scoreText;
  Ref<Image> entryBgImage;
  SpritePtr entryBgSprite, entryBgPlayerSprite;
  std::string rowId;

  Event<const std::string&> OnClick;

  void Setup(const PlayerEntry& entry, bool isPlayer);

 private:
  EventToken buttonToken_ = 0;
};

// The rows of one leaderboard for the recycling list: row i shows
// Leaders[i]; binding a row replaces its click action with `onRowClick`.
class LeaderboardDataSource final : public IRecyclingListDataSource {
 public:
  LeaderboardDataSource(PlayerLeaderboard leaderboard, LeaderboardEntryView* rowTemplate,
                        std::function<void(const std::string&)> onRowClick)
      : leaderboard_(std::move(leaderboard)), rowTemplate_(rowTemplate), onRowClick_(std::move(onRowClick)) {}

  int GetNumberOfCells() const override { return static_cast<int>(leaderboard_.Leaders.size()); }
  float GetCellViewSize(int dataIndex) const override;
  Component* CreateCellView(Transform* content) override;
  void SetCellView(Component* cell, int dataIndex) override;

  const PlayerLeaderboard& Leaderboard() const { return leaderboard_; }

 private:
  PlayerLeaderboard leaderboard_;
  Ref<LeaderboardEntryView> rowTemplate_;
  std::function<void(const std::string&)> onRowClick_;
};

class LeaderboardTabView final : public Component {
 public:
  Ref<RecyclingList> scroller;
  Ref<LeaderboardEntryView> leaderboardEntryTemplate;
  Ref<LeaderboardEntryView> playerEntryView;

  Event<const std::string&> OnRowClicked;

  void SetLeaderboard(const PlayerLeaderboard& leaderboard);
  const LeaderboardDataSource* DataSource() const { return dataSource_.get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Shared, so the view template stays copyable.
  std::shared_ptr<LeaderboardDataSource> dataSource_;
  EventToken playerRowToken_ = 0;
};

class LeagueInfoPanel final : public Component {
 public:
  Ref<TimeLeftSection> timeLeftSection;
  Ref<Text> rewardsText;
  Ref<Image> leagueIcon, divisionIcon;
  DateTime endDate;

  void Setup(const League& currentLeague, const SpritePtr& currentLeagueSprite, const SpritePtr& currentDivisionSprite,
             const DateTime& leagueEndDate, float matchBonus);

 protected:
  void Update() override;
};

class LeaderboardView final : public TopBarView {
 public:
  static constexpr const char* TemplateName = "LeaderboardView";

  Ref<SettingsTab> globalTab, regionalTab, leagueTab;
  Ref<LeaderboardTabView> globalTabView, regionalTabView, leagueTabView;
  Ref<Image> regionalTabButtonFlag;
  Ref<Text> regionalTabButtonText;
  Ref<Image> leagueTabLeagueImage, leagueTabDivisionImage;
  Ref<GameObject> loadingObject;
  Ref<Button> leaguesDetailsButton;
  Ref<LeagueInfoPanel> leagueDetailsPanel;

  Event<> OnGlobalTabButtonClick, OnRegionalTabButtonClick, OnLeagueTabButtonClick, OnLeagueInfoButtonClick;
  Event<const std::string&> OnRowClicked;

  void SetGlobalTabActive();
  void SetRegionalTabActive();
  void SetLeagueTabActive();
  void SetLoading(bool visible);
  void SetRegionalFlag(const FlagData* flag);
  void SetLeagueImage(const SpritePtr& leagueIcon, const SpritePtr& divisionIcon);
  LeaderboardTabView* TabView(LeaderboardType type) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetTabActive(LeaderboardType type);

  std::vector<std::pair<Event<SettingsTab*>*, EventToken>> tabTokens_;
  std::vector<std::pair<Event<const std::string&>*, EventToken>> rowTokens_;
  EventToken detailsToken_ = 0;
};

void RegisterLeaderboardTemplates();

}  // namespace cv
