#pragma once
// Payloads of the input routes. One sync message:
//
//   bytes  field
//   2      inputScheme       int16, widened back with sign
//   1      flags             invertAxisY, steerActive, braking, shooting (bits 0..3)
//   12     rotation          3 floats
//   8      steerDirection    2 floats
//   4      propulsion        float
//   12     targetPosition    3 floats
//   4      targetId          int32
//   = 43
//
// The flags byte stands where its first bit (invertAxisY) is written.
#include <cstdint>

#include "match/net/input_component.h"
#include "match/schema/scheme.h"

namespace cv {

struct InputSyncArgs {
  std::int32_t inputScheme = 0;
  bool invertAxisY = false;
  Vector3 rotation;
  Vector2 steerDirection;
  bool steerActive = false;
  bool braking = false;
  float propulsion = 0.0f;
  Vector3 targetPosition;
  std::int32_t targetId = -1;
  bool shooting = false;

  static InputSyncArgs From(const InputComponent::Snapshot& s) {
    InputSyncArgs a;
    a.inputScheme = static_cast<std::int32_t>(s.inputScheme);
    a.invertAxisY = s.invertAxisY;
    a.rotation = s.rotation;
    a.steerDirection = s.steerDirection;
    a.steerActive = s.steerActive;
    a.braking = s.braking;
    a.propulsion = s.propulsion;
    a.targetPosition = s.targetPosition;
    a.targetId = s.targetId;
    a.shooting = s.shooting;
    return a;
  }

  InputComponent::Snapshot ToSnapshot() const {
    InputComponent::Snapshot s;
    s.inputScheme = static_cast<InputScheme>(inputScheme);
    s.invertAxisY = invertAxisY;
    s.rotation = rotation;
    s.steerDirection = steerDirection;
    s.steerActive = steerActive;
    s.braking = braking;
    s.propulsion = propulsion;
    s.targetPosition = targetPosition;
    s.targetId = targetId;
    s.shooting = shooting;
    return s;
  }

  void OnSerialize(Scheme& scheme) {
    auto narrow = static_cast<std::int16_t>(inputScheme);
    scheme.Set(narrow);
    inputScheme = narrow;
    scheme.Set(invertAxisY);
    scheme.Set(rotation);
    scheme.Set(steerDirection);
    scheme.Set(steerActive);
    scheme.Set(braking);
    scheme.Set(propulsion);
    scheme.Set(targetPosition);
    scheme.Set(targetId);
    scheme.Set(shooting);
  }
};

struct InputShootMissileArgs {
  std::int32_t slotIndex = 0;
  std::int32_t shotIndex = 0;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(slotIndex);
    scheme.Set(shotIndex);
  }
};

}  // namespace cv
