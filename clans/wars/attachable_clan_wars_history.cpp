/*
 * Shows the clan's current or next war above its past wars and keeps both in step with the clan
 * wars cache. The controller lays the view out once in Present and again on each cache
 * notification; the view's Setup then picks the header parts by war status and gives the list a
 * new row source. Between notifications Update rewrites just the visible countdown. A press on the
 * details button travels through the view's event to the controller, which opens the clan wars
 * screen. The templates at the end must be registered before a view or row is requested.
 */
#include "clans/wars/attachable_clan_wars_history.h"

#include <utility>

#include "app/factory/view_controller_factory.h"
#include "app/ui/templates/view_template.h"
#include "clans/wars/clan_wars_texts.h"
#include "shell/text/clan_utils.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/text/format.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace cv {

namespace {
// A missing reference is skipped, so a template may leave parts out without breaking the layout
// code.
void ShowTabPart(const Ref<GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}
template <typename T>
void ShowTabWidget(const Ref<T>& widget, bool shown) {
  if (widget) widget->gameObject()->SetActive(shown);
}
// Visibility is read through the parents too, so a timer inside a hidden area counts as hidden.
// Update relies on this to choose which timer to write.
bool TabTextShown(const Ref<Text>& text) { return text && text->gameObject()->activeInHierarchy(); }
}  // namespace

// One text goes on and the other off in the same call, so a row reused from a victory turns fully
// into a defeat. Both are localised again each time, which picks up the current language.
void WarHistoryItem::ShowVictoryText(bool showVictoryText) {
  if (victoryText) victoryText->SetText(LocalizationService::Localize("victory", LocalizationPreprocess::AllUpperCase));
  if (defeatText) defeatText->SetText(LocalizationService::Localize("defeat", LocalizationPreprocess::AllUpperCase));
  ShowTabWidget(victoryText, showVictoryText);
  ShowTabWidget(defeatText, !showVictoryText);
}

void WarHistoryItem::SetIntervalDate(DateTime startWarDate, DateTime endWarDate) {
  // The short date of the player's language, whatever the process's culture.
  const std::string culture = FormatUtils::LocalCultureInfo();
  if (intervalDateText)
    intervalDateText->SetText(startWarDate.ToString("d", culture) + " - " + endWarDate.ToString("d", culture));
}

// The texts arrive already formatted; the ratio is worked out by the caller from the raw scores,
// since it could not be recovered from formatted text.
void WarHistoryItem::SetScores(const std::string& playerClanScoreText, const std::string& opponentClanScoreText,
                               float playerClanScoreProgressRatio) {
  if (playerClanScore) playerClanScore->SetText(playerClanScoreText);
  if (opponentClanScore) opponentClanScore->SetText(opponentClanScoreText);
  if (scoreProgressBar) scoreProgressBar->SetProgressRatio(playerClanScoreProgressRatio);
}

void WarHistoryItem::SetOpponentClanName(const std::string& opponentClanNameText, const std::string& opponentTagText) {
  if (opponentClanName)
    opponentClanName->SetText(ClanWarsTexts::OpponentName(opponentClanNameText, opponentTagText, clanTagColor));
}

void WarHistoryItem::SetOpponentClanMembersAndHonor(const std::string& clanMembersText,
                                                    const std::string& clanHonorText) {
  if (opponentClanMembersAndHonor) opponentClanMembersAndHonor->SetText(clanMembersText + "    " + clanHonorText);
}

void WarHistoryItem::SetOpponentClanBadge(const std::string& clanId, const ClanBadgeInfo& info,
                                          const ClanBadgeCollection* badgeCollection) {
  if (opponentClanBadgeView) opponentClanBadgeView->Setup(clanId, info, badgeCollection);
}

// The height comes from the template's own rectangle, so the list follows the template if its size
// changes. The template built below is 110 - 8 = 102 high; RowHeight is used only when there is no
// template or no rectangle.
float ClanWarsHistoryDataSource::GetCellViewSize(int) const {
  auto* rect = rowTemplate_ ? rowTemplate_->GetComponent<RectTransform>() : nullptr;
  return rect ? rect->sizeDelta().y : WarHistoryItem::RowHeight;
}

// Gives null without a template. The copy is still blank here; SetCellView fills it for a
// particular entry.
Component* ClanWarsHistoryDataSource::CreateCellView(Transform* content) {
  return rowTemplate_ ? Instantiate(rowTemplate_.Get(), content) : nullptr;
}

