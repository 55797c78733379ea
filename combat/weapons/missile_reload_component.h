#pragma once
// A jet's missile slots (authored ones plus one per missile consumable of the
// loadout) and its reload charges. A charge is busy from a launch until its
// readyTick; charges are taken in array order, so with two charges two
// missiles leave back to back and a third waits for the first charge.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/scene/component.h"

namespace cv {

class MissileReloadComponent : public Component {
 public:
  struct Charge {
    std::int32_t readyTick = 0;
    std::int32_t startTick = 0;
  };

  struct Slot {
    Slot() = default;
    Slot(std::string id, std::int32_t count) : missileId(std::move(id)), ammo(count) {}
    std::string missileId;
    std::int32_t ammo = 0;
    bool infinite = false;
    // An infinite slot never empties (its ammo still counts down to 0).
    bool Empty() const { return !infinite && ammo <= 0; }
  };

  std::vector<Charge> charges{Charge{}};
  std::vector<Slot> slots;

  // The first charge ready at `tick`; null while all are reloading.
  Charge* GetReadyCharge(std::int32_t tick);
  // One missile leaves the slot (ammo never below 0).
  void Shoot(Slot& slot);

  // The missile id of the slot that fired.
  Event<const std::string&> OnShot;
};

}  // namespace cv
