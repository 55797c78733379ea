#pragma once
// The match scene's spawn points, one per member of each side.
#include <vector>

#include "combat/jets/jet_components.h"

namespace cv {

class SpawnPointSystem : public Component {
 public:
  std::vector<Ref<GameObject>> attackerSpawnPoints;
  std::vector<Ref<GameObject>> defenderSpawnPoints;

  // The index-th point of the side (the match passes roster index / 2); none
  // for another team or an index outside the side's points.
  Transform* GetSpawnPoint(Team team, int index) const {
    const std::vector<Ref<GameObject>>* points = team == Team::Defender   ? &defenderSpawnPoints
                                                 : team == Team::Attacker ? &attackerSpawnPoints
                                                                          : nullptr;
    if (!points || index < 0 || index >= static_cast<int>(points->size())) return nullptr;
    GameObject* point = (*points)[static_cast<std::size_t>(index)].Get();
    return point ? point->transform() : nullptr;
  }
};

}  // namespace cv
