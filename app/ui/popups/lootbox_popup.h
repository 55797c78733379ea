#pragma once
// The lootbox popup as the screens that open it reach it; the lootbox
// screens implement it. The store sells a chest through it.
#include "app/model/metagame_records.h"

namespace cv {

class ILootboxPopupViewController {
 public:
  // The template the factory makes the popup's view from.
  static constexpr const char* TemplateName = "LootboxPopupView";

  virtual ~ILootboxPopupViewController() = default;
  // Offers a chest of that quality for sale; called before presenting.
  virtual void SetupPurchase(const LootboxQuality& quality) = 0;
};

}  // namespace cv
