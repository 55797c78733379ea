#pragma once
// The league progression popup: one panel per league tier, lowest first,
// the player's tier on the highlighted panel; the bottom line breaks the
// match reward down (base + the tier's bonus) with its total, and the
// season's countdown turns to the waiting-for-result state once it ends.
// Fades in over 0.5 s; the close button or a backdrop tap fades it out over
// 0.5 s, then it dismisses and destroys itself.
#include <cstdint>
#include <string>
#include <vector>

#include "app/data/league_collection.h"
#include "app/model/leagues_data.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_config_collection.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/text/date_time.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class TimeLeftSection;

class LeaguePanel final : public Component {
 public:
  static constexpr const char* TemplateName = "LeaguePanel";
  static constexpr const char* SelectedTemplateName = "LeaguePanelSelected";

  Ref<Text> leagueName;
  Ref<Image> leagueIcon, leagueDivisionIcon;
  Ref<Text> leagueBaseCurrency;

  // A null icon hides the medal.
  void Setup(const std::string& leagueLocalizationKey, std::int64_t soft, const SpritePtr& icon,
             const SpritePtr& division);
};

class LeagueProgressionView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "LeagueProgressionView";

  Ref<CanvasGroup> canvasGroup;
  Ref<Button> closeButton, backdrop;
  Ref<LeaguePanel> selectedPanelTemplate, normalPanelTemplate;
  Ref<Transform> leaguePanelsTransform;
  Ref<TimeLeftSection> timeLeftSection;
  Ref<Text> detailedRewardsText, totalMatchRewardText;
  DateTime endDate;

  Event<> OnClose;

  // `leagues` may be shorter than `leaguesConfig`: the tiers past it show no medal.
  void Setup(std::int32_t selectedIndex, const std::vector<LeagueData>& leagues,
             const std::vector<LeagueTierConfig>& leaguesConfig, const SpritePtr& currentDivisionSprite,
             const DateTime& leagueEndDate, float matchReward);
  void UpdateBottomPanel(const LeagueTierConfig& leagueConfig, const DateTime& leagueEndDate, float matchReward);
  void Show();
  // Fades out over 0.5 s, deactivates the view, then runs onCompletion.
  void Hide(std::function<void()> onCompletion);

  // The panels made by the last Setup, in tier order.
  const std::vector<Ref<LeaguePanel>>& Panels() const { return panels_; }
  // Which panels came from the selected template.
  const std::vector<bool>& PanelSelected() const { return selected_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  std::vector<Ref<LeaguePanel>> panels_;
  std::vector<bool> selected_;
  EventToken closeToken_ = 0, backdropToken_ = 0;
  Tween fade_;
};

class LeagueProgressionViewController final : public ViewControllerImplementation<LeagueProgressionView> {
 public:
  LeagueProgressionViewController(const LeagueProgressionView* viewTemplate, const MetagameCacheCollection& caches,
                                  const MetagameConfigCollection& configs, const LeagueCollection& leagues);

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void Close();
  EventToken closeToken_ = 0;
  bool closing_ = false;
};

void RegisterLeagueProgressionTemplates();

}  // namespace cv
