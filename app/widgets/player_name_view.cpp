/*
 * Fills a player's name line and fades it in. Setup hands each part to its own method, so one part
 * can be refreshed alone and a missing widget skips just that part. A null flag or rank sprite
 * hides its object.
 */
#include "app/widgets/player_name_view.h"

#include "shell/text/clan_utils.h"
#include "shell/text/text_utils.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

void PlayerNameView::Setup(const std::string& playerName, const std::string& clanTag, const SpritePtr& flag,
                           const SpritePtr& rank) {
  SetupPlayerName(playerName, clanTag);
  SetupFlag(flag);
  SetupRank(rank);
}

void PlayerNameView::SetupPlayerName(const std::string& playerName, const std::string& clanTag) {
  if (!playerNameText) return;
  // Both are the players' own texts: shown as typed, never as markup.
  const std::string name = TextUtils::Literal(playerName);
  // Both texts go through Literal before GetNameTag joins them, so nothing the helper adds is made
  // literal too.
  playerNameText->SetText(hideClanTag ? name : ClanUtils::GetNameTag(name, TextUtils::Literal(clanTag), clanTagColor));
}

void PlayerNameView::SetupFlag(const SpritePtr& flag) {
  if (!flagObject || !flagImage) return;
  flagObject->SetActive(flag != nullptr);
  flagImage->SetSprite(flag);
}

void PlayerNameView::SetupRank(const SpritePtr& rank) {
  if (!rankImage) return;
  rankImage->gameObject()->SetActive(rank != nullptr);
  rankImage->SetSprite(rank);
}

void PlayerNameView::Show() {
  if (canvasGroup) {
    // Alpha drops to 0 before the object is activated, so the line can't flash at full strength
    // ahead of the fade.
    canvasGroup->SetAlpha(0.0f);
    DOFade(canvasGroup.Get(), 1.0f, 1.0f);
  }
  gameObject()->SetActive(true);
}

void PlayerNameView::Hide() { gameObject()->SetActive(false); }

}  // namespace cv
