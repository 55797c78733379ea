#include "combat/visuals/explosion_effects.h"

#include "shell/audio/audio_manager.h"
#include "match/objectsync/physics_simulation.h"
#include "platform/core/random.h"
#include "platform/physics/collider_components.h"
#include "platform/scene/templates.h"
#include "platform/scene/time.h"

namespace cv {

std::string ExplosionEffectData::GetRandomExplosionPrefab() const {
  if (explosionPrefabs.empty()) return {};
  return explosionPrefabs[static_cast<std::size_t>(Random::Range(0, static_cast<int>(explosionPrefabs.size())))];
}

void AerialExplosion::Explosion() {
  if (ParticleSystem* p = BaseParticles.Get()) p->Play(true);
  removeAt_ = Time::realtimeSinceStartup() + Lifetime;
}

void AerialExplosion::Warmup() {
  if (ParticleSystem* p = BaseParticles.Get()) p->Play(true);
}

// A scene that removed the explosion first stops this too: nothing is removed twice.
void AerialExplosion::Update() {
  if (removeAt_ >= 0.0f && Time::realtimeSinceStartup() >= removeAt_) {
    removeAt_ = -1.0f;
    Destroy(gameObject());
  }
}

void BrokenJetSystem::Start() {
  // An empty explosion list is an authoring fault: the wreck then only falls.
  const std::string prefab = explosionEffectData ? explosionEffectData->GetRandomExplosionPrefab() : std::string();
  if (!prefab.empty())
    if (GameObject* boom = Templates::Instantiate(prefab)) {
      boom->transform()->SetPosition(transform()->position());
      const float scale = IsSmallExplosion ? 5.0f : 15.0f;
      boom->transform()->SetLocalScale(boom->transform()->localScale() * scale);
      if (auto* aerial = boom->GetComponent<AerialExplosion>()) {
        aerial->Explosion();
        explosion = aerial;
      }
      AudioManager::PlaySound(AudioManager::SfxExplosion, boom);
    }
  const float force = explosionEffectData ? explosionEffectData->ExplosionPiecesForce() : 0.0f;
  const float torque = explosionEffectData ? explosionEffectData->ExplosionPiecesTorque() : 0.0f;
  auto spread = [](float f) { return Vector3{f * Random::value() - f / 2, f * Random::value() - f / 2, f * Random::value() - f / 2}; };
  for (Rigidbody* piece : gameObject()->GetComponentsInChildren<Rigidbody>(true)) {
    piece->gameObject()->SetActive(!IsSmallExplosion);
    piece->AddForce(spread(force));
    piece->AddRelativeTorque(spread(torque));
  }
}

void BrokenJetSystem::Update() {
  const float dt = Time::deltaTime();
  transform()->SetPosition(transform()->position() + Vector3{Velocity.x, -FallSpeed, Velocity.z} * dt);
  explosionTimer += dt;
  if (explosionTimer > ExplosionDuration) Destroy(gameObject());
}

// The same bodies in the same order as a walk of the active tree, without
// the walk: the list is made again when the hierarchy changed, and a body
// destroyed or deactivated since is left out as the walk leaves it out. They
// are picked before any flies, as the walk's list was.
void BrokenJetSystem::FixedUpdate() {
  const std::uint64_t at = GameObject::HierarchyGeneration();
  if (!piecesKnown_ || piecesAt_ != at) {
    pieces_.clear();
    for (Rigidbody* piece : gameObject()->GetComponentsInChildren<Rigidbody>(true)) pieces_.emplace_back(piece);
    piecesAt_ = at;
    piecesKnown_ = true;
  }
  flying_.clear();
  for (const Ref<Rigidbody>& ref : pieces_)
    if (Rigidbody* piece = ref.Get())
      if (piece->gameObject()->activeInHierarchy()) flying_.push_back(piece);
  for (Rigidbody* piece : flying_) PhysicsSimulation::SimulateFixedUpdate(*piece);
}

}  // namespace cv
