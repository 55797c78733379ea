/*
 * Follows the missile's OnExploded while enabled; the handler detaches the trail, hides the
 * effects and spawns an explosion at the missile's position. Initialize looks the templates up by
 * the missile's config.Id, so it has to run after the config is set; until then prefabs_ is null
 * and HandleExploded falls back on explosionPrefabs.
 */
#include "combat/weapons/missile_animation_system.h"

#include "shell/audio/audio_manager.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"

namespace cv {

const MissilePrefabs* MissilePrefabData::Get(std::string_view missileId) {
  // The cache holds indexes, not pointers, so it survives growth of data but not a reordering.
  // Misses are not cached, so an entry added later is still found.
  if (auto it = dict_.find(std::string(missileId)); it != dict_.end()) return &data[it->second];
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i].MissileId == missileId) {
      dict_.emplace(std::string(missileId), i);
      return &data[i];
    }
  }
  return nullptr;
}

void MissileAnimationSystem::Initialize() {
  MissileComponent* missile = missileComponent_.Get();
  prefabs_ = missilePrefabData && missile ? missilePrefabData->Get(missile->config.Id) : nullptr;
  if (!prefabs_ || prefabs_->TrailPrefab.empty()) return;
  if (trail) Destroy(trail.Get());
  Transform* parent = effects ? effects->transform() : transform();
  trail = Templates::Instantiate(prefabs_->TrailPrefab, parent);
}

void MissileAnimationSystem::OnEnable() {
  if (MissileComponent* missile = missileComponent_.Get())
    explodedToken_ = missile->OnExploded.Add([this] { HandleExploded(); });
}

void MissileAnimationSystem::OnDisable() {
  if (MissileComponent* missile = missileComponent_.Get()) missile->OnExploded.Remove(explodedToken_);
  explodedToken_ = 0;
}

void MissileAnimationSystem::HandleExploded() {
  // The trail stays where it is and fades on its own.
  if (GameObject* t = trail.Get()) {
    // The trail has to leave the missile before Hide switches the effects off and before the
    // missile is removed after 0.5 s, or it could not linger for its 2 s.
    t->transform()->SetParent(nullptr, true);
    Destroy(t, TrailLinger);
    trail = nullptr;
  }
  Hide();
  std::string explosion = prefabs_ ? prefabs_->ExplosionPrefab : std::string();
  if (explosion.empty() && !explosionPrefabs.empty())
    explosion = explosionPrefabs[static_cast<std::size_t>(Random::Range(0, static_cast<int>(explosionPrefabs.size())))];
  if (explosion.empty()) return;
  if (GameObject* e = Templates::Instantiate(explosion)) {
    e->transform()->SetPosition(transform()->position());
    AudioManager::PlaySound("play_sfx_ph_explosion", e);
  }
}

void MissileAnimationSystem::Show() {
  if (effects) effects->SetActive(true);
}

void MissileAnimationSystem::Hide() {
  if (effects) effects->SetActive(false);
}

}  // namespace cv
