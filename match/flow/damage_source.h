#pragma once
// Who caused damage, and with what. It travels inside the damage and
// destruction events of the match, so it lives with the match messages.
#include <cstdint>

#include "match/schema/scheme.h"

namespace cv {

enum class DamageType : std::int16_t { None = 0, Missile = 1, MachineGun = 2 };

struct DamageSource {
  std::int32_t jetIndex = -1;  // roster index of the jet that caused it; -1: nobody
  DamageType damageType = DamageType::None;

  // jetIndex as int32, then the type as int16.
  void OnSerialize(Scheme& scheme) {
    scheme.Set(jetIndex);
    auto type = static_cast<std::int16_t>(damageType);
    scheme.Set(type);
    damageType = static_cast<DamageType>(type);
  }
  friend bool operator==(const DamageSource&, const DamageSource&) = default;
};

}  // namespace cv