// Fills a new or reused row, so it sets each visible value again rather than just the changed
// ones. With 5 entries the indexes 0 to 4 are accepted; another index, or a cell of another type,
// leaves the cell untouched.
void ClanWarsHistoryDataSource::SetCellView(Component* cell, int dataIndex) {
  auto* row = dynamic_cast<WarHistoryItem*>(cell);
  if (!row || dataIndex < 0 || dataIndex >= GetNumberOfCells()) return;
  // The row template is registered inactive, so its copies have to be switched on before they can
  // be seen.
  row->gameObject()->SetActive(true);
  const MetagameClanWarsHistoryEntry& entry = entries_[static_cast<std::size_t>(dataIndex)];
  row->SetIntervalDate(entry.StartDate, entry.EndDate);
  // A result other than Victory is shown as a defeat.
  row->ShowVictoryText(entry.Result == ClanWarStatus::Victory);
  row->SetScores(FormatUtils::FormatInteger(entry.Score), FormatUtils::FormatInteger(entry.OpponentScore),
                 ScoreProgressBar::ScoreRatio(entry.Score, entry.OpponentScore));
  row->SetOpponentClanName(entry.OpponentName, entry.OpponentTag);
  // Each number is followed by its icon, and the row then joins the two pieces with four spaces.
  row->SetOpponentClanMembersAndHonor(Format("{0} {1}", entry.OpponentMembers, TextUtils::GetIconMesh(TextUtils::IconMembers)),
                                      Format("{0} {1}", entry.OpponentHonor, TextUtils::GetIconMesh(TextUtils::IconHonor)));
  row->SetOpponentClanBadge(entry.OpponentId, entry.OpponentBadge, badgeCollection_);
}

