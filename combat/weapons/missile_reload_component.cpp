/*
 * Finds a launch charge by tick and takes ammo from slots; the launching code must set the
 * charge's new ticks itself.
 */
#include "combat/weapons/missile_reload_component.h"

#include <algorithm>

namespace cv {

MissileReloadComponent::Charge* MissileReloadComponent::GetReadyCharge(std::int32_t tick) {
  for (auto& charge : charges)
    if (charge.readyTick <= tick) return &charge;
  return nullptr;
}

void MissileReloadComponent::Shoot(Slot& slot) {
  slot.ammo = std::max(slot.ammo - 1, 0);
  OnShot.Raise(slot.missileId);
}

}  // namespace cv
