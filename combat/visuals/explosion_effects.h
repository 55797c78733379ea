#pragma once
// Explosions and wrecks. The remotely configurable ExplosionEffectData
// lists the explosion templates (each with an AerialExplosion) and the
// wreck template (with a BrokenJetSystem); a destroyed jet leaves a wreck
// that blows up, throws its pieces and falls for 5 s.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/config/remote_config.h"
#include "platform/math/vector3.h"
#include "platform/render/particle_system.h"
#include "platform/scene/game_object.h"

namespace cv {

class Rigidbody;

struct ExplosionConfig {
  float ExplosionPiecesTorque = 20.0f;
  float ExplosionPiecesForce = 2000.0f;
  CV_JSON_RECORD(ExplosionConfig, ExplosionPiecesTorque, ExplosionPiecesForce)
};

class ExplosionEffectData : public RemoteConfigurableData<ExplosionConfig> {
 public:
  explicit ExplosionEffectData(std::string configKey = "Explosion", ExplosionConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}

  // Template names.
  std::vector<std::string> explosionPrefabs;
  std::string jetExplosionPrefab;

  float ExplosionPiecesTorque() const { return RemoteConfig().ExplosionPiecesTorque; }
  float ExplosionPiecesForce() const { return RemoteConfig().ExplosionPiecesForce; }
  const std::vector<std::string>& ExplosionPrefabs() const { return explosionPrefabs; }
  const std::string& JetExplosionPrefab() const { return jetExplosionPrefab; }
  // One of the explosions, each equally likely; empty when none is listed.
  std::string GetRandomExplosionPrefab() const;
};

// Plays an explosion and removes it 5 s (wall time) later.
class AerialExplosion : public Component {
 public:
  static constexpr float Lifetime = 5.0f;
  Ref<ParticleSystem> BaseParticles;

  void Explosion();
  // Plays the particles once, so that their first real use does not stall.
  void Warmup();

 protected:
  void Update() override;

 private:
  float removeAt_ = -1.0f;
};

// The wreck: blows up where the jet died, keeps the jet's horizontal speed
// and falls 100 units per second until it is removed after 5 s.
class BrokenJetSystem : public Component {
 public:
  static constexpr float ExplosionDuration = 5.0f;
  static constexpr float FallSpeed = 100.0f;
  Vector3 Velocity;
  bool IsSmallExplosion = false;
  const ExplosionEffectData* explosionEffectData = nullptr;
  float explosionTimer = 0.0f;
  // The explosion it spawned (for tests and the screenshot).
  Ref<AerialExplosion> explosion;

 protected:
  void Start() override;
  void Update() override;
  // The thrown pieces fly by the hand step, the only integration bodies get.
  void FixedUpdate() override;

 private:
  // Every rigid body of the wreck's tree in walk order, gathered again only
  // when the hierarchy changed; the active ones are flown each tick.
  std::vector<Ref<Rigidbody>> pieces_;
  std::uint64_t piecesAt_ = 0;
  bool piecesKnown_ = false;
  std::vector<Rigidbody*> flying_;
};

}  // namespace cv
