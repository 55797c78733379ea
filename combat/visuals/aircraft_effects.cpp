/*
 * Drives the small visual effects of an aircraft model. The components work independently: callers
 * start a flash or a fade or pass in thrust values, and the flash, the fader and the bound part
 * then advance in their own Update. Flash and fader switch off their own object when they finish,
 * and the afterburner acts only when called.
 */
#include "combat/visuals/aircraft_effects.h"

#include <algorithm>

#include "platform/scene/time.h"

namespace cv {

// Each shot adds 30 degrees, so the same angle returns after 12 shots. A shot during a flash
// restarts the full 0.02 s.
void MuzzleFlashVisual::Flash() {
  Vector3 euler = transform()->eulerAngles();
  euler.z += 30.0f;
  transform()->SetEulerAngles(euler);
  flashTimer = FlashDuration;
  gameObject()->SetActive(true);
}

void MuzzleFlashVisual::Update() {
  flashTimer -= Time::deltaTime();
  if (flashTimer <= 0.0f) gameObject()->SetActive(false);
}

void AfterburnerEffect::CollectRenderers() {
  renderers.clear();
  if (Transform* container = flameRenderersContainer.Get())
    for (Renderer* r : container->gameObject()->GetComponentsInChildren<Renderer>(true)) renderers.emplace_back(r);
}

void AfterburnerEffect::Setup() {
  SetThinSmoke(false);
  SetAfterburnerIntensity(0.0f);
}

// Reaches only the renderers gathered earlier, so CollectRenderers must run first. The value goes
// through a property block, which leaves the flames' material itself unchanged.
void AfterburnerEffect::SetAfterburnerIntensity(float intensity) {
  static const std::string kSpeedPercent = "_Speedpercent";
  materialPropertyBlock.SetFloat(kSpeedPercent, intensity);
  for (const auto& r : renderers)
    if (Renderer* renderer = r.Get()) renderer->SetPropertyBlock(materialPropertyBlock);
}

void AfterburnerEffect::SetThinSmoke(bool active) {
  if (ParticleSystem* smoke = thinSmoke.Get()) smoke->gameObject()->SetActive(active);
}

void AfterburnerEffect::SetThickSmoke(float currentThrust, float thrustChangeSpeed) {
  ParticleSystem* smoke = thickSmoke.Get();
  if (!smoke) return;
  if (currentThrust > 0.2f) {
    // Stopped and cleared, with everything below it (this runs every frame
    // of a jet at speed; the systems do not touch one another, so system by
    // system is the same as stopping the whole tree and then clearing it).
    smoke->StopAndClearTree();
  } else if (!smoke->isPlaying() && thrustChangeSpeed <= -thickSmokeThreshold) {
    smoke->Play(true);
  }
}

void AfterburnerEffect::SetPause(bool pause) {
  ParticleSystem* thin = thinSmoke.Get();
  ParticleSystem* thick = thickSmoke.Get();
  if (pause) {
    if (thin) thin->Pause(true);
    // Thick smoke is paused only if it was playing, so resuming by isPaused does not start smoke
    // that was off before the pause.
    if (thick && thick->isPlaying()) thick->Pause(true);
  } else {
    if (thin) thin->Play(true);
    if (thick && thick->isPaused()) thick->Play(true);
  }
}

// No work until a fade starts (one may start before a loading scene wakes it).
void VFXMeshGroupFader::Awake() {
  if (!materialInstance) SetEnabled(false);
}

void VFXMeshGroupFader::SetActiveWithFade(bool inout) {
  if (!materialInstance) {
    materialInstance = std::make_shared<Material>(targetMaterial ? *targetMaterial : Material());
    // The material's own colour is kept, because Update writes its red, green and blue back and
    // replaces only the alpha.
    color = materialInstance->GetColor(propertyName);
    SetEnabled(true);
    for (const auto& r : targetRenderers)
      if (Renderer* renderer = r.Get()) renderer->SetSharedMaterial(materialInstance);
  }
  const float now = Time::realtimeSinceStartup();
  if (inout) {
    gameObject()->SetActive(true);
    startTime = now;
    endTime = now + fadeTime;
  } else {
    SetEnabled(true);
    // A fade-out swaps the two times, which makes the span negative. With fadeTime 0.3, the alpha
    // after 0.1 s is -0.2 / -0.3, about 0.67, and it reaches 0 after 0.3 s.
    startTime = now + fadeTime;
    endTime = now;
  }
}

void VFXMeshGroupFader::Update() {
  const float now = Time::realtimeSinceStartup();
  const float span = endTime - startTime;
  // Equal times would divide by zero, so they count as full alpha.
  index = span == 0.0f ? 1.0f : std::clamp((now - startTime) / span, 0.0f, 1.0f);
  if (materialInstance) materialInstance->SetColor(propertyName, Color(color.r, color.g, color.b, index));
  // A finished fade-in stops further updates, which is why a fade-out enables the component again.
  if (index == 1.0f) SetEnabled(false);
  else if (index == 0.0f) gameObject()->SetActive(false);
}

void VFXMeshGroupFader::OnDestroy() { materialInstance.reset(); }

void AircraftPartTransformBind::Update() {
  if (!isBinded) return;
  // Only the position follows; the part's own rotation is untouched. A rest position of (1, 0, 0)
  // becomes (-1, 0, 0) when the piece has turned 180 degrees about z.
  if (Transform* bound = bindedTransform.Get()) transform()->SetLocalPosition(bound->localRotation() * defaultLocalPosition);
}

}  // namespace cv
