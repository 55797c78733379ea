/*
 * Fills the league ladder once, when the controller is constructed, from the player's league, the
 * tier config and the league catalogue. After that only the countdown changes: the view keeps the
 * season's end in endDate and compares it with the clock on each update. Closing runs from a click
 * through the view's OnClose event to the controller, which fades the view out and dismisses
 * itself when the fade completes. The panel and view templates have to be registered before the
 * popup can be built from them.
 */
#include "clans/competition/league_progression.h"

#include <utility>

#include "app/ui/popups/popup_fade.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "app/widgets/time_left_section.h"
#include "clans/competition/league_texts.h"
#include "shell/log/logger.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/rect_transform.h"

namespace cv {

// Each child reference is optional and skipped when unset, so a template may leave out parts of
// the panel.
void LeaguePanel::Setup(const std::string& leagueLocalizationKey, std::int64_t soft, const SpritePtr& icon,
                        const SpritePtr& division) {
  if (leagueName) leagueName->SetText(LocalizationService::Localize(leagueLocalizationKey,
                                                                    LocalizationPreprocess::AllUpperCase));
  if (leagueBaseCurrency)
    leagueBaseCurrency->SetText(TextUtils::GetCurrencyIcon("soft") + " " + FormatUtils::FormatInteger(soft));
  if (leagueIcon) {
    leagueIcon->SetSprite(icon);
    // Set in both directions, so a panel that is set up again with a real icon gets its medal
    // back.
    leagueIcon->gameObject()->SetActive(icon != nullptr);
  }
  if (leagueDivisionIcon) leagueDivisionIcon->SetSprite(division);
}

// May be called again: the old panels are destroyed first. A selectedIndex outside the config
// highlights no panel, and the bottom line then uses a default tier config.
void LeagueProgressionView::Setup(std::int32_t selectedIndex, const std::vector<LeagueData>& leagues,
                                  const std::vector<LeagueTierConfig>& leaguesConfig,
                                  const SpritePtr& currentDivisionSprite, const DateTime& leagueEndDate,
                                  float matchReward) {
  // The whole game object goes, not just the LeaguePanel component, and a reference that is
  // already empty is passed over.
  for (Ref<LeaguePanel>& panel : panels_)
    if (panel) cv::Destroy(panel->gameObject());
  panels_.clear();
  selected_.clear();
  // Without a parent for the panels the bottom line and endDate are left untouched as well.
  if (!leaguePanelsTransform) return;
  constexpr float kPanelStep = 190.0f;
  // Centres the row on its parent: four tiers give -0.5 * 190 * 3 = -285, so the panels sit at
  // -285, -95, 95 and 285. The size test keeps the unsigned "size - 1" from wrapping when there
  // are no tiers.
  const float first = -0.5f * kPanelStep * static_cast<float>(leaguesConfig.size() > 0 ? leaguesConfig.size() - 1 : 0);
  bool logged = false;
  for (std::size_t i = 0; i < leaguesConfig.size(); ++i) {
    const bool isSelected = static_cast<std::int32_t>(i) == selectedIndex;
    const LeaguePanel* panelTemplate = isSelected ? selectedPanelTemplate.Get() : normalPanelTemplate.Get();
    if (!panelTemplate) continue;
    LeaguePanel* panel = Instantiate(panelTemplate, leaguePanelsTransform.Get());
    if (!panel) continue;
    // The templates are registered inactive, so the copy has to be switched on.
    panel->gameObject()->SetActive(true);
    if (auto* rect = panel->GetComponent<RectTransform>())
      rect->SetAnchoredPosition({first + kPanelStep * static_cast<float>(i), 0.0f});
    const LeagueTierConfig& tier = leaguesConfig[i];
    // Config and catalogue are matched by position only. A tier past the catalogue's end gets its
    // Id in place of the localization key and no medal, but keeps its bonus.
    if (i < leagues.size()) {
      panel->Setup(leagues[i].LocalizationKey(), tier.SoftCurrencyMatchBonus, leagues[i].Sprite(),
                   currentDivisionSprite);
    } else {
      // One line for the whole ladder, not one per tier.
      if (!logged) Logger::Error("[LeagueProgressionView] No league catalogue entry for tier {0} ({1})", i, tier.Id);
      logged = true;
      panel->Setup(tier.Id, tier.SoftCurrencyMatchBonus, nullptr, currentDivisionSprite);
    }
    // Both lists grow together, so they always match each other. A tier whose template is missing
    // is absent from both, and the later indexes then no longer equal tier numbers.
    panels_.push_back(panel);
    selected_.push_back(isSelected);
  }
  // The sign is tested before the cast to an unsigned index.
  if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < leaguesConfig.size())
    UpdateBottomPanel(leaguesConfig[static_cast<std::size_t>(selectedIndex)], leagueEndDate, matchReward);
  else
    UpdateBottomPanel(LeagueTierConfig{}, leagueEndDate, matchReward);
}

