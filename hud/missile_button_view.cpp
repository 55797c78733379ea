/*
 * Connects the launch and switch buttons to the jet and redraws them from its reload state. Setup
 * stores the components and subscribes to both buttons and to the missile system's shots. Presses
 * then go through Launch and Switch, which share currentSlotIndex with Update. The tokens kept
 * from Setup let Unsubscribe undo it.
 */
#include "hud/missile_button_view.h"

#include "match/net/net_time.h"

namespace cv {

void MissileButtonView::Setup(InputComponent* input, MissileReloadComponent* reload, TargetComponent* target,
                              JetMissileSystem* missileSystem, std::function<void()> swapCallback) {
  // Runs before the references are replaced: it needs the old missile system to remove the old
  // shot listener, and a second Setup would otherwise leave each press handled twice.
  Unsubscribe();
  inputComponent = input;
  missileReloadComponent = reload;
  targetComponent = target;
  jetMissileSystem = missileSystem;
  swapMissileClickCallback = std::move(swapCallback);
  if (Button* launch = missileLaunchButton.Get()) launchToken_ = launch->onClick.AddListener([this] { Launch(); });
  if (Button* swap = missileSwapButton.Get()) swapToken_ = swap->onClick.AddListener([this] { Switch(); });
  // A shot lets the automatic missile targeting move on to the next target at once.
  if (missileSystem)
    shotToken_ = missileSystem->OnShot.Add([this](MissileComponent*, std::int32_t) {
      if (TargetComponent* t = targetComponent.Get()) t->timeUnlocking = 9999.0f;
    });
}

void MissileButtonView::Launch() {
  if (InputComponent* input = inputComponent.Get()) input->ShootMissile(currentSlotIndex);
  OnMissileButtonPressed.Raise();
}

void MissileButtonView::Switch() {
  MissileReloadComponent* reload = missileReloadComponent.Get();
  const auto slots = reload ? static_cast<std::int32_t>(reload->slots.size()) : 0;
  // Wraps round: with three slots, 2 becomes (2 + 1) % 3 = 0. Without slots the index stays, which
  // also avoids a modulo by zero. The callback runs afterwards, so it sees the new index.
  if (slots > 0) currentSlotIndex = (currentSlotIndex + 1) % slots;
  if (swapMissileClickCallback) swapMissileClickCallback();
}

void MissileButtonView::ChangeMissileIconAndColor(const SpritePtr& iconSprite, const Color& newTextColor) {
  if (Image* image = missileImage.Get()) image->SetSprite(iconSprite);
  if (Image* overlay = overlayImage.Get()) overlay->SetColor(Color(newTextColor.r, newTextColor.g, newTextColor.b, 0.4f));
  // Reaches the ammunition text on the next Update that gets past the slot check.
  textColor = newTextColor;
}

void MissileButtonView::Update() {
  MissileReloadComponent* reload = missileReloadComponent.Get();
  // With no reload component or an index outside the slots, the button keeps its last look.
  if (!reload || currentSlotIndex < 0 || currentSlotIndex >= static_cast<std::int32_t>(reload->slots.size())) return;
  const MissileReloadComponent::Slot& slot = reload->slots[static_cast<std::size_t>(currentSlotIndex)];
  const std::int32_t tick = NetTime::tick;
  // Ammunition belongs to the slot, but the charges are shared by all slots, so both have to be
  // there.
  const bool ready = !slot.Empty() && reload->GetReadyCharge(tick) != nullptr;
  const Color imageColor = ready ? Color::white() : Color::gray();
  if (Image* image = buttonImage.Get()) image->SetColor(imageColor);
  if (Image* image = missileImage.Get()) image->SetColor(imageColor);
  for (std::size_t i = 0; i < chargeImages.size() && i < reload->charges.size(); ++i) {
    const MissileReloadComponent::Charge& charge = reload->charges[i];
    // A charge started at tick 100 and ready at 300 shows (150 - 100) / 200 = 0.25 at tick 150.
    // Equal ticks count as full and never reach the division.
    const float fill = charge.readyTick == charge.startTick
                           ? 1.0f
                           : static_cast<float>(tick - charge.startTick) /
                                 static_cast<float>(charge.readyTick - charge.startTick);
    if (Image* image = chargeImages[i].Get()) image->SetFillAmount(fill);
  }
  if (Text* ammo = ammoText.Get()) {
    ammo->SetText(slot.infinite ? "∞" : std::to_string(slot.ammo));
    ammo->SetColor(ready ? textColor : textColor * 0.75f);
  }
}

// A zero token means no listener, so calling this before Setup or twice in a row removes nothing.
void MissileButtonView::Unsubscribe() {
  if (Button* launch = missileLaunchButton.Get(); launch && launchToken_) launch->onClick.RemoveListener(launchToken_);
  if (Button* swap = missileSwapButton.Get(); swap && swapToken_) swap->onClick.RemoveListener(swapToken_);
  if (JetMissileSystem* system = jetMissileSystem.Get(); system && shotToken_) system->OnShot.Remove(shotToken_);
  launchToken_ = swapToken_ = shotToken_ = 0;
}

// The listeners capture this view, so they must not outlive it.
void MissileButtonView::OnDestroy() { Unsubscribe(); }

}  // namespace cv
