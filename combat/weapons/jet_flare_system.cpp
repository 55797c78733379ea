/*
 * Awake looks up the jet's components, OnEnable ties Shoot to the input's flare request, and
 * Update runs down the wait that Shoot sets.
 */
#include "combat/weapons/jet_flare_system.h"

#include <algorithm>

#include "platform/scene/time.h"

namespace cv {

void JetFlareSystem::Awake() {
  inputComponent = GetComponent<InputComponent>();
  flareComponent = GetComponent<FlareComponent>();
}

void JetFlareSystem::OnEnable() {
  if (inputComponent) useFlare_ = EventSubscription<>(inputComponent->OnUseFlare, [this] { Shoot(); });
}

void JetFlareSystem::Update() {
  if (flareComponent) flareComponent->cooldown = std::max(flareComponent->cooldown - Time::deltaTime(), 0.0f);
}

void JetFlareSystem::Shoot() {
  FlareComponent* flares = flareComponent.Get();
  if (!flares || !flareData || flares->amount <= 0 || flares->cooldown > 0.0f) return;
  // Amount and cool-down are settled before the component's Shoot, so whatever that sets off
  // already sees the flare as spent.
  flares->amount -= 1;
  flares->cooldown = flareData->Cooldown();
  flares->Shoot(flareData->ConsumableId());
}

}  // namespace cv
