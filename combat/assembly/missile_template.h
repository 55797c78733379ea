#pragma once
// The missile a launch instantiates, put together here because it carries
// the weapon's systems and the sync and replay systems beside them.
#include <string>
#include <vector>

#include "combat/data/jet_tuning_data.h"

namespace cv {

class MissilePrefabData;
class Physics;

// The default missile template: a small trigger sphere on layer "Missile"
// with the missile's components (systems off until launch), its sync and
// replay systems (off: the shooter's sync or remote system turns one on) and
// an effects node.
struct MissileTemplate {
  static constexpr const char* DefaultName = "Missile";
  static constexpr float ColliderRadius = 1.0f;

  // With missileData, a replayed launch takes its type record from it.
  static void Register(const char* name, const FlareData* flareData, MissilePrefabData* prefabData = nullptr,
                       std::vector<std::string> explosionPrefabs = {}, const MissileData* missileData = nullptr);
  // Missiles pass through bullets, other missiles and echoes.
  static void ConfigureLayers(Physics& physics);
};

}  // namespace cv
