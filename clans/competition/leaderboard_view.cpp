/*
 * Draws the leaderboards screen, with its three tabs of rows, pinned own row and league panel, and
 * builds the object trees for them. A board enters through LeaderboardTabView::SetLeaderboard,
 * which wraps it in a data source that the recycling list asks for cell sizes, cells and contents.
 * Clicks travel the other way: a row raises its id, the tab passes it on and the screen's view
 * raises it again for its listeners. Those links are made in OnEnable and undone in OnDisable. The
 * templates must be registered before a view is created.
 */
#include "clans/competition/leaderboard_view.h"

#include <utility>

#include "app/ui/templates/view_template.h"
#include "app/widgets/time_left_section.h"
#include "clans/competition/league_texts.h"
#include "clans/competition/plain_sprite.h"
#include "shell/text/clan_utils.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scroll_rect.h"

namespace cv {

namespace {
// A picture without art is not drawn: a bare image would be a white square.
void ShowLeaderboardArt(Image* image, const SpritePtr& sprite) {
  if (!image) return;
  image->SetSprite(sprite);
  image->gameObject()->SetActive(sprite != nullptr);
}
}  // namespace

// Runs again whenever a row is reused for another entry, so it writes empty values too; otherwise
// a missing rank or flag would leave the previous entry's on show.
void LeaderboardEntryView::Setup(const PlayerEntry& entry, bool isPlayer) {
  if (entryBgImage) entryBgImage->SetSprite(isPlayer ? entryBgPlayerSprite : entryBgSprite);
  rowId = entry.Id;
  if (rowButton) {
    // Without this a reused row would gather one listener per Setup, and one tap would raise
    // OnClick several times. The listener reads rowId when tapped, so it reports the entry shown
    // at that time.
    rowButton->onClick.RemoveAllListeners();
    buttonToken_ = rowButton->onClick.AddListener([this] { OnClick.Raise(rowId); });
  }
  if (positionText)
    positionText->SetText(FormatUtils::GetAbbreviatedOrdinal(static_cast<std::int32_t>(entry.Position)));
  if (rankText)
    rankText->SetText(entry.Rank ? TextUtils::GetIconMesh(entry.Rank->Abbreviation, false) + " " +
                                       entry.Rank->AbbreviationDisplay()
                                 : std::string());
  // Names and tags are the players' own text: the name view shows them as typed.
  if (nameView)
    nameView->Setup(entry.Name, ClanUtils::FormatTag(entry.ClanTag),
                    entry.Flag ? entry.Flag->Sprite() : nullptr, nullptr);
  if (scoreText) scoreText->SetText(FormatUtils::FormatInteger(entry.Score));
}

// The height comes from the row template, so a change of the template carries over to the list.
// RowHeight is used only when there is no template or it has no RectTransform.
float LeaderboardDataSource::GetCellViewSize(int) const {
  auto* rect = rowTemplate_ ? rowTemplate_->GetComponent<RectTransform>() : nullptr;
  return rect ? rect->sizeDelta().y : LeaderboardEntryView::RowHeight;
}

Component* LeaderboardDataSource::CreateCellView(Transform* content) {
  return rowTemplate_ ? Instantiate(rowTemplate_.Get(), content) : nullptr;
}

void LeaderboardDataSource::SetCellView(Component* cell, int dataIndex) {
  auto* row = dynamic_cast<LeaderboardEntryView*>(cell);
  // An index outside the board or a cell of another type leaves the cell untouched.
  if (!row || dataIndex < 0 || dataIndex >= GetNumberOfCells()) return;
  const PlayerEntry& entry = leaderboard_.Leaders[static_cast<std::size_t>(dataIndex)];
  // The own row is found by id, so leaders who share a position with the player are not marked.
  row->Setup(entry, entry.Id == leaderboard_.Player.Id);
  // A reused row keeps no earlier action: one tap, one row click.
  row->OnClick.Clear();
  // The action is copied into the handler. The row therefore does not refer to this data source,
  // which is replaced with the next board.
  row->OnClick.Add([action = onRowClick_](const std::string& id) {
    if (action) action(id);
  });
}

void LeaderboardTabView::SetLeaderboard(const PlayerLeaderboard& leaderboard) {
  auto source = std::make_shared<LeaderboardDataSource>(
      leaderboard, leaderboardEntryTemplate.Get(), [this](const std::string& id) { OnRowClicked.Raise(id); });
  if (scroller) {
    // The list gets a bare pointer, and dataSource_ is what keeps the object alive. The old source
    // is let go only after the list has been switched and reloaded.
    scroller->SetDataSource(source.get());
    scroller->ReloadData();
  }
  // The list reads the new source from now on; the old one may go.
  dataSource_ = std::move(source);
  const PlayerEntry& player = dataSource_->Leaderboard().Player;
  const auto leaders = static_cast<std::int64_t>(dataSource_->Leaderboard().Leaders.size());
  // A negative position is none the list holds: the row stays pinned.
  const bool inList = player.Position >= 0 && player.Position < leaders;
  if (playerEntryView) playerEntryView->gameObject()->SetActive(!inList);
  if (inList) {
    // The row's start, with the gap before it, is brought to the middle of the list, as far as the
    // scroll range allows. When the row is pinned the list is not moved.
    if (scroller) scroller->JumpToDataIndex(static_cast<int>(player.Position), 0.5f, 0.0f, true);
  } else if (playerEntryView) {
    playerEntryView->Setup(player, true);
  }
}

void LeaderboardTabView::OnEnable() {
  if (playerEntryView)
    playerRowToken_ = playerEntryView->OnClick.Add([this](const std::string& id) { OnRowClicked.Raise(id); });
}

void LeaderboardTabView::OnDisable() {
  // The handler is taken off whenever the tab is hidden, so switching tabs back and forth never
  // leaves two on the pinned row.
  if (playerEntryView) playerEntryView->OnClick.Remove(playerRowToken_);
  playerRowToken_ = 0;
}

void LeaderboardTabView::OnDestroy() {
  // The list's pointer is dropped before dataSource_ dies with this tab, so the list cannot read a
  // source that is gone.
  if (scroller) scroller->SetDataSource(nullptr);
}

void LeagueInfoPanel::Setup(const League& currentLeague, const SpritePtr& currentLeagueSprite,
                            const SpritePtr& currentDivisionSprite, const DateTime& leagueEndDate, float matchBonus) {
  ShowLeaderboardArt(leagueIcon.Get(), currentLeagueSprite);
  ShowLeaderboardArt(divisionIcon.Get(), currentDivisionSprite);
  if (rewardsText) rewardsText->SetText(LeagueTexts::RewardBreakdown(matchBonus, currentLeague.SoftCurrencyMatchBonus));
  // Kept because Update redraws the time left from it; the call below shows the first value
  // without waiting for that.
  endDate = leagueEndDate;
  LeagueTexts::ShowTimeLeft(timeLeftSection.Get(), endDate);
}

void LeagueInfoPanel::Update() { LeagueTexts::ShowTimeLeft(timeLeftSection.Get(), endDate); }

LeaderboardTabView* LeaderboardView::TabView(LeaderboardType type) const {
  switch (type) {
    case LeaderboardType::Global: return globalTabView.Get();
    case LeaderboardType::Regional: return regionalTabView.Get();
    case LeaderboardType::League: return leagueTabView.Get();
  }
  // Reached only for a value outside the enumeration. A tab that was not set up also gives null,
  // so callers must check.
  return nullptr;
}

// Sets chosen and unchosen parts in one pass, so that moving from one tab to another needs no
// knowledge of the earlier one. The league panel and the details button go with the League tab
// alone.
void LeaderboardView::SetTabActive(LeaderboardType type) {
  const std::pair<SettingsTab*, LeaderboardType> tabs[] = {{globalTab.Get(), LeaderboardType::Global},
                                                           {regionalTab.Get(), LeaderboardType::Regional},
                                                           {leagueTab.Get(), LeaderboardType::League}};
  for (const auto& [tab, tabType] : tabs) {
    if (tab) tab->SetSelected(tabType == type);
    if (LeaderboardTabView* content = TabView(tabType)) content->gameObject()->SetActive(tabType == type);
  }
  if (leagueDetailsPanel) leagueDetailsPanel->gameObject()->SetActive(type == LeaderboardType::League);
  if (leaguesDetailsButton) leaguesDetailsButton->gameObject()->SetActive(type == LeaderboardType::League);
}

void LeaderboardView::SetGlobalTabActive() { SetTabActive(LeaderboardType::Global); }
void LeaderboardView::SetRegionalTabActive() { SetTabActive(LeaderboardType::Regional); }
void LeaderboardView::SetLeagueTabActive() { SetTabActive(LeaderboardType::League); }

void LeaderboardView::SetLoading(bool visible) {
  if (loadingObject) loadingObject->SetActive(visible);
}

// A null flag hides the picture and empties the country name, so nothing stays from an earlier
// country.
void LeaderboardView::SetRegionalFlag(const FlagData* flag) {
  ShowLeaderboardArt(regionalTabButtonFlag.Get(), flag ? flag->Sprite() : nullptr);
  if (regionalTabButtonText) regionalTabButtonText->SetText(flag ? flag->CountryName() : std::string());
}

void LeaderboardView::SetLeagueImage(const SpritePtr& leagueIcon, const SpritePtr& divisionIcon) {
  ShowLeaderboardArt(leagueTabLeagueImage.Get(), leagueIcon);
  ShowLeaderboardArt(leagueTabDivisionImage.Get(), divisionIcon);
}

void LeaderboardView::OnEnable() {
  TopBarView::OnEnable();
  // The event is captured by reference, which holds because the ones passed below are members of
  // this view. The stored pair of event and token lets OnDisable detach the handler without
  // knowing the widget.
  auto tab = [this](const Ref<SettingsTab>& widget, Event<>& raise) {
    if (widget) tabTokens_.push_back({&widget->OnClick, widget->OnClick.Add([&raise](SettingsTab*) { raise.Raise(); })});
  };
  tab(globalTab, OnGlobalTabButtonClick);
  tab(regionalTab, OnRegionalTabButtonClick);
  tab(leagueTab, OnLeagueTabButtonClick);
  for (const Ref<LeaderboardTabView>& content : {globalTabView, regionalTabView, leagueTabView})
    if (content)
      rowTokens_.push_back({&content->OnRowClicked, content->OnRowClicked.Add([this](const std::string& id) {
                              OnRowClicked.Raise(id);
                            })});
  if (leaguesDetailsButton)
    detailsToken_ = leaguesDetailsButton->onClick.AddListener([this] { OnLeagueInfoButtonClick.Raise(); });
}

void LeaderboardView::OnDisable() {
  for (auto& [event, token] : tabTokens_) event->Remove(token);
  for (auto& [event, token] : rowTokens_) event->Remove(token);
  // The lists must be emptied as well, since OnEnable appends to them and stale tokens would
  // otherwise be removed again next time.
  tabTokens_.clear();
  rowTokens_.clear();
  if (leaguesDetailsButton) leaguesDetailsButton->onClick.RemoveListener(detailsToken_);
  detailsToken_ = 0;
  TopBarView::OnDisable();
}

namespace {

// Builds both the row template and the pinned row, so the two look alike. The pinned row's node
// already has a RectTransform, which is why one is added only when missing.
LeaderboardEntryView* AddEntryView(GameObject& root) {
  auto* rect = root.GetComponent<RectTransform>();
  if (!rect) rect = root.AddComponent<RectTransform>();
  // The 6 units taken off match the spacing set on the list, so row and gap together take up
  // RowHeight.
  rect->SetSizeDelta({1000.0f, LeaderboardEntryView::RowHeight - 6.0f});
  auto* row = root.AddComponent<LeaderboardEntryView>();
  row->entryBgImage = root.AddComponent<Image>();
  row->entryBgSprite = PlainSprite("leaderboard-row", Color(0.12f, 0.18f, 0.3f, 0.95f));
  row->entryBgPlayerSprite = PlainSprite("leaderboard-row-player", Color(0.55f, 0.42f, 0.12f, 0.95f));
  row->entryBgImage->SetSprite(row->entryBgSprite);
  row->rowButton = root.AddComponent<Button>();
  Transform* t = root.transform();
  row->positionText = ViewTemplate::AddText("Position", t, "", {-420.0f, 0.0f}, {130.0f, 60.0f});
  row->rankText = ViewTemplate::AddText("Rank", t, "", {-250.0f, 0.0f}, {190.0f, 60.0f});
  row->nameView = ViewTemplate::AddPlayerNameView("Name", t, {50.0f, 0.0f}, {400.0f, 60.0f});
  row->scoreText = ViewTemplate::AddText("Score", t, "", {390.0f, 0.0f}, {200.0f, 60.0f});
  return row;
}

LeaderboardTabView* AddTabView(const std::string& name, Transform* parent) {
  RectTransform* node = ViewTemplate::Node(name, parent, {0.0f, -80.0f}, {1040.0f, 480.0f});
  auto* tab = node->gameObject()->AddComponent<LeaderboardTabView>();
  RectTransform* list = ViewTemplate::Node("List", node->transform(), {0.0f, 40.0f}, {1040.0f, 400.0f});
  list->gameObject()->AddComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.2f));
  // Rows half out of the list neither show nor take taps there.
  list->gameObject()->AddComponent<RectMask2D>();
  auto* scroll = list->gameObject()->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->vertical = true;
  scroll->content = ViewTemplate::Node("Content", list->transform(), {0.0f, 0.0f}, {1040.0f, 400.0f});
  tab->scroller = list->gameObject()->AddComponent<RecyclingList>();
  tab->scroller->scrollRect = scroll;
  tab->scroller->spacing = 6.0f;
  // Looked up while the screen's own template is being built, so the row template has to be
  // registered by then.
  tab->leaderboardEntryTemplate = Templates::Get<LeaderboardEntryView>(LeaderboardEntryView::TemplateName);
  RectTransform* own = ViewTemplate::Node("PlayerEntry", node->transform(), {0.0f, -200.0f}, {1000.0f, 78.0f});
  tab->playerEntryView = AddEntryView(*own->gameObject());
  // Hidden until SetLeaderboard finds that the player is not in the list.
  own->gameObject()->SetActive(false);
  return tab;
}

}  // namespace

