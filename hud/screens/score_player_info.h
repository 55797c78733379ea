#pragma once
// One row of the in-match scoreboard. The shown counters count the events
// they are told of from 0; they never read a ScoreComponent's totals, which
// also start at 0 when the match starts.
#include <cstdint>
#include <string>

#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace cv {

class ScorePlayerInfo : public Component {
 public:
  // Authored with the view template.
  Ref<Text> _livesText;
  Ref<Image> _flag;
  Ref<Image> _rankIcon;
  Ref<Text> _playerName;
  Ref<Text> _objectivesText;
  Ref<Text> _killsText;
  Ref<Text> _deathsText;
  Ref<GameObject> _localPlayerHighlight;
  Ref<GameObject> _killerHighlight;
  Color clanTagColor{1.0f, 0.9647059f, 0.654902f, 1.0f};

  // What the labels show.
  std::int32_t _currentLives = 0;
  std::int32_t _currentObjectives = 0;
  std::int32_t _currentKills = 0;
  std::int32_t _currentDeaths = 0;

  void SetPlayerInfo(bool isLocalPlayer, const std::string& playerName, const std::string& clanTag, SpritePtr flag,
                     SpritePtr rankIcon);
  // Only a change is shown, so a fresh row told 0 keeps its authored label.
  void SetLives(std::int32_t lives);
  void IncrementKills();
  void IncrementDeaths();
  void IncrementObjectives();
  void SetObjectivesColumnVisibility(bool visible);
  void SetKillerHighlight(bool visible);
  void SetPlayerQuitStyle(bool enable);
  std::string PlayerName() const;
};

}  // namespace cv
