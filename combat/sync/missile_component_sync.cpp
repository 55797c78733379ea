/*
 * Gives the id of a missile's target, or -1 without missile or target.
 */
#include "combat/sync/missile_component_sync.h"

#include "combat/jets/targeting.h"

namespace cv {

std::int32_t SyncedMissileComponent::TargetId() const {
  const TargetableComponent* target = missile_ ? missile_->Target() : nullptr;
  return target ? target->id : -1;
}

}  // namespace cv
