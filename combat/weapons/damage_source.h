#pragma once
// Who caused damage, and with what. Travels inline in the damage and
// destruction events: jetIndex as int32, then damageType as int16.
#include <cstdint>

#include "match/schema/scheme.h"

namespace cv {

enum class DamageType : std::int32_t { None = 0, Missile = 1, MachineGun = 2 };

struct DamageSource {
  std::int32_t jetIndex = -1;
  DamageType damageType = DamageType::None;

  void OnSerialize(Scheme& scheme) {
    scheme.Set(jetIndex);
    auto type = static_cast<std::int16_t>(damageType);
    scheme.Set(type);
    damageType = static_cast<DamageType>(type);
  }
  friend bool operator==(const DamageSource&, const DamageSource&) = default;
};

}  // namespace cv