// Runs again on the same view after each cache change, so a branch cannot count on the template's
// initial state: it has to switch on the parts it needs even if an earlier status hid them.
void AttachableClanWarsHistoryView::Setup(std::shared_ptr<IMetagameClanWarsCache> war, const IMetagameClanCache& clan,
                                          const ClanWarsData* config, const ClanBadgeCollection* badgeCollection) {
  war_ = std::move(war);
  badges_ = badgeCollection;
  // Without a wars cache the widgets stay as they were. war_ is already null by now, which also
  // stops the countdown in Update.
  if (!war_) return;
  const ClanWarState& state = war_->War();
  // Copies the clan, or uses a default one when the player has none, so the branches below need no
  // null checks.
  const MetagameClan playerClan = clan.PlayerClan() ? *clan.PlayerClan() : MetagameClan{};
  // Switched on up front because the previous layout may have hidden it; the branches that want no
  // header switch it off again.
  ShowTabPart(currentEventArea, true);
  switch (state.Status) {
    // Both statuses show the two clans and the live score. They differ in the label and the timer:
    // Processing has no remaining time to show.
    case ClanWarStatus::Ongoing:
    case ClanWarStatus::Processing: {
      ShowTabPart(eligibleArea, true);
      if (eligibleTimerText) eligibleTimerText->SetText(CountdownText(war_->TimeLeft()));
      ShowBothSides(state, playerClan);
      ShowTabPart(progressInactive, false);
      ShowTabWidget(progressActive, true);
      if (progressActive) progressActive->SetProgressRatio(ScoreProgressBar::ScoreRatio(state.Score, state.OpponentScore));
      ShowTabPart(ineligibleArea, false);
      const bool processing = state.Status == ClanWarStatus::Processing;
      if (eligibleTimerLabel) {
        eligibleTimerLabel->SetText(LocalizationService::Localize(processing ? "processing" : "timeLeft"));
        if (auto* rect = eligibleTimerLabel->GetComponent<RectTransform>())
          rect->SetAnchoredPosition({0.0f, processing ? ProcessingLabelOffset : 0.0f});
      }
      // Hiding the timer also stops its updates, because Update writes only to a visible text.
      // Going back to Ongoing shows it again.
      ShowTabWidget(eligibleTimerText, !processing);
      break;
    }
    // The opponent is already known but the war has not begun, so both clans appear with a
    // countdown to the start and the inactive bar in place of the score.
    case ClanWarStatus::Waiting:
      ShowStartLine(state);
      ShowBothSides(state, playerClan);
      ShowTabPart(progressInactive, true);
      ShowTabWidget(progressActive, false);
      ShowTabPart(ineligibleArea, false);
      break;
    case ClanWarStatus::None: {
      // Without a config the limit is 0, so the header stays hidden as long as there is time left
      // before the next event.
      const double minutes = config ? config->MinutesBeforeToShowCountdown() : 0;
      // The comparison is strict. With a limit of 60 minutes, 90 minutes left hides the header,
      // while exactly 60 shows it.
      if (war_->NextEventTimeLeft() > TimeSpan::FromMinutes(minutes)) {
        ShowTabPart(currentEventArea, false);
      } else if (ClanWarsTexts::Ineligible(playerClan, state)) {
        // The two areas replace each other: a clan that cannot take part gets the countdown to the
        // next event with a message instead of the start line.
        ShowTabPart(eligibleArea, false);
        ShowTabPart(ineligibleArea, true);
        if (ineligibleTimerText) ineligibleTimerText->SetText(CountdownText(ClanWarsTexts::Until(state.NextEventDate)));
        if (ineligibleText) ineligibleText->SetText(ClanWarsTexts::IneligibleText(config));
      } else {
        // No opponent exists yet, so the right side shows the question mark and a waiting text
        // where the badge and name would be. ShowBothSides reverses this once there is an
        // opponent.
        ShowStartLine(state);
        if (clanBadge1) clanBadge1->Setup(playerClan.Id, playerClan.Badge, badgeCollection);
        if (clanName1) clanName1->SetText(playerClan.NameAndTag());
        ShowTabWidget(clanBadge2, false);
        if (clanName2) clanName2->SetText(LocalizationService::Localize("waiting"));
        ShowTabPart(clanBadgeUnknown, true);
        ShowTabPart(progressInactive, true);
        ShowTabWidget(progressActive, false);
        ShowTabPart(ineligibleArea, false);
      }
      break;
    }
    case ClanWarStatus::Victory:
    // With the war decided, the tab shows only the history list.
    case ClanWarStatus::Defeat:
      ShowTabPart(currentEventArea, false);
      break;
  }
  // The entries are copied into the source, so the rows do not depend on the cache's own list
  // after this call.
  auto source = std::make_shared<ClanWarsHistoryDataSource>(state.HistoryEntries, warHistoryItemTemplate.Get(),
                                                            badgeCollection);
  if (scroller) {
    // The list receives a raw pointer, so the new source is attached while dataSource_ still keeps
    // the old one alive.
    scroller->SetDataSource(source.get());
    scroller->ReloadData();
  }
  // Comes last on purpose: this may destroy the previous source, which the list must no longer
  // point to.
  dataSource_ = std::move(source);
}

// Used when the opponent is known. It turns the opponent's badge on and the question mark off,
// since an earlier layout without an opponent may have left them the other way round. It reads
// badges_, so Setup has to store that first.
void AttachableClanWarsHistoryView::ShowBothSides(const ClanWarState& war, const MetagameClan& clan) {
  if (clanBadge1) clanBadge1->Setup(clan.Id, clan.Badge, badges_);
  if (clanName1) clanName1->SetText(clan.NameAndTag());
  if (clanBadge2) {
    clanBadge2->gameObject()->SetActive(true);
    clanBadge2->Setup(war.OpponentId, war.OpponentBadge, badges_);
  }
  if (clanName2) clanName2->SetText(ClanWarsTexts::OpponentName(war.OpponentName, war.OpponentTag, progressColor));
  ShowTabPart(clanBadgeUnknown, false);
}

// Shared by the Waiting status and by an eligible clan without an opponent. The timer is switched
// on explicitly because Processing may have hidden it.
void AttachableClanWarsHistoryView::ShowStartLine(const ClanWarState& war) {
  ShowTabPart(eligibleArea, true);
  if (eligibleTimerLabel) eligibleTimerLabel->SetText(LocalizationService::Localize("clanWarsStartsIn"));
  ShowTabWidget(eligibleTimerText, true);
  if (eligibleTimerText) eligibleTimerText->SetText(CountdownText(ClanWarsTexts::Until(war.NextEventDate)));
}

std::string AttachableClanWarsHistoryView::CountdownText(TimeSpan span) const {
  return ClanWarsTexts::Countdown(span, progressColor);
}

