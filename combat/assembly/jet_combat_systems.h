#pragma once
// The health, missile, flare, enhancement and consumable parts of a jet,
// added by the jet factory after the guns (their order matters: each system
// finds the ones before it when it wakes).
#include <cstdint>

#include "combat/data/enhancement_data.h"
#include "combat/data/jet_health_data.h"
#include "combat/data/jet_tuning_data.h"
#include "match/net/clock.h"
#include "platform/scene/game_object.h"

namespace cv {

struct JetCombatContext {
  const MissileData* missileData = nullptr;
  const FlareData* flareData = nullptr;
  const JetHealthData* jetHealthData = nullptr;
  const EnhancementData* enhancementData = nullptr;
  // Missiles that may reload at the same time.
  std::int32_t missileCharges = 1;
};

// Adds, in this order: MissileReloadComponent, FlareComponent,
// EnhancementComponent, JetMissileSystem, JetFlareSystem,
// JetEnhancementSystem, JetHealthSystem, ConsumableSystem.
void AddJetCombatSystems(GameObject& jet, const JetCombatContext& context, Clock* clock,
                         const JetWeaponData* jetWeaponData);

}  // namespace cv
