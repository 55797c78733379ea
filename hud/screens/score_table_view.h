#pragma once
// The in-match scoreboard: one row per jet, the local team's rows on one side
// and the enemies' on the other, in the registry's order (no sorting). The
// rows follow the jets' ScoreComponent events until the match ends. The
// number of authored rows per side bounds the team size.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "app/ui/view.h"
#include "combat/jets/jet_components.h"
#include "hud/screens/score_player_info.h"
#include "hud/screens/toggle_active_button.h"
#include "match/flow/damage_source.h"
#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace cv {

class HealthComponent;
class ScoreComponent;

class ScoreTableView : public RegularView {
 public:
  // How far the table moves down beside the respawn screen and at the end.
  static constexpr float kDisplacement = -100.0f;

  // Authored with the view template.
  Ref<GameObject> scoreTableContainer;
  std::vector<Ref<ScorePlayerInfo>> _allyPlayersInfo;
  std::vector<Ref<ScorePlayerInfo>> _enemyPlayersInfo;
  Ref<Image> overlay;
  Ref<RectTransform> table;
  Ref<ToggleActiveButton> toggle;

  // Set by Setup.
  std::vector<Ref<ScoreComponent>> scoreComponents;
  Team playerTeam = Team::None;
  std::int32_t localPlayerId = 0;
  std::map<std::int32_t, Ref<ScorePlayerInfo>> scoresById;
  Vector2 offsetMinDefault;
  Vector2 offsetMinDisplaced;
  Vector2 offsetMaxDefault;
  Vector2 offsetMaxDisplaced;

  // Once per match, at its start, with every jet's score component in the
  // registry's order. A jet without a free row on its side is logged and
  // left out.
  void Setup(std::int32_t localPlayerId, const TeamComponent* teamComponent,
             std::span<ScoreComponent* const> scoreComponents);

  void Show();
  // Beside the respawn screen: the table cannot be hidden, moves down, and
  // the killer's row (not one's own) is highlighted.
  void ShowRespawn(const DamageSource& deathCause);
  void HideRespawn();
  // Shown for good: the rows stop following the scores.
  void SetupForMatchEnd();
  void SetPlayerQuitMatch(std::int32_t playerId);
  void SetPlayersPerTeam(std::int32_t n);
  // Ally rows, then enemy rows, in authored order.
  std::vector<ScorePlayerInfo*> AllPlayersInfo() const;

 protected:
  void OnDestroy() override;

 private:
  struct Binding {
    Ref<ScoreComponent> score;
    Ref<HealthComponent> health;
    EventToken kills = 0;
    EventToken deaths = 0;
    EventToken targets = 0;
    EventToken destroyed = 0;
  };

  void RemoveEvents();
  void RemoveLivesEvents();
  void HideKillerHighlights();

  std::vector<Binding> bindings_;
};

}  // namespace cv
