/*
 * Separates what the screen shows from what it does: the view receives plain quest data through
 * Setup and reports taps through two events, one carrying a quest and one for the chest. Each row
 * keeps its own quest and reports to the view, which passes the tap on. The view owns the set of
 * rows and renews it with each Setup.
 */
#pragma once
// The daily quests screen's view: one row per quest (name, progress, rewards,
// claim button, lock or check icon), the refresh countdown and the quest
// chest panel (points, bar, icon, claim button).
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/lootbox_collection.h"
#include "app/model/metagame_caches.h"
#include "app/ui/topbar/button_highlight.h"
#include "app/ui/topbar/top_bar.h"
#include "platform/core/event.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class QuestChestData;
class QuestTemplateData;

// One row of the list. It is filled by SetupItem, and a tap raises the event with the quest from
// the latest call.
class QuestItem final : public Component {
 public:
  static constexpr const char* TemplateName = "QuestItem";
  // Opacity of a row whose quest is complete and claimed; other rows have 1.
  static constexpr float kClaimedAlpha = 0.35f;

  Ref<CanvasGroup> canvasGroup;
  Ref<Text> questNameText, questProgressText, questRewardsText;
  Ref<Image> questProgressBar;
  Ref<Button> questClaimButton;
  Ref<GameObject> questStateLockIcon, questStateCheckIcon;
  Ref<ButtonHighlight> TutorialButtonHighlight;

  Event<const cv::MetagameQuest&> OnClaimQuestClick;

  // The row's quest.
  const cv::MetagameQuest& Quest() const { return quest_; }

  void SetupItem(const cv::MetagameQuest& quest, const std::string& questName, std::int32_t questChestPoints);
  // "{hard}   {soft}   {points}": each part only when it is not 0.
  static std::string ParseRewardsString(const Reward& reward, std::int32_t questPoints);
  void OnClick() { OnClaimQuestClick.Raise(quest_); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  cv::MetagameQuest quest_;
  // Identifies the button listener between OnEnable and OnDisable.
  EventToken claimToken_ = 0;
};

class QuestsView final : public TopBarView {
 public:
  static constexpr const char* TemplateName = "QuestsView";
  // Stands in only when a row has no rect to measure; the row template itself is 100 high.
  static constexpr float kRowHeight = 110.0f;

  Ref<RectTransform> questScroller;
  Ref<Transform> itemsContainer;
  Ref<Text> refreshesInText;
  Ref<Text> questBoxTitleText, questBoxProgressionText;
  Ref<Image> questBoxProgressionBar, questBoxImage;
  Ref<Button> questBoxClaimButton;

  Event<const MetagameQuest&> OnClaimQuestClicked;
  Event<> OnClaimQuestBoxClicked;

  std::vector<std::string> OnboardingSteps() const override { return {"ClaimQuestStep"}; }

  void Setup(const std::vector<MetagameQuest>& questList, DateTime refreshTime, std::int32_t questPoints,
             std::int32_t questPointsToOpen, const Lootbox* questBox, const QuestTemplateData* templateData,
             const QuestChestData* questChestData);
  // Meant to be paired: whoever locks the button for a claim unlocks it on success and on failure
  // alike, since Setup does not.
  void LockQuestChestButton();
  void UnlockQuestChestButton();

  // The rows change with every Setup, so neither the list's entries nor their indexes should be
  // kept across one.
  const std::vector<Ref<QuestItem>>& QuestItems() const { return quests_; }
  // The list's data source.
  int RowCount() const { return static_cast<int>(quests_.size()); }
  float RowHeight(int index) const;
  QuestItem* RowView(int index) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  // Has to run after the row list changes, because new rows are not placed until then.
  void ReloadList();

  std::vector<Ref<QuestItem>> quests_;
  // Parallel to quests_: the token at an index removes the handler of the row at that index, so
  // both lists are filled and cleared together.
  std::vector<EventToken> rowTokens_;
  // The countdown's end; while it has its default value FixedUpdate writes nothing.
  DateTime refreshAt_;
  EventToken boxToken_ = 0;
};

void RegisterQuestsViewTemplates();

}  // namespace cv
