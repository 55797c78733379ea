#pragma once
// The main menu's corner podium: the top three of the global, regional and
// league leaderboards, one board at a time, cross-fading to the next every
// interval. Boards join the rotation in the order their data arrives.
#include <vector>

#include "app/widgets/player_name_view.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"

namespace cv {

struct PlayerEntry;

class LeaderboardPodiumItem : public Component {
 public:
  Ref<Text> positionText;
  Ref<PlayerNameView> playerNameView;

  // Without an entry the texts are cleared.
  void Setup(const PlayerEntry* entry);
};

class LeaderboardPodiumPanel : public Component {
 public:
  Ref<CanvasGroup> canvasGroup;
  Ref<LeaderboardPodiumItem> firstPlayer, secondPlayer, thirdPlayer;

  CanvasGroup* Canvas() const { return canvasGroup.Get(); }
  // Each place is shown exactly when it has an entry.
  void SetupPodium(const PlayerEntry* player1, const PlayerEntry* player2, const PlayerEntry* player3);
};

class LeaderboardPodium : public Component {
 public:
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kPauseSeconds = 0.25f;

  float intervalInSeconds = 30.0f;
  Ref<CanvasGroup> canvasGroup;
  Ref<LeaderboardPodiumPanel> topPlayersGlobal, topPlayersRegional, topPlayersLeague;
  float cooldown = 0.0f;
  int podiumIndex = 0;
  std::vector<Ref<LeaderboardPodiumPanel>> readyPodiums;

  void SetupGlobalPodium(const PlayerEntry* p1, const PlayerEntry* p2, const PlayerEntry* p3);
  void SetupRegionalPodium(const PlayerEntry* p1, const PlayerEntry* p2, const PlayerEntry* p3);
  void SetupLeaguesPodium(const PlayerEntry* p1, const PlayerEntry* p2, const PlayerEntry* p3);
  void AnimateShowAlpha();

 protected:
  void FixedUpdate() override;

 private:
  void Setup(LeaderboardPodiumPanel* panel, const PlayerEntry* p1, const PlayerEntry* p2, const PlayerEntry* p3);
  void AnimateChange(int previous, int next);
};

}  // namespace cv
