#pragma once
// What the battle screen needs of the consumables inventory it opens through
// the screen factory: a category in focus at a strip slot, and word when it
// closes. The inventory popup (menus/inventory) implements it; the battle
// screen, below the menus, only knows this.
#include "platform/core/event.h"

namespace cv {

class ILoadoutPicker {
 public:
  virtual ~ILoadoutPicker() = default;

  // Put a category in focus at a strip slot; an empty slot focuses slot 0.
  virtual void ShowMissiles(int loadoutIndex) = 0;
  virtual void ShowCountermeasures(int loadoutIndex) = 0;
  virtual void ShowEnhancements(int loadoutIndex) = 0;

  // Raised once the picker was dismissed.
  virtual Event<>& Closed() = 0;
};

}  // namespace cv
