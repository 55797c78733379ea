/*
 * Builds the main menu's widget tree in code and drives which parts of it are shown. The
 * registered template creates each widget, places it by hand and stores it in the view's fields.
 * Once enabled, the view turns clicks on five of its buttons into its own events, and it drops
 * those listeners when disabled. The onboarding methods hide or show groups of entries so that a
 * step leaves few choices. Positions are offsets from the parent's centre, so moving or resizing
 * one widget means checking its neighbours.
 */
#include "hangar/menu/hangar_view.h"

#include <algorithm>

#include "app/ui/templates/fixed_labels.h"
#include "app/ui/templates/view_template.h"
#include "app/widgets/score_progress_bar.h"
#include "app/widgets/player_name_view.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"

namespace cv {
namespace {

// Parts that were never assigned are skipped, so a view with fewer widgets can run the same steps.
void SetShown(Component* component, bool visible) {
  if (component) component->gameObject()->SetActive(visible);
}
void SetShown(const Ref<GameObject>& object, bool visible) {
  if (object) object->SetActive(visible);
}

}  // namespace

std::vector<std::string> HangarView::OnboardingSteps() const {
  return {"IntroductionStep",   "ChangeNameStep",     "HighlightLootboxStep",      "HighlightBattleStep",
          "HighlightUpgradeStep", "HighlightStoreStep", "HighlightSecondBattleStep", "HighlightQuestsStep"};
}

// The chests button is the one left out. The left bar is not touched either, because hiding it
// would hide the chests inside it.
void HangarView::SetViewsForOpenChestMenuStep(bool visible) {
  for (Component* c : std::initializer_list<Component*>{upgradeButton.Get(), questsWidgetView.Get(), decalsButton.Get(),
                                                         battleButton.Get(), clanButton.Get(), storeButton.Get(),
                                                         aircraftButton.Get(), leaderboardPodium.Get()})
    SetShown(c, visible);
}

// Leaves the battle button. Hiding the left bar takes chests, quests and clan with it, yet the
// clan button's own flag is switched too, so showing the bar alone would not bring it back.
void HangarView::SetViewsForOnboardingHighlightBattleStep(bool visible) {
  SetShown(upgradeButton.Get(), visible);
  SetShown(leftBarPanel, visible);
  for (Component* c : std::initializer_list<Component*>{decalsButton.Get(), clanButton.Get(), storeButton.Get(),
                                                         aircraftButton.Get(), leaderboardPodium.Get()})
    SetShown(c, visible);
}

// Battle, store, upgrade and aircraft are not touched here and keep the state an earlier step gave
// them.
void HangarView::SetViewsForOnboardingHighlightSecondBattleStep(bool visible) {
  SetShown(leftBarPanel, visible);
  for (Component* c : std::initializer_list<Component*>{decalsButton.Get(), clanButton.Get(), leaderboardPodium.Get()})
    SetShown(c, visible);
}

// Hiding the battle button also hides its highlight, which is its child.
void HangarView::SetViewsForOnboardingHighlightStoreStep(bool visible) {
  SetShown(battleButton.Get(), visible);
  SetShown(leftBarPanel, visible);
  for (Component* c : std::initializer_list<Component*>{clanButton.Get(), decalsButton.Get(), leaderboardPodium.Get()})
    SetShown(c, visible);
}

// Unlike the store step, this one hides the store button as well.
void HangarView::SetViewsForOnboardingHighlightUpgradeStep(bool visible) {
  SetShown(battleButton.Get(), visible);
  SetShown(leftBarPanel, visible);
  for (Component* c : std::initializer_list<Component*>{decalsButton.Get(), clanButton.Get(), storeButton.Get(),
                                                         leaderboardPodium.Get()})
    SetShown(c, visible);
}

void HangarView::OnEnable() {
  TopBarView::OnEnable();
  auto on = [this](const Ref<Button>& button, Event<>& event) {
    // The listener refers to an event owned by this view, so it must not outlive it. The token is
    // kept with its button for the removal in OnDisable.
    if (button) tokens_.emplace_back(button.Get(), button->onClick.AddListener([&event] { event.Raise(); }));
  };
  on(battleButton, OnBattleButtonClicked);
  on(storeButton, OnStoreButtonClicked);
  on(aircraftButton, OnAircraftButtonClicked);
  on(upgradeButton, OnUpgradeButtonClicked);
  on(decalsButton, OnDecalsButtonClicked);
}

void HangarView::OnDisable() {
  TopBarView::OnDisable();
  // Without this, each disable and enable would add another listener, and one click would raise
  // the event twice.
  for (auto& [button, token] : tokens_) button->onClick.RemoveListener(token);
  tokens_.clear();
}

namespace {

ButtonHighlight* AddHighlight(const std::string& name, Transform* parent, Vector2 position) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, {220, 60});
  auto* highlight = node->gameObject()->AddComponent<ButtonHighlight>();
  highlight->text = ViewTemplate::AddText("Text", node->transform(), "", {0, 0}, {220, 40});
  highlight->arrow = ViewTemplate::AddImage("Arrow", node->transform(), {0, 30}, {30, 30})->gameObject();
  // The arrow is left out of raycasts, so it does not catch taps meant for what lies under it.
  highlight->arrow->GetComponent<Image>()->raycastTarget = false;
  // Starts hidden; showing it is up to whoever runs the step.
  node->gameObject()->SetActive(false);
  return highlight;
}

