/*
 * Builds the battle view's template in code and runs its tabs and buttons. Enabling the view hooks
 * the buttons to their handlers, which raise events for the controller after making any change to
 * the view itself; disabling it unhooks them by stored token. SetActions picks the visible action
 * buttons and lights the matching tab. The two onboarding setups start from an offline click and
 * then hide what their step leaves out, so they depend on that order.
 */
#include "hangar/battle/battle_view.h"

#include "platform/render/sprite.h"

#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/fixed_labels.h"
#include "app/ui/templates/view_template.h"
#include "platform/math/color.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/rect_transform.h"

namespace cv {

namespace {
// An unassigned button is skipped, so callers need no null check of their own.
void Show(const Ref<Button>& button, bool shown) {
  if (button) button->gameObject()->SetActive(shown);
}
}  // namespace

// Gives both tabs their faces in one call, with the sprites swapped between them, so that one is
// lit and the other idle. With offline true, the offline tab tweens to scale 1 and the online tab
// to 0.92.
void BattleView::SelectTab(bool offline) {
  auto face = [](const Ref<Button>& tab, const Ref<Image>& image, const Ref<Image>& outline, const SpritePtr& sprite,
                 const SpritePtr& outlineSprite, bool selected) {
    if (tab) {
      const float scale = selected ? 1.0f : IdleTabScale;
      DOScale(tab->transform(), Vector3(scale, scale, 1.0f), TabTweenSeconds);
    }
    if (image) image->SetSprite(sprite);
    if (outline) {
      outline->SetSprite(outlineSprite);
      // No picture, no outline: a bare rectangle would cover the strips.
      outline->gameObject()->SetActive(outlineSprite != nullptr);
      SetOutlineSize(outline.Get(), selected);
    }
  };
  face(offlineButton, offlineButtonImage, offlineButtonOutline, offline ? offlineSelected : offlineIdle,
       offline ? selectedOutline : idleOutline, offline);
  face(onlineButton, onlineButtonImage, onlineButtonOutline, offline ? onlineIdle : onlineSelected,
       offline ? idleOutline : selectedOutline, !offline);
}

// Lights the tab before raising the event. A listener that answers with SetActions selects the
// same tab again, which changes nothing.
void BattleView::HandleOfflineClick() {
  SelectTab(true);
  OnOfflineClicked.Raise();
}

void BattleView::HandleOnlineClick() {
  SelectTab(false);
  OnOnlineClicked.Raise();
}

// Both buttons switch together, so picking one side also blocks the other.
void BattleView::SetPracticeInteractable(bool interactable) {
  if (attackButton) attackButton->SetInteractable(interactable);
  if (defendButton) defendButton->SetInteractable(interactable);
}

void BattleView::HandlePracticeAttackClick() {
  // Turned off before the event goes out, so a second press cannot raise it again while the
  // listeners work.
  SetPracticeInteractable(false);
  OnPracticeAttackClicked.Raise();
}

void BattleView::HandlePracticeDefendClick() {
  SetPracticeInteractable(false);
  OnPracticeDefendClicked.Raise();
}

// None matches neither flag: the tabs keep their faces and all four action buttons are hidden.
void BattleView::SetActions(BattleMatchType type) {
  const bool online = type == BattleMatchType::Online;
  const bool offline = type == BattleMatchType::Offline;
  // The lit tab names the layout shown, however it was reached.
  if (online || offline) SelectTab(offline);
  Show(fuelButton, online);
  Show(startButton, online);
  Show(attackButton, offline);
  Show(defendButton, offline);
}

// The frame keeps its sprite and changes only its rectangle: the larger size encloses the strips
// and the start row, the smaller one is for a tab that is not chosen.
void BattleView::SetOutlineSize(Image* image, bool hasBorder) {
  if (!image) return;
  if (auto* rect = image->GetComponent<RectTransform>())
    rect->SetSizeDelta(hasBorder ? Vector2{680.0f, 732.0f} : Vector2{450.0f, 600.0f});
}

// Leaves defending as the one action. The hiding has to follow the offline click, because a
// listener that answers it with SetActions(Offline) shows the attack button again.
void BattleView::SetupViewForFirstBattleStep() {
  HandleOfflineClick();
  // With its listeners gone, pressing the tab cannot rerun the offline layout and bring the hidden
  // buttons back.
  if (offlineButton) offlineButton->onClick.RemoveAllListeners();
  Show(onlineButton, false);
  Show(attackButton, false);
  if (loadouts) loadouts->SetActive(false);
}

// The counterpart of the first step: defend is hidden and the strips are left as they are. With
// enableMatch false, neither practice button remains, so the match cannot be started yet.
void BattleView::SetupViewForSecondBattleStep(bool enableMatch) {
  HandleOfflineClick();
  if (offlineButton) offlineButton->onClick.RemoveAllListeners();
  Show(onlineButton, false);
  Show(defendButton, false);
  Show(attackButton, enableMatch);
}

void BattleView::OnEnable() {
  RegularView::OnEnable();
  tokens_.clear();
  // Each listener captures this directly and its token is kept for OnDisable. Without that
  // removal, a view disabled and enabled again would answer one press twice.
  auto bind = [this](const Ref<Button>& button, void (BattleView::*handler)()) {
    if (button) tokens_.emplace_back(button.Get(), button->onClick.AddListener([this, handler] { (this->*handler)(); }));
  };
  bind(cancelButton, &BattleView::HandleCancelClick);
  bind(offlineButton, &BattleView::HandleOfflineClick);
  bind(onlineButton, &BattleView::HandleOnlineClick);
  bind(startButton, &BattleView::HandleStartClick);
  bind(attackButton, &BattleView::HandlePracticeAttackClick);
  bind(defendButton, &BattleView::HandlePracticeDefendClick);
  bind(fuelButton, &BattleView::HandleFuelClick);
}

void BattleView::OnDisable() {
  RegularView::OnDisable();
  for (auto& [button, token] : tokens_)
    if (button) button->onClick.RemoveListener(token);
  tokens_.clear();
}

void RegisterBattleViewTemplate() {
  RegisterViewTemplate<BattleView>("BattleView", [](GameObject& root, BattleView& view) {
    Transform* t = root.transform();
    view.cancelButton = DarkButtons::AddArrow("CancelButton", t, {-560.0f, 300.0f}, {100.0f, 80.0f});
    // The tabs: dark, lit while chosen, the chosen one framing the strips below.
    view.offlineIdle = view.onlineIdle = ViewTemplate::SlicedArt("tab_panel");
    view.offlineSelected = view.onlineSelected = ViewTemplate::SlicedArt("tab_panel_selected");
    // Only the chosen state gets a frame. idleOutline stays unset here, and SelectTab hides an
    // outline that has no sprite.
    view.selectedOutline = ViewTemplate::SlicedArt("tab_frame");
    // The chosen tab's frame stands in the middle of the screen, the tabs at
    // its top and the strips and the start inside it: slightly scaled so the
    // frame's own size fits the screen's height.
    auto tab = [t](const std::string& name, const std::string& label, Vector2 position, Ref<Image>& image,
                   Ref<Image>& outline) {
      Text* text = nullptr;
      Button* button = ViewTemplate::AddButton(name, t, label, position, {300.0f, 110.0f}, &text);
      text->SetColor(Color(0.93f, 0.95f, 0.98f, 1.0f));
      text->SetFontSize(26);
      text->fontStyle = FontStyle::Bold;
      image = button->GetComponent<Image>();
      // The outline is a child of its button, so negating the button's position brings it back to
      // the root's middle: a tab at (-160, 270) places it at (160, -270), and the sum is (0, 0).
      // Both frames therefore land in the same spot.
      outline = ViewTemplate::AddImage("Outline", button->transform(), {-position.x, -position.y}, {450.0f, 600.0f});
      outline->type = Image::Type::Sliced;
      // The frame spans the strips and the action buttons, so it must not catch presses meant for
      // them.
      outline->raycastTarget = false;
      // At the chosen size of 680 by 732 this comes to about 653 by 703.
      outline->transform()->SetLocalScale({0.96f, 0.96f, 1.0f});
      outline->transform()->SetAsFirstSibling();  // under the tab's label
      outline->gameObject()->SetActive(false);    // until a tab is chosen
      return button;
    };
    view.offlineButton = tab("OfflineButton", "PRACTICE", {-160.0f, 270.0f}, view.offlineButtonImage, view.offlineButtonOutline);
    view.onlineButton = tab("OnlineButton", "ONLINE", {160.0f, 270.0f}, view.onlineButtonImage, view.onlineButtonOutline);
    RectTransform* strips = ViewTemplate::Node("Loadouts", t, {0.0f, 40.0f}, {660.0f, 170.0f});
    view.loadouts = strips->gameObject();
    // Strips 200 wide placed 212 apart leave gaps of 12, and all three take 624 of the 660 units
    // of their parent.
    const Vector2 strip{200.0f, 150.0f};
    view.missileLoadoutView = LoadoutView::AddLoadout("MissileLoadout", strips->transform(), {-212.0f, 0.0f}, strip);
    view.countermeasureLoadoutView =
        LoadoutView::AddLoadout("CountermeasureLoadout", strips->transform(), {0.0f, 0.0f}, strip);
    view.enhancementLoadoutView =
        LoadoutView::AddLoadout("EnhancementLoadout", strips->transform(), {212.0f, 0.0f}, strip);
    for (LoadoutView* loadout : {view.missileLoadoutView.Get(), view.countermeasureLoadoutView.Get(),
                                 view.enhancementLoadoutView.Get()}) {
      loadout->titleText->SetFontSize(16);
      loadout->titleText->fontStyle = FontStyle::Bold;
    }
    FixedLabels& titles = root.AddComponent<FixedLabelsOnEnable>()->labels;
    titles.Add(view.missileLoadoutView->titleText.Get(), "missiles", LocalizationPreprocess::AllUpperCase);
    titles.Add(view.countermeasureLoadoutView->titleText.Get(), "countermeasures", LocalizationPreprocess::AllUpperCase);
    titles.Add(view.enhancementLoadoutView->titleText.Get(), "enhancements", LocalizationPreprocess::AllUpperCase);
    // A bubble is centred 110 above the strips and is 50 high, so its lower edge is at 85, ten
    // units above a strip's top at 75. It starts hidden, and the controller's equip reminder turns
    // it on.
    auto bubble = [&](const std::string& name, float x) {
      RectTransform* node = ViewTemplate::Node(name, strips->transform(), {x, 110.0f}, {200.0f, 50.0f});
      ViewTemplate::AddText("Text", node->transform(), "", Vector2::zero(), {200.0f, 50.0f});
      node->gameObject()->SetActive(false);
      return node->gameObject();
    };
    view.OnboardingBubbleMissiles = bubble("BubbleMissiles", -220.0f);
    view.OnboardingBubbleCountermeasures = bubble("BubbleCountermeasures", 0.0f);
    view.OnboardingBubbleEnhancements = bubble("BubbleEnhancements", 220.0f);
    view.fuelButton = ViewTemplate::AddButton("FuelButton", t, "", {-165.0f, -215.0f}, {300.0f, 100.0f});
    view.fuelButton->GetComponent<Image>()->SetSprite(DarkButtons::Panel());
    // The fuel can before the gauge says what the gauge holds, even empty.
    Image* can = ViewTemplate::AddImage("FuelIcon", view.fuelButton->transform(), {-116.0f, 0.0f}, {52.0f, 52.0f});
    can->SetSprite(Sprite::Create("icon_fuel"));
    can->raycastTarget = false;
    view.fuelTankView = ViewTemplate::AddFuelTank("FuelTank", view.fuelButton->transform(), {28.0f, 0.0f},
                                                  {220.0f, 64.0f});
    // The starts on the warm panel of the hub's battle entry.
    auto start = [&](const std::string& name, const std::string& label, Vector2 position) {
      Text* text = nullptr;
      Button* button = ViewTemplate::AddButton(name, t, label, position, {280.0f, 110.0f}, &text);
      button->GetComponent<Image>()->SetSprite(ViewTemplate::SlicedArt("hub_battle"));
      text->SetColor(Color(0.98f, 0.97f, 0.94f, 1.0f));
      text->SetFontSize(34);
      text->fontStyle = FontStyle::Bold;
      return button;
    };
    // Fuel and start occupy the same row as attack and defend and overlap them, so only one pair
    // may be visible at a time. SetActions keeps to that.
    view.startButton = start("StartButton", "START", {165.0f, -215.0f});
    view.attackButton = start("AttackButton", "ATTACK", {-155.0f, -215.0f});
    view.defendButton = start("DefendButton", "DEFEND", {155.0f, -215.0f});
    // A highlight shares its button's centre and is 300 wide against 280, so it stands out by 10
    // on either side. It stays hidden until something activates it.
    auto highlight = [t](const std::string& name, Vector2 position) {
      RectTransform* node = ViewTemplate::Node(name, t, position, {300.0f, 110.0f});
      auto* h = node->gameObject()->AddComponent<ButtonHighlight>();
      node->gameObject()->SetActive(false);
      return h;
    };
    view.OnboardingAttackButtonHighlight = highlight("AttackHighlight", {-155.0f, -215.0f});
    view.OnboardingDefendButtonHighlight = highlight("DefendHighlight", {155.0f, -215.0f});
  });
}

}  // namespace cv