void RegisterLeaderboardTemplates() {
  Templates::Register(LeaderboardEntryView::TemplateName, [](GameObject& root) {
    AddEntryView(root);
    root.SetActive(false);
  });
  RegisterViewTemplate<LeaderboardView>(LeaderboardView::TemplateName, [](GameObject& root, LeaderboardView& view) {
    // The chosen tab bright, the others dim.
    auto shade = [](SettingsTab* tab) {
      if (auto* image = tab->button->GetComponent<Image>()) image->SetColor(Color(0.16f, 0.22f, 0.34f, 1.0f));
      tab->selectedBg->GetComponent<Image>()->SetColor(Color(0.3f, 0.45f, 0.7f, 1.0f));
      tab->unselectedBg->GetComponent<Image>()->SetColor(Color(0.16f, 0.22f, 0.34f, 1.0f));
    };
    Transform* t = root.transform();
    ViewTemplate::AddPageBackdrop(t);
    view.topBar = AddTopBar("TopBar", t);
    view.globalTab = ViewTemplate::AddSettingsTab("GlobalTab", t, "global", "", {-380.0f, 190.0f}, {240.0f, 60.0f});
    view.regionalTab = ViewTemplate::AddSettingsTab("RegionalTab", t, "regional", "", {-130.0f, 190.0f}, {240.0f, 60.0f});
    view.regionalTabButtonFlag = ViewTemplate::AddImage("Flag", view.regionalTab->transform(), {-85.0f, 0.0f}, {50.0f, 34.0f});
    // The flag lies on top of the tab's button and would otherwise catch taps meant for it; the
    // same goes for the two league pictures below.
    view.regionalTabButtonFlag->raycastTarget = false;
    view.regionalTabButtonText = view.regionalTab->title.Get();
    view.leagueTab = ViewTemplate::AddSettingsTab("LeagueTab", t, "league", "", {120.0f, 190.0f}, {240.0f, 60.0f});
    view.leagueTabLeagueImage = ViewTemplate::AddImage("League", view.leagueTab->transform(), {-30.0f, 0.0f}, {56.0f, 56.0f});
    view.leagueTabDivisionImage = ViewTemplate::AddImage("Division", view.leagueTab->transform(), {30.0f, 0.0f}, {40.0f, 40.0f});
    for (SettingsTab* tab : {view.globalTab.Get(), view.regionalTab.Get(), view.leagueTab.Get()}) shade(tab);
    view.leagueTabLeagueImage->raycastTarget = false;
    view.leagueTabDivisionImage->raycastTarget = false;
    // Shown once the player's league and country give them art.
    for (Image* art : {view.regionalTabButtonFlag.Get(), view.leagueTabLeagueImage.Get(), view.leagueTabDivisionImage.Get()})
      art->gameObject()->SetActive(false);
    view.globalTabView = AddTabView("GlobalTabView", t);
    view.regionalTabView = AddTabView("RegionalTabView", t);
    view.leagueTabView = AddTabView("LeagueTabView", t);

    RectTransform* panel = ViewTemplate::Node("LeagueDetailsPanel", t, {490.0f, 185.0f}, {300.0f, 70.0f});
    view.leagueDetailsPanel = panel->gameObject()->AddComponent<LeagueInfoPanel>();
    LeagueInfoPanel& info = *view.leagueDetailsPanel;
    info.leagueIcon = ViewTemplate::AddImage("LeagueIcon", panel->transform(), {-120.0f, 0.0f}, {56.0f, 56.0f});
    info.divisionIcon = ViewTemplate::AddImage("DivisionIcon", panel->transform(), {-70.0f, 0.0f}, {36.0f, 36.0f});
    info.leagueIcon->gameObject()->SetActive(false);
    info.divisionIcon->gameObject()->SetActive(false);
    info.rewardsText = ViewTemplate::AddText("Rewards", panel->transform(), "", {50.0f, 20.0f}, {200.0f, 40.0f});
    info.timeLeftSection =
        ViewTemplate::AddTimeLeftSection("TimeLeft", panel->transform(), {50.0f, -22.0f}, {200.0f, 40.0f});
    view.leaguesDetailsButton = ViewTemplate::AddButton("LeagueInfoButton", t, "i", {295.0f, 190.0f}, {60.0f, 60.0f});
    view.loadingObject = ViewTemplate::AddText("Loading", t, "", {0.0f, 0.0f}, {400.0f, 80.0f})->gameObject();
    // Stays hidden until SetLoading asks for it.
    view.loadingObject->SetActive(false);
  });
}

}  // namespace cv
