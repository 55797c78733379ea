/*
 * Writes one scoreboard row's labels, icons and highlights from the values a caller pushes in.
 * Kills, deaths and objectives are counted here, one step per call, and printed after each step,
 * while lives arrive as a finished number. Labels and objects are tested before use, so a row with
 * some references unset still updates the rest.
 */
#include "hud/screens/score_player_info.h"

#include <utility>

#include "shell/text/clan_utils.h"
#include "platform/scene/game_object.h"
#include "platform/text/format.h"

namespace cv {

namespace {

void Show(const Ref<Text>& label, std::int32_t value) {
  if (label) label->SetText(Format("{0}", value));
}

void SetActive(const Ref<GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace

void ScorePlayerInfo::SetPlayerInfo(bool isLocalPlayer, const std::string& playerName, const std::string& clanTag,
                                    SpritePtr flag, SpritePtr rankIcon) {
  SetActive(_localPlayerHighlight, isLocalPlayer);
  if (_playerName) _playerName->SetText(ClanUtils::GetNameTag(playerName, clanTag, clanTagColor));
  // An icon without art shows nothing rather than a blank square.
  for (auto [image, sprite] : {std::pair{_flag.Get(), std::move(flag)}, std::pair{_rankIcon.Get(), std::move(rankIcon)}}) {
    if (!image) continue;
    // The object is switched both ways, so a later call with art brings back an icon that an
    // earlier call hid.
    image->gameObject()->SetActive(sprite != nullptr);
    image->SetSprite(sprite);
  }
}

void ScorePlayerInfo::SetLives(std::int32_t lives) {
  if (lives == _currentLives) return;
  _currentLives = lives;
  Show(_livesText, lives);
}

// The counter rises before Show tests the label, so counting goes on even in a row without one.
void ScorePlayerInfo::IncrementKills() { Show(_killsText, ++_currentKills); }

void ScorePlayerInfo::IncrementDeaths() { Show(_deathsText, ++_currentDeaths); }

void ScorePlayerInfo::IncrementObjectives() { Show(_objectivesText, ++_currentObjectives); }

void ScorePlayerInfo::SetObjectivesColumnVisibility(bool visible) {
  if (_objectivesText) _objectivesText->gameObject()->SetActive(visible);
}

void ScorePlayerInfo::SetKillerHighlight(bool visible) { SetActive(_killerHighlight, visible); }

void ScorePlayerInfo::SetPlayerQuitStyle(bool enable) {
  if (_playerName) _playerName->fontStyle = enable ? FontStyle::Strikethrough : FontStyle::Normal;
}

// This returns the text as drawn, so a clan tag comes back with its colour markup.
std::string ScorePlayerInfo::PlayerName() const { return _playerName ? _playerName->text() : std::string(); }

}  // namespace cv
