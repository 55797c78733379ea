/*
 * Fills the podium's boards with their top three entries and takes turns showing them. The three
 * public setups hand their panel to one shared Setup, which fills it and, the first time, appends
 * it to readyPodiums. FixedUpdate works from that list: with no board the podium is invisible, a
 * single board stays opaque, and two or more rotate. podiumIndex is the board on show or being
 * faded in, and cooldown the time since the last change.
 */
#include "hangar/menu/leaderboard_podium.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/text/clan_utils.h"
#include "shell/text/format_utils.h"
#include "metagame/cache/player_leaderboard.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

void LeaderboardPodiumItem::Setup(const PlayerEntry* entry) {
  if (!entry) {
    if (positionText) positionText->SetText("");
    if (playerNameView) playerNameView->SetupPlayerName("", "");
    return;
  }
  if (positionText)
    positionText->SetText("<color=#87E7FF>" + FormatUtils::GetAbbreviatedOrdinal(static_cast<std::int32_t>(entry->Position)) +
                          ":</color>");
  if (playerNameView)
    playerNameView->Setup(entry->Name, ClanUtils::FormatTag(entry->ClanTag), entry->Flag ? entry->Flag->sprite : nullptr,
                          nullptr);
}

// Entries and places are matched by index. With only player1 given, the second and third items are
// cleared and hidden; a place with no item is skipped.
void LeaderboardPodiumPanel::SetupPodium(const PlayerEntry* player1, const PlayerEntry* player2,
                                         const PlayerEntry* player3) {
  const PlayerEntry* entries[] = {player1, player2, player3};
  LeaderboardPodiumItem* items[] = {firstPlayer.Get(), secondPlayer.Get(), thirdPlayer.Get()};
  for (int i = 0; i < 3; ++i) {
    if (!items[i]) continue;
    items[i]->Setup(entries[i]);
    items[i]->gameObject()->SetActive(entries[i] != nullptr);
  }
}

void LeaderboardPodium::SetupGlobalPodium(const PlayerEntry* p1, const PlayerEntry* p2, const PlayerEntry* p3) {
  Setup(topPlayersGlobal.Get(), p1, p2, p3);
}
void LeaderboardPodium::SetupRegionalPodium(const PlayerEntry* p1, const PlayerEntry* p2, const PlayerEntry* p3) {
  Setup(topPlayersRegional.Get(), p1, p2, p3);
}
void LeaderboardPodium::SetupLeaguesPodium(const PlayerEntry* p1, const PlayerEntry* p2, const PlayerEntry* p3) {
  Setup(topPlayersLeague.Get(), p1, p2, p3);
}

void LeaderboardPodium::Setup(LeaderboardPodiumPanel* panel, const PlayerEntry* p1, const PlayerEntry* p2,
                              const PlayerEntry* p3) {
  if (!panel) return;
  panel->SetupPodium(p1, p2, p3);
  // Compares by panel, so new data for a known board keeps its place and its current alpha.
  const bool ready = std::any_of(readyPodiums.begin(), readyPodiums.end(),
                                 [panel](const Ref<LeaderboardPodiumPanel>& p) { return p.Get() == panel; });
  if (!ready) {
    // The first board shows at once; later ones stay hidden until the rotation reaches them.
    if (panel->Canvas()) panel->Canvas()->SetAlpha(readyPodiums.empty() ? 1.0f : 0.0f);
    readyPodiums.emplace_back(panel);
  }
  // Checks for an alpha of zero, so a refresh after the podium has begun to appear doesn't start
  // the fade again.
  if (canvasGroup && std::fabs(canvasGroup->alpha()) < std::numeric_limits<float>::min()) AnimateShowAlpha();
}

void LeaderboardPodium::AnimateShowAlpha() {
  if (!canvasGroup || canvasGroup->alpha() > 0.0f) return;
  DOFade(canvasGroup.Get(), 1.0f, kFadeSeconds);
}

void LeaderboardPodium::FixedUpdate() {
  if (readyPodiums.size() == 1) {
    if (readyPodiums[0] && readyPodiums[0]->Canvas()) readyPodiums[0]->Canvas()->SetAlpha(1.0f);
    return;
  }
  if (readyPodiums.empty()) {
    if (canvasGroup) canvasGroup->SetAlpha(0.0f);
    return;
  }
  // Time is counted only while at least two boards are ready.
  cooldown += Time::deltaTime();
  if (intervalInSeconds <= cooldown) {
    cooldown = 0.0f;
    // Wraps round to the start: with three boards, index 2 is followed by (2 + 1) % 3 = 0.
    const int next = (podiumIndex + 1) % static_cast<int>(readyPodiums.size());
    AnimateChange(podiumIndex, next);
    podiumIndex = next;
  }
}

// The steps run one after another, 1.25 s in all, so the interval needs to be longer than that. A
// missing canvas only drops its own fade.
void LeaderboardPodium::AnimateChange(int previous, int next) {
  CanvasGroup* from = readyPodiums[previous] ? readyPodiums[previous]->Canvas() : nullptr;
  CanvasGroup* to = readyPodiums[next] ? readyPodiums[next]->Canvas() : nullptr;
  Sequence sequence = DOTween::MakeSequence();
  if (from) sequence.Append(DOFade(from, 0.0f, kFadeSeconds));
  sequence.AppendInterval(kPauseSeconds);
  if (to) sequence.Append(DOFade(to, 1.0f, kFadeSeconds));
}

}  // namespace cv
