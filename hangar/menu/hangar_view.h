#pragma once
// The main menu over the 3D hangar: the entries to every other screen, the
// lootbox button, the quests, clan and clan wars widgets and the podium,
// under the shared top bar.
#include <string>
#include <vector>

#include "app/ui/topbar/button_highlight.h"
#include "app/ui/topbar/top_bar.h"
#include "hangar/menu/clan_wars_widget.h"
#include "hangar/menu/clan_widget_view.h"
#include "hangar/menu/leaderboard_podium.h"
#include "hangar/menu/lootbox_inventory_button.h"
#include "hangar/menu/menu_stand_ins.h"
#include "platform/core/event.h"
#include "platform/ui/selectable.h"

namespace cv {

class HangarView : public TopBarView {
 public:
  Ref<GameObject> leftBarPanel;
  Ref<LootboxInventoryButton> lootboxButton;
  Ref<QuestsWidget> questsWidgetView;
  Ref<ClanWidgetView> clanButton;
  Ref<cv::ClanWarsWidget> clanWarsWidget;
  Ref<LeaderboardPodium> leaderboardPodium;
  Ref<Button> battleButton, storeButton, aircraftButton, upgradeButton, decalsButton;
  Ref<ButtonHighlight> BattleButtonHighlight, UpgradeButtonHighlight, LootboxButtonHighlight, QuestsButtonHighlight,
      StoreButtonHighlight;

  Event<> OnBattleButtonClicked, OnStoreButtonClicked, OnAircraftButtonClicked, OnUpgradeButtonClicked,
      OnDecalsButtonClicked;

  LeaderboardPodium* LeaderboardPodiumView() const { return leaderboardPodium.Get(); }
  LootboxInventoryButton* LootboxButton() const { return lootboxButton.Get(); }
  QuestsWidget* QuestsWidgetView() const { return questsWidgetView.Get(); }
  ClanWidgetView* ClanButton() const { return clanButton.Get(); }
  cv::ClanWarsWidget* ClanWarsWidget() const { return clanWarsWidget.Get(); }

  std::vector<std::string> OnboardingSteps() const override;

  // While an onboarding step runs, the entries it does not point at are hidden.
  void SetViewsForOpenChestMenuStep(bool visible);
  void SetViewsForOnboardingHighlightBattleStep(bool visible);
  void SetViewsForOnboardingHighlightSecondBattleStep(bool visible);
  void SetViewsForOnboardingHighlightStoreStep(bool visible);
  void SetViewsForOnboardingHighlightUpgradeStep(bool visible);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::pair<Button*, EventToken>> tokens_;
};

void RegisterHangarViewTemplate();

}  // namespace cv
