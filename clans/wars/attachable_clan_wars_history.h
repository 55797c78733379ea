/*
 * Splits the tab into a controller that listens, a view that draws and a source that feeds the
 * list. The controller passes the caches to the view's Setup; the view keeps the wars cache for
 * its countdown and builds a new source from the history; the list asks that source to create and
 * fill rows. The view owns the source, while badge collections and the config are borrowed
 * pointers that have to outlive their users.
 */
#pragma once
// The wars tab of the player's clan screen: a compact header with the
// current or next war (the two clans, a score bar, a countdown or a status
// line, and the details button of the clan wars screen) over the history of
// the clan's past wars, one row each. Follows the clan wars cache while
// attached.
#include <memory>
#include <string>
#include <vector>

#include "app/model/game_data.h"
#include "app/model/metagame_caches.h"
#include "app/ui/lists/recycling_list.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "app/widgets/score_progress_bar.h"
#include "clans/badge/clan_badge_view.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class ViewControllerFactory;

// One row of widgets with no record of the entry it shows. The setters skip references that are
// not set, and a reused row must have them called again for its new entry.
class WarHistoryItem final : public Component {
 public:
  static constexpr const char* TemplateName = "WarHistoryItem";
  // Fallback height for when the template cannot be measured; the template's builder also derives
  // its own height from it.
  static constexpr float RowHeight = 110.0f;

  Ref<Text> defeatText, victoryText, intervalDateText, playerClanScore, opponentClanScore;
  Ref<ScoreProgressBar> scoreProgressBar;
  Ref<Text> opponentClanName, opponentClanMembersAndHonor;
  Ref<ClanBadgeView> opponentClanBadgeView;
  // 246/255 is about 0.965 and 167/255 about 0.655, the same tint as the view's progressColor.
  Color clanTagColor{1.0f, 246.0f / 255.0f, 167.0f / 255.0f, 1.0f};

  void ShowVictoryText(bool showVictoryText);
  void SetIntervalDate(DateTime startWarDate, DateTime endWarDate);
  void SetScores(const std::string& playerClanScoreText, const std::string& opponentClanScoreText,
                 float playerClanScoreProgressRatio);
  void SetOpponentClanName(const std::string& opponentClanNameText, const std::string& opponentTagText);
  void SetOpponentClanMembersAndHonor(const std::string& clanMembersText, const std::string& clanHonorText);
  void SetOpponentClanBadge(const std::string& clanId, const ClanBadgeInfo& info, const ClanBadgeCollection* badgeCollection);
};

// The history rows for the recycling list: row i shows entry i.
class ClanWarsHistoryDataSource final : public IRecyclingListDataSource {
 public:
  // Takes the entries by value, so the source has its own list and later cache changes reach the
  // rows only through a new source.
  ClanWarsHistoryDataSource(std::vector<MetagameClanWarsHistoryEntry> entries, WarHistoryItem* rowTemplate,
                            const ClanBadgeCollection* badgeCollection)
      : entries_(std::move(entries)), rowTemplate_(rowTemplate), badgeCollection_(badgeCollection) {}

  int GetNumberOfCells() const override { return static_cast<int>(entries_.size()); }
  float GetCellViewSize(int dataIndex) const override;
  Component* CreateCellView(Transform* content) override;
  void SetCellView(Component* cell, int dataIndex) override;

 private:
  std::vector<MetagameClanWarsHistoryEntry> entries_;
  Ref<WarHistoryItem> rowTemplate_;
  const ClanBadgeCollection* badgeCollection_;
};

// Driven from two sides: Setup redraws everything from the caches, and Update refreshes the
// countdown in between.
class AttachableClanWarsHistoryView final : public AttachableView {
 public:
  static constexpr const char* TemplateName = "AttachableClanWarsHistoryView";
  // Where the label moves while the result is computed.
  static constexpr float ProcessingLabelOffset = -25.0f;

  // The header parts are alternatives rather than layers: Setup chooses between the eligible and
  // the ineligible area, and between the active and the inactive bar.
  Ref<GameObject> currentEventArea, eligibleArea;
  Ref<Text> eligibleTimerLabel, eligibleTimerText;
  Ref<ClanBadgeView> clanBadge1, clanBadge2;
  Ref<Text> clanName1, clanName2;
  Ref<GameObject> clanBadgeUnknown, progressInactive;
  Ref<ScoreProgressBar> progressActive;
  Ref<Button> detailsButton;
  Ref<GameObject> ineligibleArea;
  Ref<Text> ineligibleTimerText, ineligibleText;
  Ref<RecyclingList> scroller;
  Ref<WarHistoryItem> warHistoryItemTemplate;
  // Fixed label, localised when the view shows.
  Ref<Text> detailsLabel;
  Color progressColor{1.0f, 0.965f, 0.655f, 1.0f};

  // Raised by the details button while the view is enabled; the view leaves what happens next to
  // its subscriber.
  Event<> OnDetailsClick;

  // Can be called repeatedly. The wars cache is kept for Update, whereas the clan and config are
  // read only during the call.
  void Setup(std::shared_ptr<IMetagameClanWarsCache> war, const IMetagameClanCache& clan, const ClanWarsData* config,
             const ClanBadgeCollection* badgeCollection);

  // Null until a Setup call has received a wars cache. The next such call replaces the source, so
  // the pointer should not be kept.
  const ClanWarsHistoryDataSource* DataSource() const { return dataSource_.get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void ShowBothSides(const ClanWarState& war, const MetagameClan& clan);
  void ShowStartLine(const ClanWarState& war);
  std::string CountdownText(TimeSpan span) const;

  std::shared_ptr<IMetagameClanWarsCache> war_;
  // The list points to this object without owning it, so it must be detached or given another
  // source before this one is released.
  std::shared_ptr<ClanWarsHistoryDataSource> dataSource_;
  const ClanBadgeCollection* badges_ = nullptr;
  // Returned by the button in OnEnable and needed to remove that same listener; 0 while the view
  // is disabled.
  EventToken detailsToken_ = 0;
};

// Connects caches, view and factory but holds no war data itself; each layout reads the caches
// afresh.
class AttachableClanWarsHistoryViewController final
    : public AttachableViewControllerImplementation<AttachableClanWarsHistoryView> {
 public:
  AttachableClanWarsHistoryViewController(const AttachableClanWarsHistoryView* viewTemplate,
                                          ViewControllerFactory& vcFactory, const ClanBadgeCollection* badges,
                                          MetagameCacheCollection cacheCollection, const ClanWarsData* config);

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void Layout();
  void OnDetails();

  ViewControllerFactory& vcFactory_;
  const ClanBadgeCollection* badges_;
  MetagameCacheCollection cacheCollection_;
  const ClanWarsData* config_;
  // Set in Present and cleared to 0 in Dismiss, where they identify the subscriptions to remove.
  EventToken detailsToken_ = 0, warsToken_ = 0;
};

// Has to run before a view is created from its template, and covers the row template as well.
void RegisterAttachableClanWarsHistoryTemplates();

}  // namespace cv
