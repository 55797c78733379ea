/*
 * Fills and runs the popup that compares two leagues and shows what the change earned. The
 * controller's constructor does the filling: it derives the status from the two leagues, resolves
 * sprites and titles through the catalogue, then turns on the reward areas the result calls for.
 * Present only connects the close event and starts the fade, and Dismiss runs the acknowledge
 * action. A backdrop tap travels from the button through the view's OnClose to SelfDismiss. The
 * template at the end builds the node tree with the reward areas hidden, and Setup leaves them so.
 */
#include "clans/competition/league_change.h"

#include <stdexcept>
#include <utility>

#include "app/ui/popups/popup_fade.h"
#include "app/ui/templates/view_template.h"
#include "clans/competition/league_texts.h"
#include "shell/log/logger.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/rect_transform.h"

namespace cv {

namespace {

// Lets the reward methods run on a view that lacks some of these objects.
void ShowObject(const Ref<GameObject>& object, bool visible) {
  if (object) object->SetActive(visible);
}

}  // namespace

void LeagueCard::Setup(const SpritePtr& leagueSprite, const SpritePtr& divisionSprite, const std::string& leagueText) {
  if (leagueImage) leagueImage->SetSprite(leagueSprite);
  if (divisionImage) divisionImage->SetSprite(divisionSprite);
  if (leagueTitle) leagueTitle->SetText(leagueText);
}

// The previous league comes first; swapping the arguments would turn a promotion into a demotion,
// in both the text and the animation.
LeagueChangeView::PromotionStatus LeagueChangeView::StatusOf(const League& previous, const League& current) {
  if (current > previous) return PromotionStatus::PROMOTED;
  if (current < previous) return PromotionStatus::DEMOTED;
  return PromotionStatus::UNCHANGED;
}

const char* LeagueChangeView::InfoKey(PromotionStatus promotionStatus) {
  switch (promotionStatus) {
    case PromotionStatus::PROMOTED: return promotedLocalizationKey;
    case PromotionStatus::DEMOTED: return demotedLocalizationKey;
    case PromotionStatus::UNCHANGED: return noChangeLocalizationKey;
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new status lacks its case.
  throw std::invalid_argument("promotionStatus");
}

// The template uses these same names for its animator states and triggers, so a new status needs
// an entry in that list as well.
const char* LeagueChangeView::Trigger(PromotionStatus leagueChange) {
  switch (leagueChange) {
    case PromotionStatus::PROMOTED: return promotedTrigger;
    case PromotionStatus::DEMOTED: return demotedTrigger;
    case PromotionStatus::UNCHANGED: return noChangeTrigger;
  }
  throw std::invalid_argument("leagueChange");
}

void LeagueChangeView::Setup(const LeagueInfos& previousLeagueInfos, const LeagueInfos& currentLeagueInfos,
                             PromotionStatus leagueChange) {
  if (previousLeague)
    previousLeague->Setup(previousLeagueInfos.leagueMedal, previousLeagueInfos.divisionSymbol,
                          previousLeagueInfos.leagueDivisionTitle);
  if (currentLeague)
    currentLeague->Setup(currentLeagueInfos.leagueMedal, currentLeagueInfos.divisionSymbol,
                         currentLeagueInfos.leagueDivisionTitle);
  if (infoText) infoText->SetText(LocalizationService::Localize(InfoKey(leagueChange)));
  if (changeAnimatior) changeAnimatior->SetTrigger(Trigger(leagueChange));
}

// The plus sign is added without looking at the amount, so the caller must pass a positive one:
// 250 reads "+250", while -5 would read "+-5".
void LeagueChangeView::SetupSoftCurrencyReward(std::int64_t softCurrency) {
  ShowObject(softCurrencyArea, true);
  if (softCurrencyText) softCurrencyText->SetText("+" + std::to_string(softCurrency));
}

// A null lootbox still shows the area, with no image and only "+1 " as text, so a box missing from
// the catalogue does not hide that a reward was given.
void LeagueChangeView::SetupLootboxReward(const Lootbox* lootboxData) {
  ShowObject(lootboxSlotsFull, false);
  ShowObject(lootboxArea, true);
  if (lootboxImage) lootboxImage->SetSprite(lootboxData ? lootboxData->icon : nullptr);
  if (lootboxText) lootboxText->SetText("+1 " + (lootboxData ? lootboxData->GetBoxLocalizedName() : std::string()));
}

// The note and the lootbox area are placed at the same spot of the panel, so this method and
// SetupLootboxReward each hide the other's object.
void LeagueChangeView::SetupLootboxSlotsFull() {
  ShowObject(lootboxSlotsFull, true);
  if (lootboxSlotsFull)
    if (Text* note = lootboxSlotsFull->GetComponent<Text>())
      note->SetText(LocalizationService::Localize("leagueLootboxSlotsFull"));
  ShowObject(lootboxArea, false);
}

void LeagueChangeView::Show() { fade_ = PopupFadeIn(canvasGroup.Get()); }

void LeagueChangeView::OnEnable() {
  RegularView::OnEnable();
  // The listener holds a bare this, so it must not outlast the view. Removing it in OnDisable also
  // keeps a view that is enabled again from raising OnClose twice for one tap.
  if (backdrop) backdropToken_ = backdrop->onClick.AddListener([this] { OnClose.Raise(); });
}

void LeagueChangeView::OnDisable() {
  if (backdrop) backdrop->onClick.RemoveListener(backdropToken_);
  backdropToken_ = 0;
  RegularView::OnDisable();
}

LeagueChangeViewController::LeagueChangeViewController(const LeagueChangeView* viewTemplate,
                                                       LeagueChangeSource source, const LeagueCollection& leagues,
                                                       const LootboxCollection* lootboxes)
    : ViewControllerImplementation(viewTemplate), source_(std::move(source)), leagues_(leagues) {
  LeagueChangeView* view = TView();
  // Without a view nothing is computed, and Status() keeps its default of UNCHANGED.
  if (!view) return;
  // The body reads source_ and not the parameter, which the initialiser list has already moved
  // from.
  status_ = LeagueChangeView::StatusOf(source_.Previous, source_.Current);
  view->Setup(InfosOf(source_.Previous), InfosOf(source_.Current), status_);
  // The comparison stands on its own; with no result, or one without rewards, the popup ends here
  // with its reward areas untouched.
  if (!source_.Result || !source_.Result->has_rewards()) return;
  const protos::LeaguePromotionRewards& rewards = source_.Result->rewards();
  // The soft currency is independent of the lootbox, so both can show together. An amount of zero
  // is left out instead of showing "+0".
  if (rewards.has_rewards() && rewards.rewards().soft() > 0) view->SetupSoftCurrencyReward(rewards.rewards().soft());
  // An actual lootbox takes precedence. The shouldreceivelootbox flag matters only when no box
  // came with the result, and then brings up the note about full slots.
  if (rewards.has_lootbox()) {
    const Lootbox* box = lootboxes ? lootboxes->GetById(rewards.lootbox().quality()) : nullptr;
    if (!box) Logger::Error("[LeagueChangeViewController] No lootbox of quality {0}", rewards.lootbox().quality());
    view->SetupLootboxReward(box);
  } else if (rewards.shouldreceivelootbox()) {
    view->SetupLootboxSlotsFull();
  }
}

// The tier is looked up by its position in the catalogue, so the order of the entries matters.
// With five leagues, indices 0 to 4 find an entry, while -1 and 5 are logged and give a null
// medal; the division sprite and the title are still requested.
LeagueChangeView::LeagueInfos LeagueChangeViewController::InfosOf(const League& league) const {
  const LeagueData* tier = league.TierIndex >= 0 && static_cast<std::size_t>(league.TierIndex) < leagues_.leagues.size()
                               ? &leagues_.leagues[static_cast<std::size_t>(league.TierIndex)]
                               : nullptr;
  if (!tier) Logger::Error("[LeagueChangeViewController] No league catalogue entry for tier {0}", league.TierIndex);
  return {tier ? tier->Sprite() : nullptr, leagues_.GetDivisionSprite(league.Division),
          LeagueTexts::DivisionTitle(tier, league.Division)};
}

void LeagueChangeViewController::Present() {
  LeagueChangeView* view = TView();
  if (!view) return;
  // The view's event holds only a weak reference, so the subscription does not keep the controller
  // alive and a tap after its end does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  closeToken_ = view->OnClose.Add([weak] {
    if (auto self = std::static_pointer_cast<LeagueChangeViewController>(weak.lock())) self->SelfDismiss();
  });
  view->Show();
}

