/*
 * Fits a new jet with its combat components in one pass, handing each the tuning record it works
 * from. The records arrive as plain pointers and are passed on without a null check.
 */
#include "combat/assembly/jet_combat_systems.h"

#include <algorithm>

#include "combat/health/consumable_system.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/jet_enhancement_system.h"
#include "combat/health/jet_health_system.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/jet_flare_system.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_reload_component.h"

namespace cv {

void AddJetCombatSystems(GameObject& jet, const JetCombatContext& context, Clock* clock,
                         const JetWeaponData* jetWeaponData) {
  auto* reload = jet.AddComponent<MissileReloadComponent>();
  // One default entry per missile that can reload at once, with a floor of one: a count of 3 gives
  // three entries, 0 or -2 gives one. Without the floor, a negative count would become a huge size
  // in the cast.
  reload->charges.assign(static_cast<std::size_t>(std::max(context.missileCharges, 1)), {});
  jet.AddComponent<FlareComponent>();
  jet.AddComponent<EnhancementComponent>()->enhancementData = context.enhancementData;
  auto* missiles = jet.AddComponent<JetMissileSystem>();
  missiles->jetWeaponData = jetWeaponData;
  missiles->missileData = context.missileData;
  missiles->clock = clock;
  jet.AddComponent<JetFlareSystem>()->flareData = context.flareData;
  jet.AddComponent<JetEnhancementSystem>();
  jet.AddComponent<JetHealthSystem>()->jetHealthData = context.jetHealthData;
  jet.AddComponent<ConsumableSystem>();
}

}  // namespace cv
