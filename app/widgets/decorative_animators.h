#pragma once
// Two decorative animators placed in view templates.
#include <memory>

#include "platform/math/quaternion.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace cv {

// Moves the hexagon pattern's mask; an authored animation drives MaskOffset.
class HexagonPatternAnimation : public Component {
 public:
  std::shared_ptr<Material> HexagonMaterial;
  bool animationState = false;  // authored; not read
  Vector2 MaskOffset;

 protected:
  void Update() override;
};

// Spins its object about its own axis until stopped.
class SimpleRotator : public Component {
 public:
  Vector3 axis{0.0f, 0.0f, 1.0f};
  float rotationSpeed = 0.0f;  // degrees per second
  bool running = false;
  Quaternion orignalRotation;

  void SetRotationSpeed(float speed) { rotationSpeed = speed; }
  // Puts back the rotation it had when it started; nothing starts it again.
  void Stop();

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace cv
