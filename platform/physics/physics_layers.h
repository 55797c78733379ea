#pragma once
// Named physics layers and the 32-bit masks built from them. A layer is an
// index 0..31; its bit in a mask is 1 << index. The table is fixed for the
// program: every world uses the same names, each world keeps its own
// collision matrix (PhysicsWorld::IgnoreLayerCollision).
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace cv {

namespace PhysicsLayer {
inline constexpr int Default = 0;
inline constexpr int Water = 4;
inline constexpr int Echo = 8;
inline constexpr int Bullet = 9;
inline constexpr int Missile = 10;
inline constexpr int Plane = 11;
// Chest models during the opening ceremony.
inline constexpr int Lootbox = 12;
inline constexpr int Count = 32;
}  // namespace PhysicsLayer

struct LayerMask {
  static constexpr std::int32_t Nothing = 0;
  static constexpr std::int32_t AllLayers = -1;

  std::int32_t value = Nothing;

  constexpr LayerMask() = default;
  constexpr LayerMask(std::int32_t v) : value(v) {}
  constexpr operator std::int32_t() const { return value; }

  // True when the mask holds the layer; false for layers outside 0..31.
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < PhysicsLayer::Count &&
           ((static_cast<std::uint32_t>(value) >> layer) & 1u) != 0;
  }
  static constexpr std::int32_t Bit(int layer) {
    return layer >= 0 && layer < PhysicsLayer::Count
               ? static_cast<std::int32_t>(1u << static_cast<unsigned>(layer))
               : 0;
  }

  // -1 for a name that is not a layer.
  static int NameToLayer(std::string_view name);
  // "" for an unnamed or out-of-range layer.
  static std::string_view LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static std::int32_t GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace cv
