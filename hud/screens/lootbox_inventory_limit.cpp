/*
 * Reads the inventory limit from the remote lootbox data, giving no value while that data is
 * absent.
 */
#include "hud/screens/lootbox_inventory_limit.h"

#include "app/config/remote_config.h"
#include "metagame/data/item_data.h"

namespace cv {

std::optional<std::int32_t> LootboxInventoryLimit(const RemoteConfigCollection& configs) {
  const LootboxData* data = configs.lootboxData.Get();
  if (!data) return std::nullopt;
  return data->InventoryLimit();
}

}  // namespace cv