LeaderboardPodiumPanel* AddPodiumPanel(const std::string& name, Transform* parent) {
  // The three panels are stretched over the same podium area, so their alpha, zero at first,
  // decides which one is seen.
  RectTransform* node = ViewTemplate::Stretch(name, parent);
  auto* panel = node->gameObject()->AddComponent<LeaderboardPodiumPanel>();
  panel->canvasGroup = node->gameObject()->AddComponent<CanvasGroup>();
  panel->canvasGroup->SetAlpha(0.0f);
  // Pointers to the three fields let one loop fill them in order of place.
  Ref<LeaderboardPodiumItem>* places[] = {&panel->firstPlayer, &panel->secondPlayer, &panel->thirdPlayer};
  for (int i = 0; i < 3; ++i) {
    // Rows sit at y 50, 0 and -50. At 44 high they leave gaps of 6 and reach from 72 to -72,
    // inside the podium's height of 150.
    RectTransform* row = ViewTemplate::Node("Place" + std::to_string(i + 1), node->transform(),
                                            {0.0f, 50.0f - 50.0f * static_cast<float>(i)}, {340, 44});
    auto* item = row->gameObject()->AddComponent<LeaderboardPodiumItem>();
    // The place spans x -165 to -85 and the name -80 to 170, so the two do not touch.
    item->positionText = ViewTemplate::AddText("Position", row->transform(), "", {-125, 0}, {80, 44});
    item->playerNameView = ViewTemplate::AddPlayerNameView("PlayerName", row->transform(), {45, 0}, {250, 44});
    row->gameObject()->SetActive(false);
    *places[i] = item;
  }
  return panel;
}

ClanBadgeDisplay* AddBadge(const std::string& name, Transform* parent, Vector2 position) {
  return AddClanBadge(name, parent, position, {60, 60});
}

// An entry of the hub: its panel, its icon on the left and a light label
// in the rest of the panel.
struct HubEntryLook {
  // Callers use designated initializers, which must follow the order of these fields.
  const char* panel = "hub_panel";
  const char* icon = "";
  float iconSize = 60.0f;
  int fontSize = 14;
  FontStyle style = FontStyle::Normal;
};

