// The ViewTemplate builders of the shared widgets.
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "app/widgets/badge_view.h"
#include "app/widgets/decorative_animators.h"
#include "app/widgets/fuel_tank_view.h"
#include "app/widgets/options_widget.h"
#include "app/widgets/player_league_view.h"
#include "app/widgets/player_name_view.h"
#include "app/widgets/player_rank_view.h"
#include "app/widgets/settings_tab.h"
#include "app/widgets/time_left_section.h"
#include "platform/render/sprite.h"

namespace cv {

namespace {
// The widget goes on the node before its children are made, so that its
// references are set before anything of its own runs in a copy.
template <typename W>
W* AddWidget(const std::string& name, Transform* parent, Vector2 position, Vector2 size, RectTransform** node) {
  *node = ViewTemplate::Node(name, parent, position, size);
  // The caller gets two results: the widget as the return value, and its node through the out
  // parameter, to use as the parent of the children.
  return (*node)->gameObject()->AddComponent<W>();
}
// A square icon at the left edge of a row, and text lines beside it.
struct IconRow {
  Transform* node;
  // The whole row's width and height. The icon takes a square as wide as the row is high, so the
  // width must exceed the height to leave room for text.
  Vector2 size;

  Image* LeftIcon(const std::string& name, float scale = 1.0f) const {
    // Positions are measured from the row's centre. In a row of 200 by 40 the icon's centre is at
    // -80, so at full scale it spans -100 to -60. A smaller scale shrinks it about that same
    // centre.
    return ViewTemplate::AddImage(name, node, {-(size.x - size.y) * 0.5f, 0.0f}, {size.y * scale, size.y * scale});
  }
  // The upper or the lower half beside the icon.
  Vector2 LinePosition(bool upper) const { return {size.y * 0.5f, (upper ? 0.25f : -0.25f) * size.y}; }
  // In the 200 by 40 row a line is 160 wide and 20 high. Centred at x 20, it runs from -60, the
  // icon's right edge, to 100, and the two lines sit at y 10 and -10.
  Vector2 LineSize() const { return {size.x - size.y, size.y * 0.5f}; }
  Text* Line(const std::string& name, bool upper) const {
    return ViewTemplate::AddText(name, node, "", LinePosition(upper), LineSize());
  }
};
}  // namespace

BadgeView* ViewTemplate::AddBadge(const std::string& name, Transform* parent, BadgeType type, Vector2 position,
                                  Vector2 size) {
  RectTransform* node = nullptr;
  auto* badge = AddWidget<BadgeView>(name, parent, position, size, &node);
  node->gameObject()->AddComponent<Image>()->SetColor(Color(0.9f, 0.1f, 0.1f, 1.0f));
  badge->type = type;
  // Empty until SetBadgeNumber or SetText gives it words.
  badge->label = AddText("Label", node->transform(), "", Vector2::zero(), size);
  return badge;
}

OptionsWidget* ViewTemplate::AddOptionsWidget(const std::string& name, Transform* parent, Vector2 position,
                                              Vector2 size) {
  RectTransform* node = nullptr;
  auto* widget = AddWidget<OptionsWidget>(name, parent, position, size, &node);
  // The arrows are squares as high as the widget, one at each end, and the title gets what is left
  // between them. At 300 by 40 they are centred at -130 and 130, and the title is 220 wide.
  const float button = size.y;
  widget->previousButton = AddButton("Previous", node->transform(), "<", {-(size.x - button) * 0.5f, 0.0f},
                                     {button, button});
  widget->nextButton = AddButton("Next", node->transform(), ">", {(size.x - button) * 0.5f, 0.0f}, {button, button});
  DarkButtons::DressArrow(*widget->previousButton, true);
  DarkButtons::DressArrow(*widget->nextButton, false);
  widget->titleText = AddText("Title", node->transform(), "", Vector2::zero(), {size.x - 2.0f * button, size.y});
  return widget;
}

PlayerNameView* ViewTemplate::AddPlayerNameView(const std::string& name, Transform* parent, Vector2 position,
                                                Vector2 size) {
  RectTransform* node = nullptr;
  auto* view = AddWidget<PlayerNameView>(name, parent, position, size, &node);
  const float icon = size.y;
  Image* flag = IconRow{node->transform(), size}.LeftIcon("Flag");
  // Both references lead to the same node, so switching flagObject off hides the image with it.
  // SetupFlag does nothing unless both are set.
  view->flagObject = flag->gameObject();
  view->flagImage = flag;
  // One icon's width to the right of the flag: in a view of 300 by 40 the flag is centred at -130
  // and the rank at -90.
  view->rankImage = AddImage("Rank", node->transform(), {-(size.x - icon) * 0.5f + icon, 0.0f}, {icon, icon});
  // Takes the width that the two icons leave, from -70 to 150 in the same view. The place is
  // fixed, so the name doesn't move when the flag or the rank is hidden.
  view->playerNameText = AddText("Name", node->transform(), "", {icon, 0.0f}, {size.x - 2.0f * icon, size.y});
  return view;
}

TimeLeftSection* ViewTemplate::AddTimeLeftSection(const std::string& name, Transform* parent, Vector2 position,
                                                  Vector2 size) {
  RectTransform* node = nullptr;
  auto* section = AddWidget<TimeLeftSection>(name, parent, position, size, &node);
  // The time text gets a parent of its own, and that parent is what the section switches. The
  // waiting line has no such parent; its text object is switched directly.
  RectTransform* timeLeft = Stretch("TimeLeft", node->transform());
  section->timeLeftObject = timeLeft->gameObject();
  section->timeLeftText = AddText("Text", timeLeft->transform(), "", Vector2::zero(), size);
  Text* waiting = AddText("WaitingForResult", node->transform(), "", Vector2::zero(), size);
  section->waitingForResultObject = waiting->gameObject();
  // Starts in the time-left state with an empty text, so the two lines never overlap before the
  // first setup call.
  waiting->gameObject()->SetActive(false);
  return section;
}

FuelTankView* ViewTemplate::AddFuelTank(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  RectTransform* node = nullptr;
  auto* tank = AddWidget<FuelTankView>(name, parent, position, size, &node);
  // Makes one fill layer. The three layers share the same place and size, so they line up at every
  // level, and with raycasts off none of them catches a click.
  auto filled = [&](const char* part) {
    Image* image = AddImage(part, node->transform(), Vector2::zero(), size);
    image->type = Image::Type::Filled;
    image->raycastTarget = false;
    return image;
  };
  // The order of these calls sets the layering, as later children are drawn over earlier ones: the
  // main fill lies over the glow, and the glow over the blinking layer.
  tank->fuelBlinkingFillImage = filled("Blinking");
  tank->fuelGlowFillImage = filled("Glow");
  tank->fuelFillImage = filled("Fill");
  // The tank's bars, one art for either number of charges.
  tank->fullTenChargesSprite = tank->fullTwelveChargesSprite = Sprite::Create("FuelTankFill", 240, 120);
  // The sprites are only stored here. The images get them when SetupWithTenCharges or
  // SetupWithTwelveCharges is called.
  tank->fullTenChargesWithGlowSprite = tank->fullTwelveChargesWithGlowSprite = Sprite::Create("FuelTankGlow", 240, 120);
  return tank;
}

PlayerLeagueView* ViewTemplate::AddPlayerLeagueView(const std::string& name, Transform* parent, Vector2 position,
                                                    Vector2 size) {
  RectTransform* node = nullptr;
  auto* view = AddWidget<PlayerLeagueView>(name, parent, position, size, &node);
  const IconRow row{node->transform(), size};
  // Hidden until the player's league gives them art.
  view->leagueIcon = row.LeftIcon("LeagueIcon");
  // Setup switches each icon by whether it has a sprite, so this only covers the time before the
  // first call.
  view->leagueIcon->gameObject()->SetActive(false);
  // Shares the league icon's centre at half its size and is made after it, so it lies over the
  // middle: a row 40 high gives a 20 by 20 icon on one of 40 by 40.
  view->divisionIcon = row.LeftIcon("DivisionIcon", 0.5f);
  view->divisionIcon->gameObject()->SetActive(false);
  view->leagueNameText = row.Line("LeagueName", true);
  view->timeLeftText = row.Line("TimeLeft", false);
  return view;
}

PlayerRankView* ViewTemplate::AddPlayerRankView(const std::string& name, Transform* parent, Vector2 position,
                                                Vector2 size) {
  RectTransform* node = nullptr;
  auto* view = AddWidget<PlayerRankView>(name, parent, position, size, &node);
  const IconRow row{node->transform(), size};
  view->icon = row.LeftIcon("Icon");
  view->icon->gameObject()->SetActive(false);  // until the player's rank gives it art
  view->text = row.Line("Text", true);
  // A dark track under the fill, so a part-filled bar reads as progress.
  const Vector2 barSize{size.x - size.y, size.y * 0.25f};
  // Fills the strip beside the icon, in the lower half. In a row of 200 by 40 it is 160 by 10,
  // centred at x 20 and y -10, so it runs from -60 to 100.
  Image* track = AddImage("XpTrack", node->transform(), {size.y * 0.5f, -size.y * 0.25f}, barSize);
  track->SetColor(Color(0.08f, 0.1f, 0.14f, 0.9f));
  track->raycastTarget = false;
  // Pivot at the left edge, so scaling grows the bar from there.
  RectTransform* bar = Node("XpFill", node->transform(), {size.y - size.x * 0.5f, -size.y * 0.25f}, barSize);
  // With this pivot, the x given to the node is the bar's left edge and not its centre. In the 200
  // by 40 row that is 40 - 100 = -60, just where the track begins; a change to one has to be
  // matched in the other.
  bar->SetPivot({0.0f, 0.5f});
  bar->transform()->SetLocalScale({0.0f, 1.0f, 1.0f});  // empty until the rank is known
  // The image sits on the scaled node itself, because PlayerRankView::Setup scales the transform
  // of xpFill.
  view->xpFill = bar->gameObject()->AddComponent<Image>();
  view->xpFill->SetColor(Color(0.45f, 0.78f, 1.0f, 1.0f));
  view->xpFill->raycastTarget = false;
  return view;
}

SettingsTab* ViewTemplate::AddSettingsTab(const std::string& name, Transform* parent, const std::string& tabId,
                                          const std::string& title, Vector2 position, Vector2 size) {
  RectTransform* node = nullptr;
  auto* tab = AddWidget<SettingsTab>(name, parent, position, size, &node);
  tab->tabId = tabId;
  Text* label = nullptr;
  // AddButton hands back the text it makes through label, which SetTitle needs later on.
  Button* button = AddButton("Button", node->transform(), title, Vector2::zero(), size, &label);
  tab->button = button;
  tab->title = label;
  // Dark, lit while chosen; light words on both.
  const auto panel = [](const char* art) {
    SpritePtr sprite = Sprite::Create(art);
    // The border marks the corners that a sliced image keeps unstretched, so one sprite fits tabs
    // of different sizes.
    for (float& side : sprite->border) side = 16.0f;
    return sprite;
  };
  // Created on the first call and then shared by all tabs, so a change to either sprite would show
  // on each of them.
  static const SpritePtr selectedArt = panel("tab_panel_selected");
  static const SpritePtr unselectedArt = panel("tab_panel");
  label->SetColor(Color(0.93f, 0.95f, 0.98f, 1.0f));
  Image* selected = AddImage("Selected", button->transform(), Vector2::zero(), size);
  selected->SetSprite(selectedArt);
  selected->type = Image::Type::Sliced;
  selected->raycastTarget = false;
  // AddButton has already made the label, so a background added now would be drawn over it. Moving
  // both backgrounds to the front of the child list puts them behind the words.
  selected->transform()->SetAsFirstSibling();
  Image* unselected = AddImage("Unselected", button->transform(), Vector2::zero(), size);
  unselected->SetSprite(unselectedArt);
  unselected->type = Image::Type::Sliced;
  unselected->raycastTarget = false;
  unselected->transform()->SetAsFirstSibling();
  tab->selectedBg = selected->gameObject();
  tab->unselectedBg = unselected->gameObject();
  // Needs both backgrounds assigned first; it then leaves just the unselected one showing.
  tab->SetSelected(false);
  return tab;
}

HexagonPatternAnimation* ViewTemplate::AddHexagonPattern(const std::string& name, Transform* parent,
                                                         Vector2 position, Vector2 size) {
  RectTransform* node = nullptr;
  auto* animation = AddWidget<HexagonPatternAnimation>(name, parent, position, size, &node);
  // HexagonMaterial isn't set by this builder, and Update does nothing until it is.
  node->gameObject()->AddComponent<Image>()->raycastTarget = false;
  return animation;
}

SimpleRotator* ViewTemplate::AddSimpleRotator(const std::string& name, Transform* parent, Vector2 position,
                                              Vector2 size, Vector3 axis, float rotationSpeed) {
  RectTransform* node = nullptr;
  auto* rotator = AddWidget<SimpleRotator>(name, parent, position, size, &node);
  // Update reads the axis and the speed on each frame, so both can still be changed while the
  // object turns.
  rotator->axis = axis;
  rotator->rotationSpeed = rotationSpeed;
  node->gameObject()->AddComponent<Image>()->raycastTarget = false;
  return rotator;
}

}  // namespace cv