void LeagueChangeViewController::Dismiss() {
  if (LeagueChangeView* view = TView()) view->OnClose.Remove(closeToken_);
  closeToken_ = 0;
  // Runs on every dismissal, not just one from the backdrop, and even when the view is already
  // gone. The test is needed because calling an empty std::function throws.
  if (source_.Acknowledge) source_.Acknowledge();
}

namespace {

// The card's title stays empty until LeagueCard::Setup supplies it.
LeagueCard* AddLeagueCard(const std::string& name, Transform* parent, Vector2 position) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, {320.0f, 330.0f});
  auto* card = node->gameObject()->AddComponent<LeagueCard>();
  Transform* t = node->transform();
  card->leagueImage = ViewTemplate::AddImage("Medal", t, {0.0f, 50.0f}, {200.0f, 200.0f});
  card->divisionImage = ViewTemplate::AddImage("Division", t, {0.0f, -80.0f}, {70.0f, 70.0f});
  card->leagueTitle = ViewTemplate::AddText("Title", t, "", {0.0f, -140.0f}, {320.0f, 50.0f});
  return card;
}

}  // namespace

void RegisterLeagueChangeTemplate() {
  RegisterViewTemplate<LeagueChangeView>(
      LeagueChangeView::TemplateName,
      [](GameObject& root, LeagueChangeView& view) {
        Transform* t = root.transform();
        view.canvasGroup = root.AddComponent<CanvasGroup>();
        view.backdrop = ViewTemplate::AddBackdrop("Backdrop", t);
        RectTransform* panel = ViewTemplate::Node("Panel", t, {0.0f, 0.0f}, {1000.0f, 620.0f});
        panel->gameObject()->AddComponent<Image>()->SetColor(Color(0.06f, 0.09f, 0.15f, 0.97f));
        Transform* p = panel->transform();
        view.infoText = ViewTemplate::AddText("Info", p, "", {0.0f, 250.0f}, {900.0f, 70.0f});
        // The cards are 320 wide and their positions 520 apart, which leaves a gap of 200 for the
        // arrow, itself 120 wide. Widening the cards or moving them closer eats into that gap.
        view.previousLeague = AddLeagueCard("PreviousLeague", p, {-260.0f, 40.0f});
        view.currentLeague = AddLeagueCard("CurrentLeague", p, {260.0f, 40.0f});
        ViewTemplate::AddText("Arrow", p, ">", {0.0f, 60.0f}, {120.0f, 120.0f});
        RectTransform* change = ViewTemplate::Node("ChangeAnimation", p, {0.0f, 60.0f}, {120.0f, 120.0f});
        view.changeAnimatior = change->gameObject()->AddComponent<Animator>();
        view.changeAnimatior->AddState("Idle");
        // One name serves as state, trigger and transition target, so the constants that Trigger()
        // returns fit without a separate mapping.
        for (const char* trigger : {LeagueChangeView::promotedTrigger, LeagueChangeView::demotedTrigger,
                                    LeagueChangeView::noChangeTrigger}) {
          view.changeAnimatior->AddState(trigger, 1.0f);
          view.changeAnimatior->AddTransition("", trigger, trigger);
        }
        // Icon and amount are children of the area, so switching this one object shows or hides
        // both.
        RectTransform* soft = ViewTemplate::Node("SoftCurrencyArea", p, {-200.0f, -220.0f}, {300.0f, 80.0f});
        view.softCurrencyArea = soft->gameObject();
        ViewTemplate::AddText("Icon", soft->transform(), TextUtils::GetCurrencyIcon("soft"), {-100.0f, 0.0f}, {60.0f, 60.0f});
        view.softCurrencyText = ViewTemplate::AddText("Text", soft->transform(), "", {40.0f, 0.0f}, {200.0f, 60.0f});
        RectTransform* box = ViewTemplate::Node("LootboxArea", p, {200.0f, -220.0f}, {340.0f, 80.0f});
        view.lootboxArea = box->gameObject();
        view.lootboxImage = ViewTemplate::AddImage("Image", box->transform(), {-120.0f, 0.0f}, {70.0f, 70.0f});
        view.lootboxText = ViewTemplate::AddText("Text", box->transform(), "", {40.0f, 0.0f}, {240.0f, 60.0f});
        // Only the text's object is kept, as the view mostly needs to switch it;
        // SetupLootboxSlotsFull fetches the Text component from it when the note is due.
        view.lootboxSlotsFull =
            ViewTemplate::AddText("LootboxSlotsFull", p, "", {200.0f, -220.0f}, {440.0f, 60.0f})
                ->gameObject();
        // The reward areas show only for the rewards a result holds.
        view.softCurrencyArea->SetActive(false);
        view.lootboxArea->SetActive(false);
        view.lootboxSlotsFull->SetActive(false);
      },
      {0, false});
}

}  // namespace cv
