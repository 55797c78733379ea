#pragma once
// The small components every jet carries: its team, roster index, name tag
// and the marker of the local player's own jet.
#include <cstdint>
#include <string>

#include "combat/jets/components_container.h"

namespace cv {

enum class Team : std::int32_t { None = 0, Attacker = 1, Defender = 2 };

class TeamComponent : public GameComponent<TeamComponent> {
 public:
  Team team = Team::None;
};

class PlayerJetComponent : public GameComponent<PlayerJetComponent> {};

class IdComponent : public GameComponent<IdComponent> {
 public:
  std::int32_t jetIndex = 0;  // roster index; the number in the jet's routes
};

class NameComponent : public Component {
 public:
  std::string playerName;
  std::string clanTag;
  std::string flag;      // sprite name
  std::string rankIcon;  // sprite name
};

}  // namespace cv
