/*
 * Two per-frame animators: one pushes a texture offset into a material, the other turns its object
 * for as long as running is set.
 */
#include "app/widgets/decorative_animators.h"

#include "platform/scene/time.h"
#include "platform/scene/transform.h"

namespace cv {

void HexagonPatternAnimation::Update() {
  if (HexagonMaterial) HexagonMaterial->SetTextureOffset("_SecondTex", MaskOffset);
}

void SimpleRotator::Start() {
  if (running) return;
  running = true;
  orignalRotation = transform()->localRotation();
}

void SimpleRotator::Update() {
  if (!running) return;
  // Scaling by the frame time keeps the speed independent of the frame rate: 90 degrees per second
  // over 0.02 s turns 1.8 degrees.
  transform()->SetLocalRotation(transform()->localRotation() *
                                Quaternion::AngleAxis(rotationSpeed * Time::deltaTime(), axis));
}

void SimpleRotator::Stop() {
  if (!running) return;
  running = false;
  transform()->SetLocalRotation(orignalRotation);
}

}  // namespace cv
