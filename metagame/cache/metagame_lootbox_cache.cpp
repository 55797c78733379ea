/*
 * Holds the player's lootboxes in a vector that keeps their received order. UpdateCache converts a
 * whole list and takes it at any length, while TryAddLootbox is where the configured limit is
 * enforced. Changes to the list notify observers, and a removal raises the claim event after that.
 */
#include "metagame/cache/metagame_lootbox_cache.h"

#include <algorithm>
#include <stdexcept>

#include "shell/log/logger.h"
#include "metagame/data/item_data.h"

namespace cv {

std::optional<MetagameLootbox> MetagameLootboxCache::FromMessage(const protos::Lootbox& message) {
  try {
    // FromString throws for a quality it does not know; the catch below turns that into an empty
    // result, so the caller skips one box.
    return MetagameLootbox{message.lootboxid(), &LootboxQuality::FromString(message.quality())};
  } catch (const std::invalid_argument& e) {
    Logger::Error("[MetagameLootboxCache] {0}; lootbox {1} dropped", e.what(), message.lootboxid());
    return std::nullopt;
  }
}

void MetagameLootboxCache::UpdateCache(const google::protobuf::RepeatedPtrField<protos::Lootbox>& lootboxes) {
  lootboxes_.clear();
  for (const protos::Lootbox& message : lootboxes)
    if (auto box = FromMessage(message)) lootboxes_.push_back(std::move(*box));
  NotifyObservers();
}

bool MetagameLootboxCache::TryAddLootbox(MetagameLootbox lootbox) {
  const LootboxData* data = configCollection_.Lootbox();
  // A negative limit is raised to 0 before the cast, since -1 as an unsigned size would be a huge
  // limit. Without a config the limit is 0 and each box is refused.
  const std::size_t limit = data ? static_cast<std::size_t>(std::max(0, data->InventoryLimit())) : 0;
  if (lootboxes_.size() >= limit) return false;
  lootboxes_.push_back(std::move(lootbox));
  NotifyObservers();
  return true;
}

void MetagameLootboxCache::RemoveLootbox(const std::string& lootboxId) {
  auto it = std::find_if(lootboxes_.begin(), lootboxes_.end(),
                         [&](const MetagameLootbox& box) { return box.Id == lootboxId; });
  if (it == lootboxes_.end()) return;
  lootboxes_.erase(it);
  NotifyObservers();
  OnLootboxClaimed.Raise();
}

}  // namespace cv
