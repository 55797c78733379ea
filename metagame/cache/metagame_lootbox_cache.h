#pragma once
// The unopened lootboxes the player owns, in the backend's order, limited
// by the configured inventory size.
#include <optional>
#include <string>
#include <vector>

#include "shell/config/remote_config.h"
#include "app/model/metagame_caches.h"
#include "lootbox.pb.h"

namespace cv {

class MetagameLootboxCache final : public IMetagameLootboxCache {
 public:
  explicit MetagameLootboxCache(const RemoteConfigCollection& configCollection) : configCollection_(configCollection) {}

  // The box of a message; none (logged) for a quality no LootboxQuality names.
  static std::optional<MetagameLootbox> FromMessage(const protos::Lootbox& message);

  // Replaces the list. A box of an unknown quality is logged and left out:
  // one bad entry must not fail the whole login.
  void UpdateCache(const google::protobuf::RepeatedPtrField<protos::Lootbox>& lootboxes);
  const std::vector<MetagameLootbox>& lootboxes() const override { return lootboxes_; }

  // False, changing nothing, when the inventory is full (a match reward is
  // then dropped locally).
  bool TryAddLootbox(MetagameLootbox lootbox);
  // Removes the first box of that id, notifies, then raises OnLootboxClaimed;
  // nothing for an id not held.
  void RemoveLootbox(const std::string& lootboxId);

 private:
  const RemoteConfigCollection& configCollection_;
  std::vector<MetagameLootbox> lootboxes_;
};

}  // namespace cv
