/*
 * Links the flare button to the jet's input, its flares and the missiles coming at it. Setup takes
 * the components and subscribes to clicks and shots; Update then polls the cool-down and the
 * closest missile every frame, while the count changes through SetAmount and on each shot. A press
 * goes to the input component and is also raised as OnFlareUsed for the owner.
 */
#include "hud/flare_button.h"

#include <cmath>
#include <limits>

#include "combat/weapons/missile_component.h"
#include "hud/hud_consumables.h"

namespace cv {

void FlareButton::Setup(const HudConsumable* flare, InputComponent* input, FlareComponent* flares,
                        TargetableComponent* targetable) {
  // Comes first because it needs the old flareComponent to remove the old shot handler; after the
  // assignments below, the old token would go to the new component.
  Unsubscribe();
  if (flare)
    if (Image* image = icon.Get()) image->SetSprite(flare->flatIcon);
  inputComponent = input;
  flareComponent = flares;
  targetableComponent = targetable;
  if (flares) shotToken_ = flares->OnShot.Add([this](const std::string& id) { UpdateAmount(id); });
  if (Button* b = button.Get()) clickToken_ = b->onClick.AddListener([this] { Press(); });
}

void FlareButton::Press() {
  if (InputComponent* input = inputComponent.Get()) input->UseFlare();
  OnFlareUsed.Raise();
}

void FlareButton::SetAmount(int amount) {
  if (Text* text = amountText.Get()) text->SetText(std::to_string(amount));
}

void FlareButton::UpdateAmount(const std::string&) {
  if (FlareComponent* flares = flareComponent.Get()) SetAmount(flares->amount);
}

void FlareButton::Update() {
  if (FlareComponent* flares = flareComponent.Get()) {
    if (Text* text = cooldownText.Get()) {
      const bool cooling = flares->cooldown > 0.0f;
      text->gameObject()->SetActive(cooling);
      // Rounded up, so 2.1 shows as 3 and a running cool-down never shows 0.
      if (cooling) text->SetText(std::to_string(static_cast<int>(std::ceil(flares->cooldown))));
    }
  }
  TargetableComponent* targetable = targetableComponent.Get();
  Button* b = button.Get();
  if (targetable && targetable->HasMissile()) {
    // The missile nearest now decides, by where it will be.
    const MissileComponent* missile = targetable->ClosestMissile();
    // Having no closest missile counts as infinitely far, which keeps the highlight off.
    const float d = missile ? Vector3::Distance(missile->PredictedPosition(), targetable->Position())
                            : std::numeric_limits<float>::infinity();
    const bool near = flareData && d <= flareData->MaxDistance();
    if (GameObject* h = highlight.Get()) h->SetActive(near);
    if (Image* bg = buttonBg.Get()) bg->SetSprite(near ? highlightBg : normalBg);
    // Distance matters only for the highlight: a missile at any range enables the button.
    if (b) b->SetInteractable(true);
    if (Image* image = icon.Get()) image->SetColor(Color::white());
  } else {
    if (GameObject* h = highlight.Get()) h->SetActive(false);
    if (b) b->SetInteractable(false);
    if (Image* bg = buttonBg.Get()) bg->SetSprite(normalBg);
    if (Image* image = icon.Get()) image->SetColor(disabledColor);
  }
}

void FlareButton::Unsubscribe() {
  if (Button* b = button.Get(); b && clickToken_) b->onClick.RemoveListener(clickToken_);
  if (FlareComponent* flares = flareComponent.Get(); flares && shotToken_) flares->OnShot.Remove(shotToken_);
  clickToken_ = shotToken_ = 0;
}

void FlareButton::OnDestroy() { Unsubscribe(); }

}  // namespace cv
