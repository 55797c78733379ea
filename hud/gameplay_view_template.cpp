/*
 * Builds the object tree of the match HUD in code and stores the parts in the fields of a
 * GameplayView. RegisterGameplayViewTemplate hands over a build function that makes a Hud node
 * under the root and passes it to one Build function after another, each adding its own group of
 * controls. The order of those calls is also the order of siblings, so later groups are drawn over
 * earlier ones. Sprites come from one shared cache, and no click handlers are attached here: the
 * finished view is passed to a HudBindings component at the end.
 */
#include "hud/gameplay_view_template.h"

#include <map>
#include <string>

#include "app/ui/templates/view_template.h"
#include "hud/gameplay_view.h"
#include "hud/hud_bindings.h"
#include "hud/markers/markers_template.h"

namespace cv {

// The object is a function-local static because BuildStick stores its address in the stick; a
// temporary or a plain local would leave that pointer dangling. It is const and shared by every
// stick built here.
const AnalogStickData& AuthoredAnalogStickData() {
  static const AnalogStickData data;
  return data;
}

// The raycast flag is always written, and the header defaults it to false, so glows and icons laid
// over a button don't catch the touch meant for it.
Image* HudSpriteImage(const std::string& name, Transform* parent, const char* sprite, Vector2 position, Vector2 size,
                      bool raycast) {
  Image* image = ViewTemplate::AddImage(name, parent, position, size);
  image->SetSprite(HudSprite(sprite));
  image->raycastTarget = raycast;
  return image;
}

Text* HudLabel(const std::string& name, Transform* parent, const std::string& text, Vector2 position, Vector2 size,
               int fontSize, const Color& color) {
  Text* label = ViewTemplate::AddText(name, parent, text, position, size);
  label->SetFontSize(fontSize);
  label->SetColor(color);
  return label;
}

SpritePtr HudSprite(const char* name) {
  static std::map<std::string, SpritePtr, std::less<>> sprites;
  // The std::less<> comparator lets find compare the C string directly, so a hit builds no
  // std::string.
  auto found = sprites.find(name);
  if (found != sprites.end()) return found->second;
  // The test above looks for the key, not for a usable sprite, so whatever Create returns is
  // stored and handed out for that name from then on. Entries are never removed.
  return sprites[name] = Sprite::Create(name);
}

namespace {

// A button drawn by a sprite, with an optional white label.
Button* SpriteButton(const std::string& name, Transform* parent, const char* sprite, Vector2 position, Vector2 size,
                     Text** labelOut = nullptr, const std::string& label = "", int fontSize = 22) {
  Text* text = nullptr;
  // The colour and size calls below use text without a test, so AddButton has to hand back a label
  // even when the string is empty, as it is for buttons that show only a sprite.
  Button* button = ViewTemplate::AddButton(name, parent, label, position, size, &text);
  button->GetComponent<Image>()->SetSprite(HudSprite(sprite));
  text->SetColor(Color::white());
  text->SetFontSize(fontSize);
  if (labelOut) *labelOut = text;
  return button;
}

// Adds a new component on each call and doesn't look for an existing one, so use it once per type
// on a node.
template <typename T>
T* On(RectTransform* node) {
  return node->gameObject()->AddComponent<T>();
}

void BuildStick(GameplayView& view, Transform* hud) {
  // The whole lower left takes the finger; the ring and knob go where it lands.
  RectTransform* area = ViewTemplate::Node("AnalogStick", hud, {-380, -120}, {520, 480});
  Image* touch = area->gameObject()->AddComponent<Image>();
  // Alpha zero makes the area invisible, yet the Image has to stay: it gives touches something to
  // hit, since the ring and knob are made with raycast off.
  touch->SetColor(Color(1, 1, 1, 0));
  auto* stick = On<AnalogStickSystem>(area);
  stick->data = &AuthoredAnalogStickData();
  // Makes one part of the stick with its idle and pressed sprites. Both parts get the same centre,
  // so the knob rests in the middle of the ring.
  auto ring = [&](const char* name, const char* sprite, const char* pressed, Vector2 size) {
    Image* image = HudSpriteImage(name, area->transform(), sprite, {0, -60}, size);
    auto* button = image->gameObject()->AddComponent<CustomButton>();
    button->_image = image;
    button->_defaultSprite = HudSprite(sprite);
    button->_pressedSprite = HudSprite(pressed);
    return button;
  };
  // The frame comes first so that the knob, a later sibling, is drawn over it. At rest the 110
  // wide knob leaves (240 - 110) / 2 = 65 units of ring on each side.
  stick->frame = ring("Frame", "hud_ring", "hud_ring_pressed", {240, 240});
  stick->stick = ring("Stick", "hud_knob", "hud_knob_pressed", {110, 110});
  view.analogStickSystem = stick;
}

void BuildLever(GameplayView& view, Transform* hud) {
  RectTransform* node = ViewTemplate::Node("Lever", hud, {560, -110}, {96, 380});
  view.lever = node->gameObject();
  Image* track = node->gameObject()->AddComponent<Image>();
  track->SetSprite(HudSprite("hud_lever_track"));
  auto* slider = On<Slider>(node);
  slider->direction = Slider::Direction::BottomToTop;
  slider->targetGraphic = track;
  // With no transition the slider leaves the track's look alone when it is pressed or disabled.
  slider->transition = Selectable::Transition::None;
  RectTransform* fillArea = ViewTemplate::Stretch("FillArea", node->transform());
  Image* fill = HudSpriteImage("Fill", fillArea->transform(), "hud_lever_fill", {0, 0}, {0, 0});
  // Anchored to all four corners with a zero size, the fill takes exactly the rectangle the slider
  // gives it through the anchors.
  fill->rectTransform()->SetAnchors({0, 0}, {1, 1});
  slider->fillRect = fill->rectTransform();
  RectTransform* handleArea = ViewTemplate::Stretch("HandleArea", node->transform());
  Image* handle = HudSpriteImage("Handle", handleArea->transform(), "hud_lever_handle", {0, 0}, {12, 30});  // stretched across the track, and a little wider
  slider->handleRect = handle->rectTransform();
  auto* lever = On<LeverSystem>(node);
  lever->_slider = slider;
  // The slider's value at which the lever counts as zero: the label below starts at 0% while the
  // slider stands at 0.2, so the raw value is not the percentage shown.
  lever->zero = 0.2f;
  // Made after the fill and the handle so that it is drawn over them. At 112 by 396 against the
  // track's 96 by 380, it reaches 8 units past each edge.
  lever->outlineImage = HudSpriteImage("Outline", node->transform(), "hud_lever_outline", {0, 0}, {112, 396});
  lever->outlineBrakingSprite = HudSprite("hud_lever_outline_brake");
  // Parented to the HUD and not to the lever's node, so switching off view.lever leaves this label
  // showing unless it is switched off too. The inline size markup draws the percent sign at 20
  // beside digits at 30.
  lever->labelText = HudLabel("Label", hud, "0<size=20>%</size>", {560, 110}, {160, 48}, 30);
  // Sets the starting position without raising the change event, so building the HUD isn't taken
  // for the player moving the lever. It reads lever->zero, so it must follow that assignment.
  slider->SetValueWithoutNotify(lever->zero);
  view.leverSystem = lever;
}

void BuildWeapons(GameplayView& view, Transform* hud) {
  RectTransform* node = ViewTemplate::Node("MissileButton", hud, {410, -230}, {150, 150});
  auto* missiles = On<MissileButtonView>(node);
  Button* launch = SpriteButton("Launch", node->transform(), "hud_missile_button", {0, 0}, {150, 150});
  missiles->missileLaunchButton = launch;
  missiles->buttonImage = launch->GetComponent<Image>();
  missiles->overlayImage = HudSpriteImage("Overlay", launch->transform(), "hud_round_glow", {0, 0}, {150, 150});
  missiles->missileImage = HudSpriteImage("Missile", launch->transform(), "hud_missile_icon", {0, 8}, {76, 76});
  // The colour is taken from the component's own textColor, so the label starts out matching what
  // MissileButtonView holds.
  missiles->ammoText = HudLabel("Ammo", launch->transform(), "0", {0, -46}, {120, 36}, 24, missiles->textColor);
  // Two charge bars side by side above the button: i = 0 gives x = -30 and i = 1 gives x = 30. At
  // 50 wide they leave a gap of 10 between them, and chargeImages holds them from left to right.
  for (int i = 0; i < 2; ++i) {
    Image* charge = HudSpriteImage("Charge" + std::to_string(i), node->transform(), "hud_charge", {-30.0f + 60.0f * i, 90},
                                {50, 10});
    charge->type = Image::Type::Filled;
    charge->fillMethod = Image::FillMethod::Horizontal;
    missiles->chargeImages.emplace_back(charge);
  }
  view.missileButtonView = missiles;

  // The switch button is a child of the HUD, not of the missile node, although the missile view
  // keeps a reference to it. Hiding one therefore doesn't hide the other, and the switch has a sub
  // view of its own.
  Button* swap = SpriteButton("MissileSwitch", hud, "hud_small_button", {410, -60}, {110, 64}, nullptr, "SWITCH", 18);
  missiles->missileSwapButton = swap;
  view.missileSwitchButton = swap->gameObject()->AddComponent<GenericHudSubView>();

  RectTransform* flareNode = ViewTemplate::Node("FlareButton", hud, {270, -270}, {110, 110});
  auto* flares = On<FlareButton>(flareNode);
  Button* flare = SpriteButton("Button", flareNode->transform(), "hud_flare_button", {0, 0}, {110, 110});
  flares->button = flare;
  flares->buttonBg = flare->GetComponent<Image>();
  flares->normalBg = HudSprite("hud_flare_button");
  flares->highlightBg = HudSprite("hud_flare_button_highlight");
  // A sibling made after the button, so the glow lies over it and reaches 15 units past each side.
  // It starts inactive, and with raycast off it lets presses through to the button when shown.
  Image* highlight = HudSpriteImage("Highlight", flareNode->transform(), "hud_round_glow", {0, 0}, {140, 140});
  highlight->gameObject()->SetActive(false);
  flares->highlight = highlight->gameObject();
  flares->icon = HudSpriteImage("Icon", flare->transform(), "hud_flare_icon", {0, 6}, {56, 56});
  flares->amountText = HudLabel("Amount", flare->transform(), "0", {0, -36}, {80, 30}, 22);
  flares->cooldownText = HudLabel("Cooldown", flareNode->transform(), "", {0, 74}, {80, 30}, 22);
  flares->cooldownText->gameObject()->SetActive(false);
  view.flareButton = flares;

  Text* name = HudLabel("MissileName", hud, "", {0, -40}, {600, 50}, 30);
  // Hidden by alpha and not by deactivating the object, because FadingText sits on the same object
  // and would be switched off with it.
  name->SetColor(Color(1, 1, 1, 0));
  auto* fading = name->gameObject()->AddComponent<FadingText>();
  fading->text = name;
  view.missileName = fading;
}

void BuildTopBar(GameplayView& view, Transform* hud) {
  // SpriteButton writes the label through a Text**, which the view's Ref field can't supply, so a
  // local takes it first.
  Text* controlsText = nullptr;
  view.controlsButton =
      SpriteButton("ControlsButton", hud, "hud_small_button", {-520, 310}, {220, 60}, &controlsText, "", 20);
  view.controlsText = controlsText;
  view.gyroButton = SpriteButton("GyroButton", hud, "hud_small_button", {-340, 310}, {120, 60}, nullptr, "GYRO", 20);

  Button* options = SpriteButton("OptionsButton", hud, "hud_small_button", {460, 310}, {100, 60}, nullptr, "II", 24);
  view.optionsButton = options->gameObject()->AddComponent<GenericHudSubView>();
  Button* quit = SpriteButton("QuitButton", hud, "hud_small_button", {580, 310}, {100, 60}, nullptr, "X", 24);
  view.quitButton = quit->gameObject()->AddComponent<GenericHudSubView>();
  // The same Button as the quit sub view above: the two fields name one object, so hiding
  // quitButton's object also takes away restartButton.
  view.restartButton = quit;

  RectTransform* lives = ViewTemplate::Node("LivesLabel", hud, {-520, 250}, {220, 40});
  view.livesLabel = On<GenericHudSubView>(lives);
  view.livesText = HudLabel("Text", lives->transform(), "", {0, 0}, {220, 40}, 22);

  RectTransform* objective = ViewTemplate::Node("ObjectiveView", hud, {0, 250}, {600, 40});
  view.objectiveView = On<GenericHudSubView>(objective);
  view.objectiveLabel = HudLabel("Text", objective->transform(), "", {0, 0}, {600, 40}, 24);

  // Bottom centre, between the stick and the weapon buttons: the top centre
  // is the convoy bar's.
  RectTransform* hp = ViewTemplate::Node("HpView", hud, {0, -322}, {380, 22});
  auto* hpView = On<HpView>(hp);
  HudSpriteImage("Background", hp->transform(), "hud_bar_back", {0, 0}, {380, 22});
  // The bar is 372 by 14 inside a background of 380 by 22, which leaves a 4 unit border all round.
  // As a filled image it shrinks by its fill amount and keeps its size.
  Image* bar = HudSpriteImage("Progress", hp->transform(), "hud_bar_fill", {0, 0}, {372, 14});
  bar->type = Image::Type::Filled;
  bar->fillMethod = Image::FillMethod::Horizontal;
  hpView->progressBar = bar;
  view.hpView = hpView;

  // Zero size, since the node draws nothing and only gives the component an object to live on.
  RectTransform* gyro = ViewTemplate::Node("Gyro", hud, {0, 0}, {0, 0});
  view.gyro = On<GyroSystem>(gyro);
  view.targettingView = ViewTemplate::Node("TargettingView", hud, {0, 0}, {0, 0})->gameObject();
}

void BuildEnhancements(GameplayView& view, Transform* hud) {
  RectTransform* node = ViewTemplate::Node("EnhancementsView", hud, {-560, 150}, {110, 110});
  auto* enhancements = On<EnhancementsView>(node);
  RectTransform* menuNode = ViewTemplate::Node("MenuButton", node->transform(), {0, 0}, {110, 110});
  auto* menu = On<EnhancementsMenuButton>(menuNode);
  Button* menuButton = SpriteButton("Button", menuNode->transform(), "hud_enhancement_idle", {0, 0}, {100, 100});
  menu->button = menuButton;
  menu->idleBg = HudSprite("hud_enhancement_idle");
  menu->activeBg = HudSprite("hud_enhancement_active");
  menu->idleIcon = HudSprite("hud_enhancement_icon");
  menu->activeIcon = HudSprite("hud_enhancement_icon_active");
  menu->icon = HudSpriteImage("Icon", menuButton->transform(), "hud_enhancement_icon", {0, 8}, {56, 56});
  menu->amount = HudLabel("Amount", menuButton->transform(), "0", {0, -34}, {80, 30}, 22);
  // Shares the menu button's label, so a write through either reference changes the same text.
  enhancements->amountText = menu->amount;
  enhancements->button = menu;

  RectTransform* panelNode = ViewTemplate::Node("ButtonsPanel", node->transform(), {130, 0}, {100, 100});
  auto* panel = On<EnhancementsPanelView>(panelNode);
  // The buttons stand in a row at x = 0, 100, 200 and 300; being 90 wide, they have gaps of 10.
  // The index in panel->buttons is the same k as in the node's name.
  for (int k = 0; k < kEnhancementButtons; ++k) {
    RectTransform* b = ViewTemplate::Node("Enhancement" + std::to_string(k), panelNode->transform(),
                                          {static_cast<float>(k) * 100.0f, 0}, {90, 90});
    auto* enhancement = On<EnhancementButton>(b);
    Button* button = SpriteButton("Button", b->transform(), "hud_enhancement_idle", {0, 0}, {90, 90});
    enhancement->button = button;
    enhancement->icon = HudSpriteImage("Icon", button->transform(), "hud_enhancement_icon", {0, 6}, {50, 50});
    enhancement->amountText = HudLabel("Amount", button->transform(), "", {26, -30}, {40, 26}, 18);
    enhancement->cooldownText = HudLabel("Cooldown", button->transform(), "", {0, 6}, {80, 40}, 28);
    panel->buttons.emplace_back(enhancement);
  }
  // The panel starts closed; its buttons stay active themselves, so activating this one object
  // shows the whole row.
  panelNode->gameObject()->SetActive(false);
  enhancements->buttonsPanelView = panel;

  RectTransform* activeNode = ViewTemplate::Node("ActivePanel", node->transform(), {0, -100}, {100, 60});
  auto* active = On<ActiveEnhancementsPanelView>(activeNode);
  for (int k = 0; k < kEnhancementButtons; ++k) {
    // A tighter row than the buttons: steps of 64 with items 56 wide leave gaps of 8, and the last
    // of the four stands at x = 192.
    RectTransform* item = ViewTemplate::Node("Active" + std::to_string(k), activeNode->transform(),
                                             {static_cast<float>(k) * 64.0f, 0}, {56, 56});
    auto* view0 = On<ActiveEnhancementView>(item);
    view0->icon = HudSpriteImage("Icon", item->transform(), "hud_enhancement_icon", {0, 0}, {48, 48});
    Image* clock = HudSpriteImage("Clock", item->transform(), "hud_round_glow", {0, 0}, {56, 56});
    // Drawn over the icon and filled radially, so changing the fill amount sweeps it round like a
    // clock hand.
    clock->type = Image::Type::Filled;
    clock->fillMethod = Image::FillMethod::Radial360;
    view0->clockImage = clock;
    // Each item is switched off on its own, and so is the panel below; an item shows only when
    // both are active.
    item->gameObject()->SetActive(false);
    active->items.emplace_back(view0);
  }
  activeNode->gameObject()->SetActive(false);
  enhancements->activeEnhancementsPanelView = active;
  view.enhancementsView = enhancements;
}

}  // namespace

// Nothing is built here: the call only registers the function, which does its work when it is run
// with a root object and its view.
void RegisterGameplayViewTemplate() {
  RegisterViewTemplate<GameplayView>(
      "GameplayView",
      [](GameObject& root, GameplayView& view) {
        view.hudCanvasRect = root.GetComponent<RectTransform>();
        RectTransform* hudNode = ViewTemplate::Stretch("Hud", root.transform());
        // The group sits on the Hud node, above every control, so one alpha value fades them all
        // together.
        view.hud = hudNode->gameObject()->AddComponent<CanvasGroup>();
        Transform* hud = hudNode->transform();
        // The markers come first so that the sticks, buttons and bars built after them are drawn
        // on top.
        BuildMarkers(view, hud);
        BuildToasts(view, hud);
        BuildStick(view, hud);
        BuildLever(view, hud);
        BuildWeapons(view, hud);
        BuildTopBar(view, hud);
        BuildEnhancements(view, hud);
        BuildRadar(view, hud);
        // Over everything once the last life is gone: the dead camera takes no touches.
        Button* blocker = ViewTemplate::AddBackdrop("DeadCamInputBlocker", hud);
        // Moves the blocker behind no sibling, wherever AddBackdrop put it. A new Build call has
        // to go above this line, or its controls would lie over the blocker and still take
        // touches.
        blocker->transform()->SetAsLastSibling();
        // Fully transparent, so the blocker stops touches while the scene stays visible.
        blocker->GetComponent<Image>()->SetColor(Color(0, 0, 0, 0));
        // Has to start inactive, or it would take the touches meant for the controls from the
        // first frame.
        blocker->gameObject()->SetActive(false);
        view.deadCamInputBlocker = blocker;
        // Comes last, when the fields of the view are filled. The pointer is assigned after
        // AddComponent returns, so the constructor of HudBindings can't use it yet.
        root.AddComponent<HudBindings>()->view = &view;
      },
      {.sortingOrder = 0, .fades = false});
}

}  // namespace cv