// Stores the end date for Update and also refreshes the countdown at once, so the view is right
// before its first update.
void LeagueProgressionView::UpdateBottomPanel(const LeagueTierConfig& leagueConfig, const DateTime& leagueEndDate,
                                              float matchReward) {
  endDate = leagueEndDate;
  if (detailedRewardsText)
    detailedRewardsText->SetText(LeagueTexts::RewardBreakdown(matchReward, leagueConfig.SoftCurrencyMatchBonus));
  if (totalMatchRewardText)
    totalMatchRewardText->SetText(LeagueTexts::RewardTotal(matchReward, leagueConfig.SoftCurrencyMatchBonus));
  LeagueTexts::ShowTimeLeft(timeLeftSection.Get(), endDate);
}

// The tween is kept because Hide passes it on to the fade out.
void LeagueProgressionView::Show() { fade_ = PopupFadeIn(canvasGroup.Get()); }

void LeagueProgressionView::Hide(std::function<void()> onCompletion) {
  PopupFadeOutAndHide(gameObject(), canvasGroup.Get(), fade_, std::move(onCompletion));
}

// The listeners capture this, so they live only while the view is enabled and their tokens are
// kept for OnDisable. Both ways of closing raise the same event.
void LeagueProgressionView::OnEnable() {
  RegularView::OnEnable();
  if (closeButton) closeToken_ = closeButton->onClick.AddListener([this] { OnClose.Raise(); });
  if (backdrop) backdropToken_ = backdrop->onClick.AddListener([this] { OnClose.Raise(); });
}

// Undoes OnEnable in reverse order, with the base class last, and clears the tokens so that an old
// one is not used again.
void LeagueProgressionView::OnDisable() {
  if (closeButton) closeButton->onClick.RemoveListener(closeToken_);
  if (backdrop) backdrop->onClick.RemoveListener(backdropToken_);
  closeToken_ = backdropToken_ = 0;
  RegularView::OnDisable();
}

void LeagueProgressionView::Update() { LeagueTexts::ShowTimeLeft(timeLeftSection.Get(), endDate); }

// Does all the filling, so the caches and configs are read once and a later change of theirs does
// not reach an open popup. Without a player cache a default League is used.
LeagueProgressionViewController::LeagueProgressionViewController(const LeagueProgressionView* viewTemplate,
                                                                 const MetagameCacheCollection& caches,
                                                                 const MetagameConfigCollection& configs,
                                                                 const LeagueCollection& leagues)
    : ViewControllerImplementation(viewTemplate) {
  LeagueProgressionView* view = TView();
  if (!view) return;
  const League league = caches.Player ? caches.Player->League() : League{};
  const float matchReward = static_cast<float>(configs.scoreData.RemoteConfig().MatchFinishedSoftCurrencyReward);
  view->Setup(league.TierIndex, leagues.leagues, configs.leaguesData.Leagues(),
              leagues.GetDivisionSprite(league.Division), configs.leaguesData.GetLeagueEndDateTime(), matchReward);
}

// The event holds only a weak pointer, so the subscription does not keep the controller alive, and
// a raise after its end does nothing.
void LeagueProgressionViewController::Present() {
  LeagueProgressionView* view = TView();
  if (!view) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  closeToken_ = view->OnClose.Add([weak] {
    if (auto self = std::static_pointer_cast<LeagueProgressionViewController>(weak.lock())) self->Close();
  });
  view->Show();
}