// Adds the click listener each time the view is enabled; OnDisable removes it. Without that
// pairing, a view enabled twice would raise OnDetailsClick twice for one press.
void AttachableClanWarsHistoryView::OnEnable() {
  AttachableView::OnEnable();
  if (detailsLabel) detailsLabel->SetText(LocalizationService::Localize("details", LocalizationPreprocess::AllUpperCase));
  if (detailsButton) detailsToken_ = detailsButton->onClick.AddListener([this] { OnDetailsClick.Raise(); });
}

void AttachableClanWarsHistoryView::OnDisable() {
  if (detailsButton) detailsButton->onClick.RemoveListener(detailsToken_);
  detailsToken_ = 0;
  AttachableView::OnDisable();
}

// The list holds a raw pointer to the source this view owns, so it is cleared before the view and
// its source go away.
void AttachableClanWarsHistoryView::OnDestroy() {
  if (scroller) scroller->SetDataSource(nullptr);
  AttachableView::OnDestroy();
}

// Touches only the countdown text, leaving the badges, names and rows to Setup. Does nothing until
// Setup has supplied a cache.
void AttachableClanWarsHistoryView::Update() {
  if (!war_) return;
  const ClanWarState& war = war_->War();
  if (war.Status == ClanWarStatus::None || war.Status == ClanWarStatus::Waiting) {
    // Counts to the same date Setup used for these statuses. At most one timer is written: the
    // start timer if visible, otherwise the one in the ineligible area, and neither when the
    // header is hidden.
    const std::string text = CountdownText(ClanWarsTexts::Until(war.NextEventDate));
    if (TabTextShown(eligibleTimerText)) eligibleTimerText->SetText(text);
    else if (TabTextShown(ineligibleTimerText)) ineligibleTimerText->SetText(text);
  } else if (TabTextShown(eligibleTimerText)) {
    // In practice this is the Ongoing countdown: Processing hides the timer, and Victory and
    // Defeat hide the header around it.
    eligibleTimerText->SetText(CountdownText(war_->TimeLeft()));
  }
}

// The factory, badges and config are borrowed and must outlive the controller; the cache
// collection is moved in and kept.
AttachableClanWarsHistoryViewController::AttachableClanWarsHistoryViewController(
    const AttachableClanWarsHistoryView* viewTemplate, ViewControllerFactory& vcFactory,
    const ClanBadgeCollection* badges, MetagameCacheCollection cacheCollection, const ClanWarsData* config)
    : AttachableViewControllerImplementation(viewTemplate),
      vcFactory_(vcFactory),
      badges_(badges),
      cacheCollection_(std::move(cacheCollection)),
      config_(config) {}

// Fills the view once before subscribing, so the tab has content without waiting for a change.
// Dismiss undoes both subscriptions made here.
void AttachableClanWarsHistoryViewController::Present() {
  Layout();
  // The callbacks hold a weak reference, so a subscription does not keep the controller alive, and
  // a call that arrives after its destruction does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The static cast is valid because the weak pointer was taken from this very object; an expired
  // one simply yields null.
  auto lock = [](const std::weak_ptr<ViewController>& w) {
    return std::static_pointer_cast<AttachableClanWarsHistoryViewController>(w.lock());
  };
  if (cacheCollection_.ClanWars)
    warsToken_ = cacheCollection_.ClanWars->AddCacheObserverCallback(
        EventKey{this, "OnClanWarsChanged"},
        [weak, lock](const IMetagameClanWarsCache&) {
          if (auto self = lock(weak)) self->Layout();
        },
        true);
  if (AttachableClanWarsHistoryView* view = TView())
    detailsToken_ = view->OnDetailsClick.Add([weak, lock] {
      if (auto self = lock(weak)) self->OnDetails();
    });
}

// A token of 0 stands for no subscription, so a controller presented without a wars cache has
// nothing to remove from it.
void AttachableClanWarsHistoryViewController::Dismiss() {
  if (cacheCollection_.ClanWars && warsToken_ != 0) cacheCollection_.ClanWars->RemoveObserverCallback(warsToken_);
  warsToken_ = 0;
  if (AttachableClanWarsHistoryView* view = TView()) view->OnDetailsClick.Remove(detailsToken_);
  detailsToken_ = 0;
}

