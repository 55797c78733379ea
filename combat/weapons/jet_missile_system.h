#pragma once
#include "combat/jets/jet_system.h"

namespace cv {

class JetMissileSystem : public JetSystem {
 public:
  float damageMultiplier = 1.0f;
  void ApplyDamageMultiplier(float factor) { damageMultiplier *= factor; }
};

}  // namespace cv
