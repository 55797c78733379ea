/*
 * Builds the views of the clan screens and passes their button clicks on as events. The
 * registration function supplies a builder for each view, which creates the nodes and stores
 * references to them in the view's fields; the view's own methods then work on those fields. The
 * player's clan view gathers its tab buttons at set-up and highlights the chosen one, while the
 * join view shows an open or a locked button for each action. Listeners are paired with tokens and
 * taken off on disable, so tab listening needs a new set-up afterwards, whereas the join view
 * hooks its buttons at each enable.
 */
#include "clans/screens/clan_views.h"

#include "app/model/game_data.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"

namespace cv {

namespace {

// Below the top bar: the area the hosts place their tab in.
constexpr Vector2 kContentCentre{0.0f, -50.0f};
// Around the centre above this spans y -360 to 260, so on the 720-high background (-360 to 360)
// the top 100 units stay free.
constexpr Vector2 kContentSize{1280.0f, 620.0f};

RectTransform* AddContent(Transform* parent, Vector2 centre, Vector2 size) {
  return ViewTemplate::Node("Content", parent, centre, size);
}

// A null rank gives two empty arguments, so the label still gets the localized phrase, only
// without icon and abbreviation.
std::string RankLockText(const Rank* rank) {
  const FormatArg args[] = {rank ? TextUtils::GetIconMesh(rank->Abbreviation, false) : std::string(),
                            rank ? rank->AbbreviationDisplayNoGrade() : std::string()};
  return LocalizationService::Localize("unlocksAtRank", LocalizationPreprocess::None, args);
}

void ShowJoinButton(const Ref<Button>& button, bool shown) {
  if (button) button->gameObject()->SetActive(shown);
}

}  // namespace

// Old listeners go first, so a repeated set-up leaves one listener per tab instead of raising the
// selection twice for a click.
void PlayerClanView::SubscribeToTabsSelection() {
  UnsubscribeTabsSelection();
  tabs.clear();
  if (tabsRegion)
    for (SettingsTab* tab : tabsRegion->gameObject()->GetComponentsInChildren<SettingsTab>(false)) tabs.push_back(tab);
  // Each token is stored with its own tab because it has to be removed from that tab's event. The
  // listener holds a plain `this`, so it must be gone before the view is.
  for (const auto& tab : tabs)
    tabTokens_.push_back({tab, tab->OnClick.Add([this](SettingsTab* clicked) { SelectTab(clicked); })});
  // This already raises OnTabSelected, so a host must be listening before set-up to hear the first
  // selection. With no tabs nothing is raised.
  if (!tabs.empty()) SelectTab(tabs.front().Get());
}

void PlayerClanView::SelectTab(SettingsTab* clicked) {
  if (!clicked) return;
  // The id is copied: a handler may rebuild what holds the tab.
  const std::string tabId = clicked->TabId();
  for (const auto& tab : tabs) {
    if (!tab) continue;
    // Comparing pointers leaves only the clicked tab highlighted; a tab from outside the strip
    // would clear every highlight.
    tab->SetSelected(tab.Get() == clicked);
    OnTabSelected.Raise(tabId);
  }
}

// Can be called with nothing subscribed. Clearing the list afterwards keeps a token from being
// removed twice.
void PlayerClanView::UnsubscribeTabsSelection() {
  for (auto& [tab, token] : tabTokens_)
    if (tab) tab->OnClick.Remove(token);
  tabTokens_.clear();
}

void PlayerClanView::OnDisable() {
  UnsubscribeTabsSelection();
  TopBarView::OnDisable();
}

void JoinClanView::Setup(bool canJoin, bool canCreate, const Rank* joinMinRank, const Rank* createMinRank) {
  for (const auto& [label, key] : fixedLabels)
    if (label) label->SetText(LocalizationService::Localize(key, LocalizationPreprocess::AllUpperCase));
  // The template puts each open button and its locked twin on the same spot, so the opposite flags
  // keep just one visible. With canJoin true and canCreate false, the open join button and the
  // locked create button show.
  ShowJoinButton(joinButton, canJoin);
  ShowJoinButton(joinLockedButton, !canJoin);
  ShowJoinButton(createButton, canCreate);
  ShowJoinButton(createLockedButton, !canCreate);
  if (joinLockedMinRankText) joinLockedMinRankText->SetText(RankLockText(joinMinRank));
  if (createLockedMinRankText) createLockedMinRankText->SetText(RankLockText(createMinRank));
  if (clanBenefitsText) clanBenefitsText->SetText(LocalizationService::Localize("clanBenefitsList"));
}

// Only the open buttons get listeners; a press on a locked one raises nothing from here.
void JoinClanView::OnEnable() {
  TopBarView::OnEnable();
  if (joinButton) joinToken_ = joinButton->onClick.AddListener([this] { OnJoinButtonClicked.Raise(); });
  if (createButton) createToken_ = createButton->onClick.AddListener([this] { OnCreateButtonClicked.Raise(); });
}

// Removing both listeners here keeps a disable and enable cycle from stacking a second one on each
// button.
void JoinClanView::OnDisable() {
  if (joinButton) joinButton->onClick.RemoveListener(joinToken_);
  if (createButton) createButton->onClick.RemoveListener(createToken_);
  joinToken_ = createToken_ = 0;
  TopBarView::OnDisable();
}

void RegisterClanScreenViewTemplates() {
  RegisterViewTemplate<PlayerClanView>(PlayerClanView::TemplateName, [](GameObject& root, PlayerClanView& view) {
    Transform* t = root.transform();
    ViewTemplate::AddImage("Background", t, {0.0f, 0.0f}, {1280.0f, 720.0f})->SetColor(Color(0.05f, 0.08f, 0.13f, 1.0f));
    view.topBar = AddTopBar("TopBar", t);
    // The strip sits in the top bar's lower band, between its buttons; the
    // tabs keep their full height below it.
    view.tabsRegion = ViewTemplate::Node("Tabs", t, {0.0f, 240.0f}, {1280.0f, 40.0f});
    Transform* tabs = view.tabsRegion->transform();
    view.infoTab = ViewTemplate::AddSettingsTab("InfoTab", tabs, "InfoTab", "", {-425.0f, 0.0f}, {170.0f, 40.0f});
    view.searchTab = ViewTemplate::AddSettingsTab("SearchTab", tabs, "SearchTab", "", {-225.0f, 0.0f}, {170.0f, 40.0f});
    view.warsTab = ViewTemplate::AddSettingsTab("WarsTab", tabs, "WarsTab", "", {15.0f, 0.0f}, {170.0f, 40.0f});
    for (SettingsTab* tab : {view.infoTab.Get(), view.searchTab.Get(), view.warsTab.Get()}) {
      // The button's own image turns fully transparent, which leaves the two backgrounds below,
      // gold for selected and grey-blue for unselected, to give the tab its look.
      tab->button->gameObject()->GetComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
      tab->selectedBg->GetComponent<Image>()->SetColor(Color(0.95f, 0.75f, 0.2f, 1.0f));
      tab->unselectedBg->GetComponent<Image>()->SetColor(Color(0.55f, 0.6f, 0.68f, 1.0f));
    }
    // The strip covers y 220 to 260. A centre of -90 puts the top of this area at -90 + 310 = 220,
    // right under the strip; kContentCentre would put it at 260, over the tabs.
    view.viewTransform = AddContent(t, {0.0f, -90.0f}, kContentSize);
  });
  RegisterViewTemplate<ClanView>(ClanView::TemplateName, [](GameObject& root, ClanView& view) {
    Transform* t = root.transform();
    ViewTemplate::AddImage("Background", t, {0.0f, 0.0f}, {1280.0f, 720.0f})->SetColor(Color(0.05f, 0.08f, 0.13f, 1.0f));
    view.topBar = AddTopBar("TopBar", t);
    view.viewTransform = AddContent(t, kContentCentre, kContentSize);
  });
  RegisterViewTemplate<SearchClanView>(SearchClanView::TemplateName, [](GameObject& root, SearchClanView& view) {
    Transform* t = root.transform();
    ViewTemplate::AddImage("Background", t, {0.0f, 0.0f}, {1280.0f, 720.0f})->SetColor(Color(0.05f, 0.08f, 0.13f, 1.0f));
    view.topBar = AddTopBar("TopBar", t);
    view.viewTransform = AddContent(t, kContentCentre, kContentSize);
  });
  RegisterViewTemplate<JoinClanView>(JoinClanView::TemplateName, [](GameObject& root, JoinClanView& view) {
    Transform* t = root.transform();
    ViewTemplate::AddImage("Background", t, {0.0f, 0.0f}, {1280.0f, 720.0f})->SetColor(Color(0.05f, 0.08f, 0.13f, 1.0f));
    view.topBar = AddTopBar("TopBar", t);
    view.clanBenefitsText = ViewTemplate::AddText("Benefits", t, "", {-300.0f, 20.0f}, {520.0f, 360.0f});
    // Creates one action's open and locked buttons at the same position and writes them straight
    // into the view fields passed by reference. Setup later decides which of the two shows.
    auto pair = [&](const char* name, const char* key, float y, Ref<Button>& open, Ref<Button>& locked,
                    Ref<Text>& lockText) {
      Text* label = nullptr;
      open = ViewTemplate::AddButton(std::string(name) + "Button", t, "", {330.0f, y}, {420.0f, 100.0f}, &label);
      open->gameObject()->GetComponent<Image>()->SetColor(Color(0.95f, 0.75f, 0.2f, 1.0f));
      view.fixedLabels.push_back({label, key});
      Text* lockedLabel = nullptr;
      locked = ViewTemplate::AddButton(std::string(name) + "LockedButton", t, "", {330.0f, y}, {420.0f, 100.0f},
                                       &lockedLabel);
      locked->gameObject()->GetComponent<Image>()->SetColor(Color(0.3f, 0.32f, 0.36f, 1.0f));
      if (lockedLabel) {
        // Moves the caption up from the middle to make room for the rank line, which is centred at
        // -22 in the same 100-high button.
        lockedLabel->GetComponent<RectTransform>()->SetAnchoredPosition({0.0f, 18.0f});
        // Uses the same key as the open button, so both variants carry the same caption.
        view.fixedLabels.push_back({lockedLabel, key});
      }
      // As a child of the locked button, the rank line appears and disappears with it.
      lockText = ViewTemplate::AddText("MinRank", locked->transform(), "", {0.0f, -22.0f}, {400.0f, 40.0f});
    };
    // At 100 high, the join pair covers y 40 to 140 and the create pair -110 to -10, leaving 50
    // between them.
    pair("Join", "join", 90.0f, view.joinButton, view.joinLockedButton, view.joinLockedMinRankText);
    pair("Create", "create", -60.0f, view.createButton, view.createLockedButton, view.createLockedMinRankText);
  });
}

}  // namespace cv
