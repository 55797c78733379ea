/*
 * Looks layer names up in both directions in one table built at compile time, and folds names into
 * masks through the same lookup.
 */
#include "platform/physics/physics_layers.h"

#include <array>

namespace cv {
namespace {

constexpr std::array<std::string_view, PhysicsLayer::Count> MakeNames() {
  std::array<std::string_view, PhysicsLayer::Count> names{};
  names[PhysicsLayer::Default] = "Default";
  names[PhysicsLayer::Water] = "Water";
  names[PhysicsLayer::Echo] = "Echo";
  names[PhysicsLayer::Bullet] = "Bullet";
  names[PhysicsLayer::Missile] = "Missile";
  names[PhysicsLayer::Plane] = "Plane";
  names[PhysicsLayer::Lootbox] = "Lootbox";
  return names;
}

constexpr auto kLayerNames = MakeNames();

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty views, so without this check an empty name would match index 1, the
  // first gap.
  if (name.empty()) return -1;
  for (int i = 0; i < PhysicsLayer::Count; ++i) {
    if (kLayerNames[i] == name) return i;
  }
  return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= PhysicsLayer::Count) return {};
  return kLayerNames[layer];
}

std::int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  std::int32_t mask = 0;
  // An unknown name comes back as -1, which Bit turns into 0; "Water" and "Echo" give 16 | 256 =
  // 272.
  for (auto name : names) mask |= Bit(NameToLayer(name));
  return mask;
}

}  // namespace cv