// The view may be gone already, hence the check; the token is dropped either way.
void LeagueProgressionViewController::Dismiss() {
  if (LeagueProgressionView* view = TView()) view->OnClose.Remove(closeToken_);
  closeToken_ = 0;
}

// The flag is set before the fade starts, so a second tap during the fade does not start another
// one. It is not reset, which makes a controller good for one showing.
void LeagueProgressionViewController::Close() {
  LeagueProgressionView* view = TView();
  if (!view || closing_) return;
  closing_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The completion runs after the fade, when the controller may no longer exist, so it is captured
  // weakly here too.
  view->Hide([weak] {
    if (auto self = std::static_pointer_cast<LeagueProgressionViewController>(weak.lock())) self->SelfDismiss();
  });
}

namespace {

// Builds both panel templates; they share one layout and differ only in the background colour.
void BuildLeaguePanel(GameObject& root, bool selected) {
  auto* rect = root.AddComponent<RectTransform>();
  // The width of 180 goes with the step of 190 in LeagueProgressionView::Setup, leaving gaps of
  // 10. Five panels take 4 * 190 + 180 = 940 of the 1100 wide row, while six would take 1130 and
  // overrun it.
  rect->SetSizeDelta({180.0f, 300.0f});
  root.AddComponent<Image>()->SetColor(selected ? Color(0.95f, 0.75f, 0.2f, 1.0f) : Color(0.12f, 0.18f, 0.3f, 1.0f));
  auto* panel = root.AddComponent<LeaguePanel>();
  Transform* t = root.transform();
  panel->leagueName = ViewTemplate::AddText("Name", t, "", {0.0f, 115.0f}, {170.0f, 50.0f});
  panel->leagueIcon = ViewTemplate::AddImage("Medal", t, {0.0f, 20.0f}, {120.0f, 120.0f});
  panel->leagueDivisionIcon = ViewTemplate::AddImage("Division", t, {0.0f, -70.0f}, {60.0f, 60.0f});
  panel->leagueBaseCurrency = ViewTemplate::AddText("Bonus", t, "", {0.0f, -120.0f}, {170.0f, 44.0f});
  // Left inactive so that the template itself is not shown; Setup activates the copies.
  root.SetActive(false);
}

}  // namespace

// The two panel templates are registered first because the view's builder looks them up by name.
void RegisterLeagueProgressionTemplates() {
  Templates::Register(LeaguePanel::TemplateName, [](GameObject& root) { BuildLeaguePanel(root, false); });
  Templates::Register(LeaguePanel::SelectedTemplateName, [](GameObject& root) { BuildLeaguePanel(root, true); });
  RegisterViewTemplate<LeagueProgressionView>(
      LeagueProgressionView::TemplateName,
      [](GameObject& root, LeagueProgressionView& view) {
        Transform* t = root.transform();
        view.canvasGroup = root.AddComponent<CanvasGroup>();
        view.backdrop = ViewTemplate::AddBackdrop("Backdrop", t);
        RectTransform* panel = ViewTemplate::Node("Panel", t, {0.0f, 0.0f}, {1160.0f, 600.0f});
        panel->gameObject()->AddComponent<Image>()->SetColor(Color(0.06f, 0.09f, 0.15f, 0.97f));
        Transform* p = panel->transform();
        view.closeButton = DarkButtons::AddClose("CloseButton", p, {530.0f, 250.0f}, {80.0f, 80.0f});
        view.leaguePanelsTransform = ViewTemplate::Node("Leagues", p, {0.0f, 60.0f}, {1100.0f, 320.0f})->transform();
        view.normalPanelTemplate = Templates::Get<LeaguePanel>(LeaguePanel::TemplateName);
        view.selectedPanelTemplate = Templates::Get<LeaguePanel>(LeaguePanel::SelectedTemplateName);
        view.detailedRewardsText = ViewTemplate::AddText("DetailedRewards", p, "", {-250.0f, -175.0f}, {460.0f, 50.0f});
        view.totalMatchRewardText = ViewTemplate::AddText("TotalReward", p, "", {220.0f, -175.0f}, {300.0f, 50.0f});
        view.timeLeftSection = ViewTemplate::AddTimeLeftSection("TimeLeft", p, {0.0f, -245.0f}, {500.0f, 50.0f});
      },
      {0, false});
}

}  // namespace cv
