/*
 * Moves the sea, steps sprite sheets and applies afterburner values. The water finds its jet once
 * in Start and follows it while it lives. AfterburnerParticles passes its setup and pause on to
 * its sheet animators, which otherwise render from their own Update.
 */
#include "combat/visuals/scene_effects.h"

#include <cmath>

#include "platform/scene/time.h"

namespace cv {

void WaterSystem::Start() {
  const auto& jets = ComponentsContainer<PlayerJetComponent>::List();
  if (!jets.empty()) playerJet = jets.front();
}

void WaterSystem::Update() {
  if (const PlayerJetComponent* jet = playerJet.Get()) {
    const Vector3 p = jet->transform()->position();
    transform()->SetPosition({p.x, 0.0f, p.z});
  }
}

void AnimatedTextureUVs::Refresh() {
  renderer = GetComponent<Renderer>();
  size = {1.0f / static_cast<float>(std::max(1, uvTieX)), 1.0f / static_cast<float>(std::max(1, uvTieY))};
}

void AnimatedTextureUVs::Update() {
  if (!isPaused) Render();
}

void AnimatedTextureUVs::Render() {
  const int frames = std::max(1, uvTieX * uvTieY);
  const int i = static_cast<int>(std::floor(Time::time() * static_cast<float>(fps))) % frames;
  // Stored only after a successful write, so a renderer or material that is missing now is tried
  // again on the next call.
  if (i == lastIndex) return;
  Renderer* r = renderer.Get();
  const MaterialPtr material = r ? r->sharedMaterial() : nullptr;
  if (!material) return;
  const int columns = std::max(1, uvTieX);
  // The offset's vertical zero is the bottom of the texture, so rows count down from 1. On a sheet
  // of 4 by 2, frame 5 is column 1, row 1: offset 0.25 across and 1 - 0.5 - 0.5 = 0 up.
  material->SetTextureOffset("_MainTex", {size.x * static_cast<float>(i % columns),
                                          1.0f - size.y - size.y * static_cast<float>(i / columns)});
  material->SetTextureScale("_MainTex", size);
  lastIndex = i;
}

void AfterburnerParticles::UpdateParticles(float alpha, float startSpeed, const Vector3& scale) {
  transform()->SetLocalScale(scale);
  for (const auto& ref : renderers)
    if (MeshRenderer* r = ref.Get())
      if (MaterialPtr m = r->sharedMaterial()) {
        // Read first so that only the alpha changes and the tint survives.
        Color c = m->GetColor("_TintColor");
        c.a = alpha;
        m->SetColor("_TintColor", c);
      }
  if (ParticleSystem* cloud = afterburnerCloud.Get()) cloud->main.startSpeed = startSpeed;
}

void AfterburnerParticles::Setup() {
  for (const auto& ref : animatedTextures)
    if (AnimatedTextureUVs* a = ref.Get()) {
      a->gameObject()->SetActive(true);
      a->SetEnabled(true);
      // Shows a current frame at once, even while paused, since only Update looks at the pause
      // flag.
      a->Render();
    }
}

void AfterburnerParticles::SetPause(bool pause) {
  for (const auto& ref : animatedTextures)
    if (AnimatedTextureUVs* a = ref.Get()) a->SetPause(pause);
}

}  // namespace cv
