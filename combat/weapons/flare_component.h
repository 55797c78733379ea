#pragma once
// A jet's flares: how many are left and the cool-down before the next one.
// A released flare is announced on OnShot; every missile homing on the jet
// listens (and is deflected when close enough), as do the jet's sync, its
// consumable count and its flare effect.
#include <cstdint>
#include <string>

#include "platform/core/event.h"
#include "platform/scene/component.h"

namespace cv {

class FlareComponent : public Component {
 public:
  float cooldown = 0.0f;     // seconds
  std::int32_t amount = 0;   // flares left (from the loadout)

  void Shoot(const std::string& flareId) { OnShot.Raise(flareId); }

  // The flare's consumable id.
  Event<const std::string&> OnShot;
};

}  // namespace cv