// Needs the view and both caches; if one is missing the tab is left as it is. Called from Present
// and from the cache observer.
void AttachableClanWarsHistoryViewController::Layout() {
  AttachableClanWarsHistoryView* view = TView();
  if (!view || !cacheCollection_.ClanWars || !cacheCollection_.Clan) return;
  view->Setup(cacheCollection_.ClanWars, *cacheCollection_.Clan, config_, badges_);
}

void AttachableClanWarsHistoryViewController::OnDetails() {
  // On top of the clan screen that holds the tab.
  ViewController* host = parentViewController();
  auto screen = vcFactory_.CreateClanWarsViewController();
  // When the factory supplies no screen, the press has no effect.
  if (!screen) return;
  // A tab without a parent presents the screen itself, so the button also works outside a host
  // screen.
  if (host) host->PresentViewController(std::move(screen));
  else PresentViewController(std::move(screen));
}

namespace {

WarHistoryItem* BuildWarHistoryItem(GameObject& root) {
  auto* rect = root.GetComponent<RectTransform>();
  // The root may arrive with a rectangle already, so one is added only when absent.
  if (!rect) rect = root.AddComponent<RectTransform>();
  // The 8 units taken off match the list spacing set below: 102 of row plus 8 of gap gives one row
  // every 110 units.
  rect->SetSizeDelta({1100.0f, WarHistoryItem::RowHeight - 8.0f});
  root.AddComponent<Image>()->SetColor(Color(0.12f, 0.18f, 0.3f, 0.9f));
  auto* row = root.AddComponent<WarHistoryItem>();
  Transform* t = root.transform();
  row->victoryText = ViewTemplate::AddText("VictoryText", t, "", {-440.0f, 18.0f}, {200.0f, 44.0f});
  row->victoryText->SetColor(Color(0.53f, 0.9f, 1.0f, 1.0f));
  // Has the same place and size as the victory text, which works because ShowVictoryText leaves
  // only one of them on.
  row->defeatText = ViewTemplate::AddText("DefeatText", t, "", {-440.0f, 18.0f}, {200.0f, 44.0f});
  row->defeatText->SetColor(Color(1.0f, 0.349f, 0.467f, 1.0f));
  row->intervalDateText = ViewTemplate::AddText("IntervalDate", t, "", {-440.0f, -25.0f}, {220.0f, 40.0f});
  row->playerClanScore = ViewTemplate::AddText("PlayerClanScore", t, "", {-230.0f, 0.0f}, {140.0f, 44.0f});
  row->scoreProgressBar = AddScoreProgressBar("ScoreProgressBar", t, {-40.0f, 0.0f}, {220.0f, 20.0f});
  row->opponentClanScore = ViewTemplate::AddText("OpponentClanScore", t, "", {150.0f, 0.0f}, {140.0f, 44.0f});
  row->opponentClanBadgeView = AddClanBadgeView(ViewTemplate::Node("OpponentBadge", t, {265.0f, 0.0f}, {70.0f, 70.0f}));
  row->opponentClanName = ViewTemplate::AddText("OpponentClanName", t, "", {420.0f, 20.0f}, {230.0f, 40.0f});
  row->opponentClanMembersAndHonor = ViewTemplate::AddText("OpponentMembersAndHonor", t, "", {420.0f, -22.0f}, {230.0f, 40.0f});
  return row;
}

}  // namespace

