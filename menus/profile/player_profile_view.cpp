/*
 * Fills the profile screen from a profile and a set of catalogues, and builds the node trees it
 * runs on. Control starts in SetupLoading, then goes to SetupError or to SetupProfileData, which
 * stores its own copy of the profile and the catalogues before filling both tabs, because row
 * clicks and the clan button read those stored copies later. The aircraft in focus is kept in
 * collectionSelectedAircraft, so it survives a rebuild of the rows. Button and tab listeners live
 * from OnEnable to OnDisable. The templates must be registered before a view or a row can be
 * instantiated.
 */
#include "menus/profile/player_profile_view.h"

#include <array>

#include "shell/config/remote_config.h"
#include "app/model/leagues_data.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/localization_utils.h"
#include "shell/text/text_utils.h"
#include "app/time/app_date_time.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/personal_data_view.h"
#include "combat/data/catalogues.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "menus/aircraft/aircraft_attributes_panel.h"
#include "metagame/data/customisation_collections.h"
#include "platform/scene/templates.h"
#include "platform/text/humanizer.h"

namespace cv {

namespace {

// A null reference is skipped here and in the two helpers below, so a layout that lacks a node can
// still be filled.
void Show(const Ref<GameObject>& node, bool shown) {
  if (node) node->SetActive(shown);
}
// Takes a component and switches its whole game object, so children such as a button's label go
// with it.
template <typename C>
void ShowNode(const Ref<C>& component, bool shown) {
  if (component) component->gameObject()->SetActive(shown);
}
void SetText(const Ref<Text>& text, const std::string& value) {
  if (text) text->SetText(value);
}
// For texts with one number in them. The cast settles the argument as long long, whichever type
// std::int64_t is on the platform.
std::string Localized(const char* key, std::int64_t value) {
  const std::array<FormatArg, 1> args{FormatArg(static_cast<long long>(value))};
  return LocalizationService::Localize(key, LocalizationPreprocess::None, args);
}
// Null both when the config or its aircraft data is absent and when the id is unknown. Callers
// treat these alike and leave the aircraft out.
const Aircraft* CatalogueEntry(const RemoteConfigCollection* config, const std::string& aircraftId) {
  const AircraftData* data = config ? config->Aircrafts() : nullptr;
  return data ? data->GetAircraftById(aircraftId) : nullptr;
}
// The model's picture; none when the model catalogue lacks the aircraft.
SpritePtr ModelPicture(const AircraftPrefabsCollection* models, const Aircraft& entry) {
  if (!models) return nullptr;
  for (const AircraftPrefabData& data : models->aircraftPrefabs)
    if (data.aircraftPrefabDataId == entry.PrefabIdentifier) return data.renderImage ? data.renderImage : nullptr;
  return nullptr;
}
// Kept apart from ModelPicture because a null picture is ambiguous: a model listed without a
// renderImage still counts as present here, while its picture is null.
bool HasModel(const AircraftPrefabsCollection* models, const Aircraft& entry) {
  if (!models) return false;
  for (const AircraftPrefabData& data : models->aircraftPrefabs)
    if (data.aircraftPrefabDataId == entry.PrefabIdentifier) return true;
  return false;
}
// Takes the first paint job that is both selected and for this aircraft. Null when there is no
// such job or no collection; callers read null as "no paint job" and hide the image.
SpritePtr PaintJobPicture(const MetagameProfile& profile, const std::string& aircraftId,
                          const PaintJobCollection* paintJobs) {
  const MetagamePaintJob* job = FindFirst(
      profile.PaintJobs, [&](const MetagamePaintJob& p) { return p.AircraftId == aircraftId && p.Selected; });
  return job && paintJobs ? paintJobs->GetPaintJobSpriteById(job->Id) : nullptr;
}

}  // namespace

// The owned aircraft is copied into the cell, since SetupCollectionTab takes the default selection
// from it and SetupCollectionSelected matches its Id to move the highlight.
void PlayerProfileCollectionCell::Setup(const MetagameAircraft& owned, const Aircraft& aircraftData,
                                        const SpritePtr& aircraftSprite, bool selected, std::function<void()> clicked) {
  aircraft = owned;
  if (aircraftImage) aircraftImage->SetSprite(aircraftSprite);
  SetText(aircraftName, aircraftData.Name);
  SetText(aircraftTier, Localized("tierX", aircraftData.Tier));
  SetText(aircraftPower, Localized("powerX", Aircraft::Power));
  if (cellButton) {
    // Earlier listeners are cleared first, so setting up the same cell twice leaves one click
    // handler and not two.
    cellButton->onClick.RemoveAllListeners();
    cellButton->onClick.AddListener(std::move(clicked));
  }
  SetSelected(selected);
}

void PlayerProfileCollectionCell::SetSelected(bool selected) {
  selected_ = selected;
  if (cellBg) cellBg->SetSprite(selected ? cellSelectedSprite : cellUnselectedSprite);
}

// The result points into the vector passed in, so it is valid only while that vector lives
// unchanged.
const MetagameAircraft* PlayerProfileView::BestAircraft(const std::vector<MetagameAircraft>& aircrafts,
                                                        const RemoteConfigCollection* config) {
  const MetagameAircraft* best = nullptr;
  for (const MetagameAircraft& a : aircrafts) {
    // The walk stops at the first unknown aircraft, and what follows it is not compared. With A at
    // 5-3, B at 9-4, an unknown one, then D at 20-0, the scores seen are 2 and 5 and B is
    // returned. The comparison is strict, so on a tie the earlier aircraft stays.
    if (!CatalogueEntry(config, a.AircraftId)) break;
    if (!best || a.Wins - a.Losses > best->Wins - best->Losses) best = &a;
  }
  if (best) return best;
  // Reached when the very first entry was unknown or the list is empty. Here unknown entries are
  // stepped over and record plays no part.
  for (const MetagameAircraft& a : aircrafts)
    if (CatalogueEntry(config, a.AircraftId)) return &a;
  return nullptr;
}

// Hides the tab bar and both tab bodies as well as the error, so nothing of an earlier profile
// shows while the next one loads.
void PlayerProfileView::SetupLoading() {
  Show(tabsGroup, false);
  Show(mainTabGroup, false);
  Show(collectionTabGroup, false);
  Show(errorScreen, false);
  Show(loadingScreen, true);
}

// Leaves the tabs as they are: it counts on SetupLoading having hidden them, otherwise the error
// would lie over an old profile.
void PlayerProfileView::SetupError() {
  Show(loadingScreen, false);
  Show(errorScreen, true);
}

void PlayerProfileView::SetupProfileData(bool isItMe, const MetagameProfile& profile, const Catalogues& catalogues) {
  // Stored before the tabs are built. The tabs are filled from the stored copy, so the caller's
  // profile need not outlive this call, and the row handlers use catalogues_ when they are
  // clicked.
  currentProfile = profile;
  catalogues_ = catalogues;
  Show(loadingScreen, false);
  Show(errorScreen, false);
  Show(tabsGroup, true);
  // New data puts the view back on the main tab, whichever tab was open before.
  HandleTabSelected(PlayerProfileTab::Main);
  SetupMainTab(isItMe, *currentProfile, catalogues);
  SetupCollectionTab(*currentProfile, catalogues);
}

// One flag drives both bodies and both tab buttons, so exactly one tab is open. It changes
// visibility only; the contents of both tabs were already filled by SetupProfileData.
void PlayerProfileView::HandleTabSelected(PlayerProfileTab tab) {
  const bool main = tab == PlayerProfileTab::Main;
  Show(mainTabGroup, main);
  Show(collectionTabGroup, !main);
  if (mainTab) mainTab->SetSelected(main);
  if (collectionTab) collectionTab->SetSelected(!main);
}

// Fills the main tab from scratch, writing shown and hidden states alike, because the same view
// may have held another player's profile before.
void PlayerProfileView::SetupMainTab(bool isItMe, const MetagameProfile& p, const Catalogues& c) {
  SetText(playerNameText, p.PlayerName);
  if (playerFlagImage && c.flags) {
    const FlagData* flag = c.flags->GetByCountryCode(p.PlayerFlagId);
    // An unknown country code falls back to the default flag; without that one too, the sprite is
    // cleared so that no earlier flag remains.
    if (!flag) flag = c.flags->GetDefaultFlag();
    playerFlagImage->SetSprite(flag ? flag->Sprite() : nullptr);
  }

  const MetagameAircraft* best = BestAircraft(p.Aircrafts, c.config);
  const Aircraft* entry = best ? CatalogueEntry(c.config, best->AircraftId) : nullptr;
  // BestAircraft returns only aircraft the catalogue holds, so the model is what can still be
  // missing. Without it the picture, name and tier are hidden together.
  const bool shown = entry && HasModel(c.models, *entry);
  ShowNode(selectedAircraftImage, shown);
  ShowNode(selectedAircraftName, shown);
  ShowNode(selectedAircraftTier, shown);
  if (shown) {
    selectedAircraftImage->SetSprite(ModelPicture(c.models, *entry));
    SetText(selectedAircraftName, entry->Name);
    SetText(selectedAircraftTier, Localized("tierX", entry->Tier));
  }

  // Each lookup passes null on: no config gives no ranks, no ranks gives no rank, and the icon and
  // text are then emptied. Both ranks and rank are used again below for the clan gate.
  const RankData* ranks = c.config ? c.config->Ranks() : nullptr;
  const Rank* rank = ranks ? ranks->GetByXp(p.PlayerXp) : nullptr;
  if (playerRankImage) playerRankImage->SetSprite(rank ? rank->Sprite() : nullptr);
  SetText(playerRankText, rank ? rank->AbbreviationDisplay() : std::string());

  if (c.config && c.leagues && playerLeagueView) {
    const League league = p.GetLeague(*c.config);
    // The league view is written only when the collection knows the player's tier. A missing
    // league config costs just the end date, which becomes a default DateTime.
    if (const LeagueData* data = c.leagues->GetById(league.TierId)) {
      const LeaguesData* periods = c.config->Leagues();
      playerLeagueView->Setup(data->NameLocalized() + " " + Humanizer::ToRoman(league.Division), data->Sprite(),
                              c.leagues->GetDivisionSprite(league.Division),
                              periods ? periods->GetLeagueEndDateTime() : DateTime());
    }
  }

  SetText(playerWinsText, std::to_string(p.Wins));
  // Battles are not a stored figure but the sum of both results: 7 wins and 5 losses show as 12.
  SetText(playerBattlesText, std::to_string(p.Wins + p.Losses));
  SetText(playerStartedText, Humanizer::Relative(DateTime::FromUnixTimeSeconds(p.CreatedAtUnix), AppDateTime::UtcNow(),
                                                 LocalizationUtils::LanguageSource().SelectedLanguageCode()));
  ShowNode(editNameButton, isItMe);

  const ClanData* clans = c.config ? c.config->Clans() : nullptr;
  // Null when the ranks or the clan config are absent or the index finds no rank. There is then no
  // minimum, and canJoin below is true for everyone.
  const Rank* minRank = ranks && clans ? ranks->GetByIndex(clans->JoinClanConfig().MinRankIndex) : nullptr;
  Show(joinClanGroup, isItMe && !p.HasClan());
  // Ranks are compared by the XP they need. If the minimum rank needs 500, a rank needing 500
  // passes and one needing 300 is locked; a player with no rank is locked whenever a minimum
  // exists.
  const bool canJoin = !minRank || (rank && rank->XpNeeded >= minRank->XpNeeded);
  ShowNode(joinClanButton, canJoin);
  ShowNode(joinClanLockedButton, !canJoin);
  // Written even when joining is open; the text takes the rank's icon first and its name without
  // grade second.
  if (minRank && joinLockedMinRankText) {
    const std::array<FormatArg, 2> args{FormatArg(TextUtils::GetIconMesh(minRank->Abbreviation)),
                                        FormatArg(minRank->AbbreviationDisplayNoGrade())};
    joinLockedMinRankText->SetText(LocalizationService::Localize("unlocksAtRank", LocalizationPreprocess::None, args));
  }
  // Of the three clan groups exactly one shows: clan info for a member, the join group for one's
  // own profile without a clan, and this notice for another player without one. They share the
  // same place on screen, so this must hold.
  Show(notInClanGroup, !isItMe && !p.HasClan());
  Show(clanInfoGroup, p.HasClan());
  if (p.HasClan()) {
    SetText(clanNameText, p.Clan->NameAndTag());
    if (clanBadgeView) clanBadgeView->Setup(p.Clan->Id, p.Clan->Badge, c.badges);
  }

  // Paint job and decals follow the best aircraft even when its model is missing and its picture
  // is hidden. With no best aircraft there is no paint and the decal list stays empty.
  const std::string bestId = best ? best->AircraftId : std::string();
  const SpritePtr paint = best ? PaintJobPicture(p, bestId, c.paintJobs) : nullptr;
  ShowNode(selectedAircraftPaintJobImage, paint != nullptr);
  if (paint) selectedAircraftPaintJobImage->SetSprite(paint);
  // The "+" button lies exactly where the image does, so it shows only when there is no paint, and
  // only on one's own profile.
  ShowNode(selectedAircraftPaintJobButton, isItMe && !paint);

  // Both images are hidden first, as the loop below turns on only the slots it fills; a decal from
  // an earlier profile would otherwise remain.
  ShowNode(selectedAircraftDecal1Image, false);
  ShowNode(selectedAircraftDecal2Image, false);
  std::vector<const MetagameDecal*> decals;
  if (best)
    for (const MetagameDecal& d : p.Decals)
      if (d.IsApplied(bestId) && d.Selected) decals.push_back(&d);
  // Pointers to the members themselves, so that slot i can be reached by index. Decals fill the
  // slots in profile order, and any beyond the second are not drawn.
  const Ref<Image>* images[2] = {&selectedAircraftDecal1Image, &selectedAircraftDecal2Image};
  for (std::size_t i = 0; i < decals.size() && i < 2; ++i) {
    // A decal whose art is not found still takes its slot, with an empty sprite, so the slots stay
    // in step with the button rules below.
    const Decal* art = c.decals ? c.decals->GetById(decals[i]->Id) : nullptr;
    if (!*images[i]) continue;
    ShowNode(*images[i], true);
    (*images[i])->SetSprite(art ? art->icon : nullptr);
  }
  // On one's own profile, no decals give two "+" buttons, one decal gives its image and the second
  // button, and two or more give no buttons. Slot 1 fills first, so its button needs an empty
  // list.
  ShowNode(selectedAircraftDecal1Button, isItMe && decals.empty());
  ShowNode(selectedAircraftDecal2Button, isItMe && decals.size() < 2);
}

void PlayerProfileView::SetupCollectionTab(const MetagameProfile& p, const Catalogues& c) {
  // The rows of an earlier build go: the list holds only this one's.
  for (PlayerProfileCollectionCell* cell : collectionCells) {
    // Switched off as well as destroyed, so the old row is out of sight whenever the destruction
    // itself takes effect.
    cell->gameObject()->SetActive(false);
    cv::Destroy(cell->gameObject());
  }
  // Cleared before the container check, so that even an early return leaves no pointers to
  // destroyed rows behind.
  collectionCells.clear();
  if (!collectionScrollContainer) return;
  for (const MetagameAircraft& a : p.Aircrafts) {
    const Aircraft* entry = CatalogueEntry(c.config, a.AircraftId);
    // The same two conditions that SetupCollectionSelected asks for, so a row that can be clicked
    // has details to show.
    if (!entry || !HasModel(c.models, *entry)) continue;
    auto* cell = Templates::Instantiate<PlayerProfileCollectionCell>(collectionCellTemplate,
                                                                     collectionScrollContainer->transform());
    if (!cell) continue;
    cell->gameObject()->SetName(a.AircraftId);
    // Placed by the number of rows made so far, not by the index in the profile, so skipped
    // aircraft leave no gap: rows sit at 0, -140, -280. The cell must therefore be added to
    // collectionCells after this step.
    if (auto* rect = cell->GetComponent<RectTransform>())
      rect->SetAnchoredPosition({0.0f, -CellHeight * static_cast<float>(collectionCells.size())});
    const bool selected = collectionSelectedAircraft && collectionSelectedAircraft->Id == a.Id;
    const std::string id = a.Id;
    // The handler holds its own copy of the aircraft and reads currentProfile and catalogues_, not
    // p and c: those are references from this call and may be gone by the time of a click.
    cell->Setup(a, *entry, ModelPicture(c.models, *entry), selected, [this, a] {
      collectionSelectedAircraft = a;
      if (currentProfile)
        SetupCollectionSelected(catalogues_, PaintJobPicture(*currentProfile, a.AircraftId, catalogues_.paintJobs));
    });
    collectionCells.push_back(cell);
  }
  // With no earlier choice the first row takes the focus. Its cell was set up as unselected a
  // moment ago; SetupCollectionSelected repaints the highlights below.
  if (!collectionSelectedAircraft && !collectionCells.empty()) collectionSelectedAircraft = collectionCells.front()->aircraft;
  const SpritePtr paint =
      collectionSelectedAircraft ? PaintJobPicture(p, collectionSelectedAircraft->AircraftId, c.paintJobs) : nullptr;
  SetupCollectionSelected(c, paint);
}

// Shows the details of collectionSelectedAircraft, which must be set beforehand. Used both by the
// build of the tab and by row clicks, with the paint job's picture already looked up by the
// caller.
void PlayerProfileView::SetupCollectionSelected(const Catalogues& c, const SpritePtr& paintJobSprite) {
  const Aircraft* entry = collectionSelectedAircraft ? CatalogueEntry(c.config, collectionSelectedAircraft->AircraftId)
                                                     : nullptr;
  // Covers an empty selection as well, since entry is then null. Everything below reads the
  // selection without asking again and depends on this return.
  if (!entry || !HasModel(c.models, *entry)) {
    ShowCollectionSelected(false);
    ShowNode(collectionSelectedPaintJobImage, false);
    return;
  }
  ShowCollectionSelected(true);
  if (collectionSelectedAircraftImage) collectionSelectedAircraftImage->SetSprite(ModelPicture(c.models, *entry));
  if (attributesPanel && c.config && c.config->Aircrafts()) {
    // The levels are copied from the owned aircraft's upgrades, so the panel gets this player's
    // upgraded attributes beside the catalogue entry and the maximum values.
    Aircraft::Levels levels(collectionSelectedAircraft->Upgrades.begin(), collectionSelectedAircraft->Upgrades.end());
    attributesPanel->Setup(*entry, c.config->Aircrafts()->GetAttributesMaxValues(), entry->GetUpgradedAttributes(levels),
                           AircraftAttributes{}, AircraftAttributes{});
  }
  SetText(collectionSelectedAircraftWinsText, std::to_string(collectionSelectedAircraft->Wins));
  SetText(collectionSelectedAircraftTotalBattlesText,
          std::to_string(collectionSelectedAircraft->Wins + collectionSelectedAircraft->Losses));
  // Goes over all rows, so the former one loses its highlight as the new one gains it. The match
  // is on Id, the owned aircraft's own, and not on the catalogue's AircraftId.
  for (PlayerProfileCollectionCell* cell : collectionCells) cell->SetSelected(cell->aircraft.Id == collectionSelectedAircraft->Id);
  ShowNode(collectionSelectedPaintJobImage, paintJobSprite != nullptr);
  if (paintJobSprite) collectionSelectedPaintJobImage->SetSprite(paintJobSprite);
}

// When hiding, the two figures stay on screen as "-". When showing, they are left for
// SetupCollectionSelected to write. The paint job image is not handled here, so the caller sets it
// in both cases.
void PlayerProfileView::ShowCollectionSelected(bool show) {
  ShowNode(collectionSelectedAircraftImage, show);
  if (attributesPanel) attributesPanel->gameObject()->SetActive(show);
  if (!show) {
    SetText(collectionSelectedAircraftWinsText, "-");
    SetText(collectionSelectedAircraftTotalBattlesText, "-");
  }
}

// Not part of SetupProfileData: the holder is built hidden and appears once a rank is given, so
// the profile can be shown without one.
void PlayerProfileView::SetupLeaderboardRank(std::int64_t globalRank) {
  Show(playerGlobalRankHolder, true);
  SetText(playerGlobalRankText, FormatUtils::GetAbbreviatedOrdinal(static_cast<std::int32_t>(globalRank)));
}

void PlayerProfileView::SetClanInfoButtonInteractable(bool interactable) {
  if (clanProfileButton) clanProfileButton->SetInteractable(interactable);
}

// Adds the listener and keeps its token with the button, so OnDisable can remove just this
// listener and leave others on the button alone.
void PlayerProfileView::Route(const Ref<Button>& button, std::function<void()> raise) {
  if (button) buttonTokens_.push_back({button.Get(), button->onClick.AddListener(std::move(raise))});
}

// Pairs with OnDisable: without the removal there, a view enabled twice would raise its events
// twice for one click.
void PlayerProfileView::OnEnable() {
  TopBarView::OnEnable();
  fixedLabels.Localize();
  Route(editNameButton, [this] { EditNameClicked.Raise(); });
  Route(clanProfileButton, [this] {
    // The clan is read at the time of the click, not when the view is enabled, as the profile
    // usually arrives later. Without a profile or clan the event carries an empty id.
    ClanInfoClicked.Raise(currentProfile && currentProfile->Clan ? currentProfile->Clan->Id : std::string());
  });
  Route(joinClanButton, [this] { JoinClanClicked.Raise(); });
  Route(selectedAircraftDecal1Button, [this] { DecalClicked.Raise(); });
  Route(selectedAircraftDecal2Button, [this] { DecalClicked.Raise(); });
  Route(selectedAircraftPaintJobButton, [this] { PaintJobClicked.Raise(); });
  // Tabs have an event of their own type, so their tokens are kept in a separate list. The clicked
  // tab passed in is not needed, as each handler already knows its tab.
  if (mainTab)
    tabTokens_.push_back({&mainTab->OnClick, mainTab->OnClick.Add([this](SettingsTab*) { HandleTabSelected(PlayerProfileTab::Main); })});
  if (collectionTab)
    tabTokens_.push_back({&collectionTab->OnClick, collectionTab->OnClick.Add([this](SettingsTab*) {
                            HandleTabSelected(PlayerProfileTab::Collection);
                          })});
}

void PlayerProfileView::OnDisable() {
  TopBarView::OnDisable();
  // The tokens are used before the lists are cleared. Clearing matters too: the next OnEnable adds
  // new tokens, and old ones would be removed a second time.
  for (auto& [button, token] : buttonTokens_) button->onClick.RemoveListener(token);
  for (auto& [event, token] : tabTokens_) event->Remove(token);
  buttonTokens_.clear();
  tabTokens_.clear();
}

void RegisterPlayerProfileViewTemplate() {
  // The name must match collectionCellTemplate in the view, which is what SetupCollectionTab
  // instantiates rows by.
  Templates::Register("PlayerProfileCollectionCell", [](GameObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    // 130 high against a CellHeight of 140, which leaves 10 units between rows.
    rect->SetSizeDelta({520.0f, 130.0f});
    auto* cell = root.AddComponent<PlayerProfileCollectionCell>();
    cell->cellBg = ViewTemplate::AddImage("Background", root.transform(), {0, 0}, {520, 130});
    cell->cellSelectedSprite = Sprite::Create("CardSelected");
    cell->cellUnselectedSprite = Sprite::Create("CardIdle");
    cell->cellBg->SetSprite(cell->cellUnselectedSprite);
    cell->cellButton = ViewTemplate::AddButton("Button", root.transform(), "", {0, 0}, {520, 130});
    // The dark card shows through the button: light words on a light button could not be read.
    cell->cellButton->GetComponent<Image>()->SetColor(Color(1, 1, 1, 0));
    cell->aircraftImage = ViewTemplate::AddImage("Image", root.transform(), {-180, 0}, {140, 110});
    cell->aircraftName = ViewTemplate::AddText("Name", root.transform(), "", {60, 30}, {300, 50});
    cell->aircraftTier = ViewTemplate::AddText("Tier", root.transform(), "", {60, -20}, {140, 40});
    cell->aircraftPower = ViewTemplate::AddText("Power", root.transform(), "", {180, -20}, {140, 40});
  });
  RegisterViewTemplate<PlayerProfileView>("PlayerProfileView", [](GameObject& root, PlayerProfileView& view) {
    // Another player's name and record: never in a heatmaps screenshot.
    root.AddComponent<PersonalDataView>();
    Transform* t = root.transform();
    ViewTemplate::AddPageBackdrop(t);
    view.topBar = AddTopBar("TopBar", t);
    RectTransform* tabs = ViewTemplate::Node("Tabs", t, {0, 230}, {700, 70});
    view.tabsGroup = tabs->gameObject();
    view.mainTab = ViewTemplate::AddSettingsTab("Main", tabs->transform(), "main", "", {-170, 0}, {320, 70});
    view.collectionTab =
        ViewTemplate::AddSettingsTab("Collection", tabs->transform(), "collection", "", {170, 0}, {320, 70});
    // Labels with fixed wording are created empty and registered here with their key; OnEnable
    // writes them, so a change of language shows the next time the view is enabled.
    view.fixedLabels.Add(view.mainTab->title, "profileTabMain", LocalizationPreprocess::AllUpperCase);
    view.fixedLabels.Add(view.collectionTab->title, "profileTabCollection", LocalizationPreprocess::AllUpperCase);

    RectTransform* main = ViewTemplate::Node("Main", t, {0, -70}, {1240, 500});
    view.mainTabGroup = main->gameObject();
    Transform* m = main->transform();
    view.playerNameText = ViewTemplate::AddText("Name", m, "", {-400, 210}, {360, 60});
    // AddButton hands back its label through this pointer, so that the label can be registered
    // with fixedLabels.
    Text* editLabel = nullptr;
    view.editNameButton = ViewTemplate::AddButton("EditName", m, "", {-180, 210}, {80, 60}, &editLabel);
    view.fixedLabels.Add(editLabel, "profileEditName");
    view.playerFlagImage = ViewTemplate::AddImage("Flag", m, {-560, 210}, {80, 60});
    view.playerRankImage = ViewTemplate::AddImage("RankIcon", m, {-560, 130}, {80, 80});
    view.playerRankText = ViewTemplate::AddText("Rank", m, "", {-400, 130}, {240, 60});
    view.playerLeagueView = ViewTemplate::AddPlayerLeagueView("League", m, {-400, 50}, {360, 80});
    view.playerWinsText = ViewTemplate::AddText("Wins", m, "", {-500, -40}, {160, 60});
    view.playerBattlesText = ViewTemplate::AddText("Battles", m, "", {-330, -40}, {160, 60});
    view.playerStartedText = ViewTemplate::AddText("Started", m, "", {-400, -110}, {360, 60});
    // What the bare numbers and the date are.
    const auto caption = [&view](const char* name, Transform* parent, const char* key, Vector2 at) {
      // The view is captured by reference, which is enough because the helper is only called while
      // this template is being built.
      Text* text = ViewTemplate::AddText(name, parent, "", at, {200, 30});
      text->SetFontSize(16);
      text->SetColor(Color(0.62f, 0.70f, 0.82f, 1.0f));
      view.fixedLabels.Add(text, key);
    };
    // Captions share the x of the figure they name and sit just above it: wins are at -40 and
    // their caption at -12.
    caption("WinsCaption", m, "profileWins", {-500, -12});
    caption("BattlesCaption", m, "profileBattles", {-330, -12});
    caption("StartedCaption", m, "profileStarted", {-400, -84});
    RectTransform* globalRank = ViewTemplate::Node("GlobalRank", m, {-400, -180}, {360, 60});
    view.playerGlobalRankHolder = globalRank->gameObject();
    view.playerGlobalRankText = ViewTemplate::AddText("Text", globalRank->transform(), "", {0, 0}, {360, 60});
    // Hidden until SetupLeaderboardRank is called.
    globalRank->gameObject()->SetActive(false);

    view.selectedAircraftImage = ViewTemplate::AddImage("AircraftImage", m, {60, 80}, {420, 260});
    view.selectedAircraftName = ViewTemplate::AddText("AircraftName", m, "", {60, 230}, {420, 50});
    view.selectedAircraftTier = ViewTemplate::AddText("AircraftTier", m, "", {60, -80}, {200, 50});
    // Each "+" button and its image have the same place and size; SetupMainTab never shows both of
    // a pair, and that keeps them from overlapping.
    view.selectedAircraftPaintJobButton = ViewTemplate::AddButton("PaintJobButton", m, "+", {-60, -170}, {110, 110});
    view.selectedAircraftPaintJobImage = ViewTemplate::AddImage("PaintJobImage", m, {-60, -170}, {110, 110});
    view.selectedAircraftDecal1Button = ViewTemplate::AddButton("Decal1Button", m, "+", {60, -170}, {110, 110});
    view.selectedAircraftDecal1Image = ViewTemplate::AddImage("Decal1Image", m, {60, -170}, {110, 110});
    view.selectedAircraftDecal2Button = ViewTemplate::AddButton("Decal2Button", m, "+", {180, -170}, {110, 110});
    view.selectedAircraftDecal2Image = ViewTemplate::AddImage("Decal2Image", m, {180, -170}, {110, 110});

    RectTransform* join = ViewTemplate::Node("JoinClan", m, {460, 100}, {300, 200});
    view.joinClanGroup = join->gameObject();
    Text* joinLabel = nullptr;
    view.joinClanButton = ViewTemplate::AddButton("JoinButton", join->transform(), "", {0, 40}, {280, 80}, &joinLabel);
    view.fixedLabels.Add(joinLabel, "join");
    Text* lockedLabel = nullptr;
    // Same place and size as the join button; SetupMainTab shows one of the two, depending on the
    // player's rank.
    view.joinClanLockedButton =
        ViewTemplate::AddButton("LockedButton", join->transform(), "", {0, 40}, {280, 80}, &lockedLabel);
    view.fixedLabels.Add(lockedLabel, "profileJoinLocked");
    view.joinLockedMinRankText = ViewTemplate::AddText("MinRank", join->transform(), "", {0, -50}, {280, 60});
    view.notInClanGroup = ViewTemplate::Node("NotInClan", m, {460, 100}, {300, 100})->gameObject();
    view.fixedLabels.Add(ViewTemplate::AddText("Text", view.notInClanGroup->transform(), "", {0, 0}, {300, 60}), "profileNoClan");
    RectTransform* clan = ViewTemplate::Node("Clan", m, {460, 100}, {300, 200});
    view.clanInfoGroup = clan->gameObject();
    // The screen's small buttons on the dark panels the other screens use.
    for (Button* button : {view.editNameButton.Get(), view.selectedAircraftPaintJobButton.Get(),
                           view.selectedAircraftDecal1Button.Get(), view.selectedAircraftDecal2Button.Get(),
                           view.joinClanButton.Get(), view.joinClanLockedButton.Get()})
      DarkButtons::Dress(*button);
    view.clanProfileButton = ViewTemplate::AddButton("ClanButton", clan->transform(), "", {0, 0}, {300, 200});
    view.clanNameText = ViewTemplate::AddText("ClanName", clan->transform(), "", {0, -60}, {280, 60});
    view.clanBadgeView = AddClanBadge("Badge", clan->transform(), {0, 40}, {100, 100});

    RectTransform* collection = ViewTemplate::Node("Collection", t, {0, -70}, {1240, 500});
    view.collectionTabGroup = collection->gameObject();
    Transform* col = collection->transform();
    view.collectionScrollContainer = ViewTemplate::Node("List", col, {-330, 170}, {520, 140});
    view.collectionSelectedAircraftImage = ViewTemplate::AddImage("Image", col, {300, 120}, {420, 240});
    view.collectionSelectedPaintJobImage = ViewTemplate::AddImage("PaintJob", col, {540, 200}, {80, 80});
    view.collectionSelectedAircraftWinsText = ViewTemplate::AddText("Wins", col, "", {200, -40}, {160, 50});
    view.collectionSelectedAircraftTotalBattlesText = ViewTemplate::AddText("Battles", col, "", {400, -40}, {160, 50});
    // Under the collection list, clear of the picture's wins and battles and on the screen.
    view.attributesPanel = AircraftAttributesPanel::AddPanel("Attributes", col, {-330, -80});
    caption("WinsCaption", col, "profileWins", {200, -12});
    caption("BattlesCaption", col, "profileBattles", {400, -12});
    // The main tab is the one open at the start, as in SetupProfileData; HandleTabSelected turns
    // this one on.
    collection->gameObject()->SetActive(false);

    Text* loading = ViewTemplate::AddText("Loading", t, "", {0, 0}, {400, 80});
    view.loadingScreen = loading->gameObject();
    view.fixedLabels.Add(loading, "loading");
    Text* error = ViewTemplate::AddText("Error", t, "", {0, 0}, {400, 80});
    view.errorScreen = error->gameObject();
    view.fixedLabels.Add(error, "profileLoadError");
    // Both messages share the centre of the screen and start hidden, until SetupLoading or
    // SetupError asks for one.
    view.loadingScreen->SetActive(false);
    view.errorScreen->SetActive(false);
  });
}

}  // namespace cv