// The button needs its final size before this runs, as the icon and label are placed from it once
// and do not follow later changes.
void DressHubEntry(Button* button, Text* label, const HubEntryLook& look) {
  if (auto* background = button->GetComponent<Image>()) background->SetSprite(ViewTemplate::SlicedArt(look.panel));
  const Vector2 size = button->GetComponent<RectTransform>()->sizeDelta();
  // The margin grows with the space above the icon but stops at 24. The store button, 80 high with
  // an icon of 56, gets 12 + 8 = 20; the battle button would get 31 and is held to 24.
  const float margin = std::min(24.0f, (size.y - look.iconSize) / 2.0f + 8.0f);
  const float iconX = -size.x / 2 + margin + look.iconSize / 2;
  Image* picture = ViewTemplate::AddImage("Icon", button->transform(), {iconX, 0}, {look.iconSize, look.iconSize});
  picture->SetSprite(Sprite::Create(look.icon));
  // A tap on the icon falls through to the button's panel.
  picture->raycastTarget = false;
  label->SetColor(Color(0.93f, 0.95f, 0.98f, 1.0f));
  label->SetFontSize(look.fontSize);
  label->fontStyle = look.style;
  // The label takes the panel right of the icon, centred in it.
  const float left = iconX + look.iconSize / 2 + 4.0f, right = size.x / 2 - 8.0f;
  if (auto* rect = label->GetComponent<RectTransform>()) {
    // For a side button of 200 by 120 the icon is centred at -46, so the label runs from -12 to
    // 92: centre 40, width 104.
    rect->SetAnchoredPosition({(left + right) / 2, 0});
    rect->SetSizeDelta({right - left, size.y});
  }
}

// A side entry of the hub (chests, quests, clan).
void DressHubSideButton(Button* button, Text* label, const char* icon) {
  // The panel and the icon size of 60 come from the defaults.
  DressHubEntry(button, label, {.icon = icon, .fontSize = 20, .style = FontStyle::Bold});
}

Button* AddHubEntry(const std::string& name, Transform* parent, const std::string& text, Vector2 position, Vector2 size,
                    const HubEntryLook& look) {
  Text* label = nullptr;
  Button* button = ViewTemplate::AddButton(name, parent, text, position, size, &label);
  DressHubEntry(button, label, look);
  return button;
}

}  // namespace

