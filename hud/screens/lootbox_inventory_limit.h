#pragma once
// The configured lootbox inventory limit, none without the lootbox data.
// Apart so that the metagame's item catalogue stays out of the HUD's
// translation units (it declares enhancement types of its own).
#include <cstdint>
#include <optional>

namespace cv {

class RemoteConfigCollection;

std::optional<std::int32_t> LootboxInventoryLimit(const RemoteConfigCollection& configs);

}  // namespace cv
