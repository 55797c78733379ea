#pragma once
// The look of a missile: its trail and, when it explodes, the explosion. A
// missile type may bring its own trail and explosion templates
// (MissilePrefabData); without them the missile keeps the template's trail
// and explodes with one of the match's explosion templates at random.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "combat/weapons/missile_component.h"
#include "platform/core/event.h"
#include "platform/scene/game_object.h"

namespace cv {

struct MissilePrefabs {
  std::string MissileId;
  std::string TrailPrefab;      // template name; empty for none
  std::string ExplosionPrefab;  // template name; empty for none
};

class MissilePrefabData {
 public:
  std::vector<MissilePrefabs> data;

  // The first entry for the id (cached once found); null when none matches.
  const MissilePrefabs* Get(std::string_view missileId);

 private:
  std::unordered_map<std::string, std::size_t> dict_;
};

class MissileAnimationSystem : public Component {
 public:
  // Seconds a detached trail lingers (fading) before it is removed.
  static constexpr float TrailLinger = 2.0f;

  MissileAnimationSystem() = default;
  MissileAnimationSystem(const MissileAnimationSystem& other)
      : Component(other), missilePrefabData(other.missilePrefabData), explosionPrefabs(other.explosionPrefabs),
        effects(other.effects), trail(other.trail) {}

  MissilePrefabData* missilePrefabData = nullptr;  // authored
  // The match's explosion templates, one picked at random when the type has none.
  std::vector<std::string> explosionPrefabs;
  Ref<GameObject> effects;  // holds the visible parts
  Ref<GameObject> trail;

  const MissilePrefabs* Prefabs() const { return prefabs_; }

  void Initialize();
  void HandleExploded();
  void Show();
  void Hide();

 protected:
  void Awake() override { missileComponent_ = GetComponent<MissileComponent>(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<MissileComponent> missileComponent_;
  const MissilePrefabs* prefabs_ = nullptr;
  EventToken explodedToken_ = 0;
};

}  // namespace cv
