/*
 * Looks up a per-match limit in the remote settings, choosing the source by consumable type. Every
 * pointer on the way is checked first, so a missing section or record gives 0 rather than a crash.
 */
#include "hangar/loadout/consumable_caps.h"

#include "shell/config/remote_config.h"
#include "combat/data/enhancement_data.h"
#include "combat/data/jet_tuning_data.h"

namespace cv {

std::int32_t ConsumableCaps::MaxPerMatch(const RemoteConfigCollection* configs, ConsumableType type,
                                         const std::string& itemId) {
  if (!configs) return 0;
  switch (type) {
    case ConsumableType::Missile:
      return configs->Missile() ? configs->Missile()->MaxPerMatch() : 0;
    case ConsumableType::Countermeasure:
      return configs->PlayerFlare() ? configs->PlayerFlare()->MaxPerMatch() : 0;
    // Only this branch reads itemId; missiles and countermeasures share one limit across their
    // category.
    case ConsumableType::Enhancement: {
      const Enhancement* enhancement = configs->Enhancements() ? configs->Enhancements()->GetEnhancementById(itemId)
                                                               : nullptr;
      return enhancement ? enhancement->MaxPerMatch : 0;
    }
    default:
      return 0;
  }
}

}  // namespace cv