void RegisterAttachableClanWarsHistoryTemplates() {
  // The row is registered ahead of the view because the view's builder fetches it by name.
  Templates::Register(WarHistoryItem::TemplateName, [](GameObject& root) {
    BuildWarHistoryItem(root);
    // Keeps the template itself out of sight; only the copies filled by SetCellView are switched
    // on.
    root.SetActive(false);
  });
  RegisterViewTemplate<AttachableClanWarsHistoryView>(
      AttachableClanWarsHistoryView::TemplateName, [](GameObject& root, AttachableClanWarsHistoryView& view) {
        RectTransform* base = ViewTemplate::Node("Base", root.transform(), {0.0f, 0.0f}, {1240.0f, 620.0f});
        view.baseObject = base->gameObject();
        Transform* b = base->transform();

        RectTransform* header = ViewTemplate::Node("CurrentEventArea", b, {0.0f, 220.0f}, {1200.0f, 170.0f});
        header->gameObject()->AddComponent<Image>()->SetColor(Color(0.07f, 0.11f, 0.19f, 0.85f));
        // The background takes no pointer hits, so it cannot catch a press meant for something
        // else.
        header->gameObject()->GetComponent<Image>()->raycastTarget = false;
        view.currentEventArea = header->gameObject();
        Transform* h = header->transform();
        view.clanBadge1 = AddClanBadgeView(ViewTemplate::Node("ClanBadge1", h, {-520.0f, 10.0f}, {100.0f, 100.0f}));
        view.clanName1 = ViewTemplate::AddText("ClanName1", h, "", {-330.0f, 10.0f}, {260.0f, 44.0f});
        view.clanBadge2 = AddClanBadgeView(ViewTemplate::Node("ClanBadge2", h, {300.0f, 10.0f}, {100.0f, 100.0f}));
        // Sits exactly where the opponent's badge does; Setup shows one or the other.
        view.clanBadgeUnknown = ViewTemplate::AddText("ClanBadgeUnknown", h, "?", {300.0f, 10.0f}, {100.0f, 100.0f})->gameObject();
        view.clanBadgeUnknown->AddComponent<Image>()->SetColor(Color(1.0f, 1.0f, 1.0f, 0.15f));
        view.clanBadgeUnknown->SetActive(false);
        view.clanName2 = ViewTemplate::AddText("ClanName2", h, "", {130.0f, 10.0f}, {240.0f, 44.0f});
        view.progressActive = AddScoreProgressBar("ProgressActive", h, {-100.0f, -55.0f}, {360.0f, 18.0f});
        // Shares the rectangle of the active bar, so changing status swaps one for the other
        // without moving anything.
        Image* inactive = ViewTemplate::AddImage("ProgressInactive", h, {-100.0f, -55.0f}, {360.0f, 18.0f});
        inactive->SetColor(Color(1.0f, 1.0f, 1.0f, 0.3f));
        inactive->raycastTarget = false;
        view.progressInactive = inactive->gameObject();
        RectTransform* eligible = ViewTemplate::Node("EligibleArea", h, {440.0f, 40.0f}, {260.0f, 90.0f});
        view.eligibleArea = eligible->gameObject();
        view.eligibleTimerLabel = ViewTemplate::AddText("EligibleTimerLabel", eligible->transform(), "", {0.0f, 0.0f}, {260.0f, 36.0f});
        view.eligibleTimerText = ViewTemplate::AddText("EligibleTimerText", eligible->transform(), "", {0.0f, -34.0f}, {260.0f, 36.0f});
        RectTransform* ineligible = ViewTemplate::Node("IneligibleArea", h, {0.0f, 0.0f}, {1200.0f, 170.0f});
        view.ineligibleArea = ineligible->gameObject();
        view.ineligibleTimerText = ViewTemplate::AddText("IneligibleTimerText", ineligible->transform(), "", {0.0f, 50.0f}, {400.0f, 44.0f});
        view.ineligibleText = ViewTemplate::AddText("IneligibleText", ineligible->transform(), "", {0.0f, -25.0f}, {1100.0f, 90.0f});
        // Starts hidden, as it covers the whole header; Setup turns it on only for an ineligible
        // clan.
        view.ineligibleArea->SetActive(false);
        Text* details = nullptr;
        // The button returns its label through a plain pointer, which is then stored in the view's
        // reference so OnEnable can localise it.
        view.detailsButton = ViewTemplate::AddButton("DetailsButton", h, "", {440.0f, -52.0f}, {200.0f, 50.0f}, &details);
        view.detailsLabel = details;

        RectTransform* list = ViewTemplate::Node("History", b, {0.0f, -90.0f}, {1200.0f, 430.0f});
        list->gameObject()->AddComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.2f));
        // Clips rows that scroll beyond the list's 430 units of height.
        list->gameObject()->AddComponent<RectMask2D>();
        auto* scroll = list->gameObject()->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        scroll->vertical = true;
        scroll->content = ViewTemplate::Node("Content", list->transform(), {0.0f, 0.0f}, {1200.0f, 430.0f});
        view.scroller = list->gameObject()->AddComponent<RecyclingList>();
        view.scroller->scrollRect = scroll;
        // Four rows need 4 x 102 + 3 x 8 = 432 units, so the list shows just under four at a time.
        view.scroller->spacing = 8.0f;
        view.warHistoryItemTemplate = Templates::Get<WarHistoryItem>(WarHistoryItem::TemplateName);
      });
}

}  // namespace cv
