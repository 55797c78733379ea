#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/topbar/top_bar.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace cv {

namespace {

// A button laid over a view it opens (the name, the flag, the rank, the
// league): it takes the taps and draws nothing over what it covers.
Button* TopBarHitArea(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  Button* button = ViewTemplate::AddButton(name, parent, "", position, size);
  if (auto* image = button->GetComponent<Image>()) image->SetColor(Color(1, 1, 1, 0));
  return button;
}

// A round button that shows its art instead of a label.
Button* TopBarIconButton(const std::string& name, Transform* parent, const char* art, Vector2 position, Vector2 size) {
  Button* button = ViewTemplate::AddButton(name, parent, "", position, size);
  if (auto* image = button->GetComponent<Image>()) image->SetSprite(Sprite::Create(art));
  return button;
}

// The currency's picture beside its number; taps go to the button beside it.
void TopBarIcon(const std::string& name, Transform* parent, const char* art, Vector2 position) {
  Image* image = ViewTemplate::AddImage(name, parent, position, {32, 32});
  image->SetSprite(Sprite::Create(art));
  image->raycastTarget = false;
}

// A "+" that opens the purchase of what stands beside it: our round art in
// place of the plain panel and a typed plus.
Button* TopBarAddButton(const std::string& name, Transform* parent, Vector2 position) {
  Text* label = nullptr;
  Button* button = ViewTemplate::AddButton(name, parent, "", position, {40, 40}, &label);
  button->GetComponent<Image>()->SetSprite(Sprite::Create("button_add"));
  label->gameObject()->SetActive(false);
  return button;
}

}  // namespace

TopBar* AddTopBar(const std::string& name, Transform* parent) {
  RectTransform* strip = ViewTemplate::Node(name, parent, {0, 310}, {1280, 100});
  auto* bar = strip->gameObject()->AddComponent<TopBar>();
  Transform* t = strip->transform();

  bar->backButton = DarkButtons::AddArrow("BackButton", t, {-590, 0}, {80, 80});
  bar->playerNameView = ViewTemplate::AddPlayerNameView("PlayerName", t, {-420, 20}, {240, 40});
  bar->changeNameButton = TopBarHitArea("ChangeNameButton", t, {-420, 20}, {240, 40});
  bar->changeFlagButton = TopBarHitArea("ChangeFlagButton", t, {-560, -70}, {60, 40});
  bar->playerRankView = ViewTemplate::AddPlayerRankView("PlayerRank", t, {-420, -25}, {240, 40});
  bar->ranksButton = TopBarHitArea("RanksButton", t, {-330, -25}, {60, 40});
  bar->viewTitleText = ViewTemplate::AddText("Title", t, "", {-140, 0}, {280, 60});
  bar->viewTitleText->SetFontSize(26);
  // The can says what the orange bar beside it holds.
  TopBarIcon("FuelIcon", t, "icon_fuel", {22, 0});
  bar->fuelTankView = ViewTemplate::AddFuelTank("FuelTank", t, {86, 0}, {88, 44});
  bar->fuelButton = TopBarAddButton("FuelButton", t, {150, 0});
  TopBarIcon("SoftCurrencyIcon", t, "icon_soft", {200, 0});
  bar->softCurrency = ViewTemplate::AddText("SoftCurrency", t, "0", {250, 0}, {120, 50});
  bar->softCurrencyButton = TopBarAddButton("SoftCurrencyButton", t, {330, 0});
  TopBarIcon("HardCurrencyIcon", t, "icon_hard", {372, 0});
  bar->hardCurrency = ViewTemplate::AddText("HardCurrency", t, "0", {410, 0}, {120, 50});
  bar->hardCurrencyButton = TopBarAddButton("HardCurrencyButton", t, {490, 0});
  bar->playerLeagueView = ViewTemplate::AddPlayerLeagueView("PlayerLeague", t, {0, -70}, {240, 40});
  bar->leagueButton = TopBarHitArea("LeagueButton", t, {130, -70}, {40, 40});
  bar->rankingButton = TopBarIconButton("RankingButton", t, "icon_leaderboard", {540, 0}, {40, 40});
  bar->chatButton = TopBarIconButton("ChatButton", t, "icon_chat", {580, -70}, {40, 40});
  bar->settingsButton = TopBarIconButton("SettingsButton", t, "icon_settings", {600, 0}, {40, 40});

  RectTransform* highlight = ViewTemplate::Node("BackButtonHighlight", t, {-590, -80}, {200, 60});
  auto* h = highlight->gameObject()->AddComponent<ButtonHighlight>();
  h->text = ViewTemplate::AddText("Text", highlight->transform(), "", {0, 0}, {200, 40});
  h->arrow = ViewTemplate::AddImage("Arrow", highlight->transform(), {0, 30}, {30, 30})->gameObject();
  h->arrow->GetComponent<Image>()->raycastTarget = false;
  highlight->gameObject()->SetActive(false);
  bar->BackButtonHighlight = h;
  return bar;
}

}  // namespace cv