void RegisterHangarViewTemplate() {
  RegisterViewTemplate<HangarView>("HangarView", [](GameObject& root, HangarView& view) {
    Transform* t = root.transform();
    view.topBar = AddTopBar("TopBar", t);
    // The main menu is where back leads: it has nothing to go back to.
    if (view.topBar->backButton) view.topBar->backButton->gameObject()->SetActive(false);

    // Spans x -630 to -410, 10 inside the left edge of a 1280 wide screen. Its three buttons, 120
    // high and 140 apart, leave gaps of 20.
    RectTransform* left = ViewTemplate::Node("LeftBar", t, {-520, -20}, {220, 460});
    view.leftBarPanel = left->gameObject();
    Transform* l = left->transform();
    // The entries whose words the strings hold.
    FixedLabels& labels = root.AddComponent<FixedLabelsOnEnable>()->labels;
    // Finds the label by its child name, for buttons made by AddHubEntry, which does not hand the
    // label back.
    const auto label = [](Button* button) {
      Transform* text = button->transform()->Find("Text");
      return text ? text->GetComponent<Text>() : nullptr;
    };
    Text* lootboxLabel = nullptr;
    // The button starts blank because its word comes from the localized string added below.
    Button* lootbox = ViewTemplate::AddButton("LootboxButton", l, "", {0, 150}, {200, 120}, &lootboxLabel);
    labels.Add(lootboxLabel, "chests", LocalizationPreprocess::AllUpperCase);
    DressHubSideButton(lootbox, lootboxLabel, "Lootboxes/Gold");
    auto* lootboxButton = lootbox->gameObject()->AddComponent<LootboxInventoryButton>();
    lootboxButton->button = lootbox;
    // The button must be dressed before this point: the normal sprite is read from this image, and
    // earlier it would still be the plain button's.
    lootboxButton->background = lootbox->gameObject()->GetComponent<Image>();
    // Idle it keeps the hub panel; a box to open lights it up.
    lootboxButton->backgroundNormal = lootboxButton->background->sprite();
    // Made once and shared by every menu built afterwards.
    static const SpritePtr lit = ViewTemplate::SlicedArt("hub_panel_lit");
    lootboxButton->backgroundHighlighted = lit;
    // Begins at x 100, the button's right edge, and opens to the right.
    RectTransform* tray = ViewTemplate::Node("Tray", lootbox->transform(), {200, 0}, {200, 60});
    lootboxButton->rightTrayPanel = tray->gameObject();
    lootboxButton->rightTrayText = ViewTemplate::AddText("Text", tray->transform(), "", {0, 0}, {200, 60});
    tray->gameObject()->SetActive(false);
    view.lootboxButton = lootboxButton;

    // The maker is read while the template is built, so it has to be set by then. Otherwise a
    // plain button takes the same place in the bar.
    if (const QuestsWidgetMaker& maker = GetQuestsWidgetMaker()) {
      view.questsWidgetView = maker(l, {0, 10});
    } else {
      Text* questsLabel = nullptr;
      Button* quests = ViewTemplate::AddButton("QuestsWidget", l, "", {0, 10}, {200, 120}, &questsLabel);
      labels.Add(questsLabel, "quests", LocalizationPreprocess::AllUpperCase);
      DressHubSideButton(quests, questsLabel, "icon_quests");
      auto* questsWidget = quests->gameObject()->AddComponent<QuestsWidgetStandIn>();
      questsWidget->button = quests;
      view.questsWidgetView = questsWidget;
    }

    Text* clanLabel = nullptr;
    Button* clan = ViewTemplate::AddButton("ClanButton", l, "CLAN", {0, -130}, {200, 120}, &clanLabel);
    DressHubSideButton(clan, clanLabel, "icon-members");
    auto* clanButton = clan->gameObject()->AddComponent<ClanWidgetView>();
    clanButton->button = clan;
    view.clanButton = clanButton;

    // Under the aircraft, between the left bar and the bottom row; dark, so
    // its light texts read.
    Button* wars = ViewTemplate::AddButton("ClanWarsWidget", t, "", {-255, -175}, {300, 150});
    // The widget spans x -405 to -105 and y -250 to -100. That leaves 5 to the left bar and 7 to
    // the bottom row, so there is little room to grow.
    if (auto* background = wars->gameObject()->GetComponent<Image>()) background->SetColor(Color(0.1f, 0.12f, 0.16f, 0.85f));
    auto* widget = wars->gameObject()->AddComponent<ClanWarsWidget>();
    widget->button = wars;
    Transform* w = wars->transform();
    // Active and Inactive cover the same area and nothing here hides either, so the widget is
    // given both containers.
    RectTransform* active = ViewTemplate::Stretch("Active", w);
    widget->activeContainer = active->gameObject();
    widget->clanBadgeActive1 = AddBadge("Badge1", active->transform(), {-110, 20});
    widget->clanBadgeActive2 = AddBadge("Badge2", active->transform(), {110, 20});
    widget->clanTag1 = ViewTemplate::AddText("Tag1", active->transform(), "", {-110, -30}, {100, 30});
    widget->clanTag2 = ViewTemplate::AddText("Tag2", active->transform(), "", {110, -30}, {100, 30});
    widget->scoreProgressBar = AddScoreProgressBar("ScoreBar", active->transform(), {0, 20}, {140, 20});
    widget->bottomText = ViewTemplate::AddText("Bottom", active->transform(), "", {0, -60}, {280, 30});
    RectTransform* inactive = ViewTemplate::Stretch("Inactive", w);
    widget->inactiveContainer = inactive->gameObject();
    widget->clanBadgeInactive1 = AddBadge("Badge1", inactive->transform(), {-110, 20});
    widget->clanBadgeInactive2 = AddBadge("Badge2", inactive->transform(), {110, 20});
    // Shares the spot of the second badge, for an opponent that has none to show.
    widget->clanBadgeUnknown = ViewTemplate::AddImage("Unknown", inactive->transform(), {110, 20}, {60, 60})->gameObject();
    widget->timerText = ViewTemplate::AddText("Timer", inactive->transform(), "", {0, -50}, {280, 30});
    wars->gameObject()->SetActive(false);
    view.clanWarsWidget = widget;

    // The right column, inside the screen's edge: store, battle, then the podium above the bottom row.
    RectTransform* podiumNode = ViewTemplate::Node("LeaderboardPodium", t, {450, -165}, {340, 150});
    auto* podium = podiumNode->gameObject()->AddComponent<LeaderboardPodium>();
    // A canvas group's alpha multiplies into its children, so a panel is seen only once both this
    // group and its own are raised.
    podium->canvasGroup = podiumNode->gameObject()->AddComponent<CanvasGroup>();
    podium->canvasGroup->SetAlpha(0.0f);
    podium->topPlayersGlobal = AddPodiumPanel("Global", podiumNode->transform());
    podium->topPlayersRegional = AddPodiumPanel("Regional", podiumNode->transform());
    podium->topPlayersLeague = AddPodiumPanel("League", podiumNode->transform());
    view.leaderboardPodium = podium;

    // The way into a match stands out on its own warm panel.
    view.battleButton = AddHubEntry("BattleButton", t, "BATTLE", {450, -10}, {340, 130},
                                    {.panel = "hub_battle", .icon = "icon_battle", .iconSize = 84, .fontSize = 40,
                                     .style = FontStyle::Bold});
    // From the top, store ends at y 120, battle runs from 55 to -75 and the podium from -90 to
    // -240, just above the bottom row at -257.
    view.storeButton = AddHubEntry("StoreButton", t, "", {450, 160}, {340, 80},
                                   {.icon = "icon-store", .iconSize = 56, .fontSize = 28, .style = FontStyle::Bold});
    labels.Add(label(view.storeButton.Get()), "store", LocalizationPreprocess::AllUpperCase);
    const HubEntryLook row{.iconSize = 56, .fontSize = 20, .style = FontStyle::Bold};
    // Copies the shared row look and changes only the icon, so the three bottom buttons stay
    // alike.
    auto rowLook = [&row](const char* icon) {
      HubEntryLook look = row;
      look.icon = icon;
      return look;
    };
    // The row's buttons are 250 wide at steps of 260, leaving gaps of 10. They end at y -353, 7
    // above the bottom of a 720 high screen.
    view.upgradeButton = AddHubEntry("UpgradeButton", t, "UPGRADE", {-160, -305}, {250, 96}, rowLook("icon_upgrade"));
    view.aircraftButton = AddHubEntry("AircraftButton", t, "AIRCRAFT", {100, -305}, {250, 96}, rowLook("icon_aircraft"));
    view.decalsButton = AddHubEntry("DecalsButton", t, "", {360, -305}, {250, 96}, rowLook("icon_customize"));
    labels.Add(label(view.decalsButton.Get()), "customize", LocalizationPreprocess::AllUpperCase);

    // On the button: hidden with it while a step leaves only another entry.
    view.BattleButtonHighlight = AddHighlight("BattleButtonHighlight", view.battleButton->transform(), {0, 100});
    // These four hang on the root, so hiding a button does not hide its highlight. Added last,
    // they draw over the other widgets.
    view.UpgradeButtonHighlight = AddHighlight("UpgradeButtonHighlight", t, {-160, -215});
    // At the height of the chests button, -20 + 150 = 130, and starting at x -410 where the left
    // bar ends.
    view.LootboxButtonHighlight = AddHighlight("LootboxButtonHighlight", t, {-300, 130});
    view.QuestsButtonHighlight = AddHighlight("QuestsButtonHighlight", t, {-300, -10});
    // Ends at x 280, the store button's left edge.
    view.StoreButtonHighlight = AddHighlight("StoreButtonHighlight", t, {170, 160});
  });
}

}  // namespace cv
