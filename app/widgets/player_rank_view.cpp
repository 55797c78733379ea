#include "app/widgets/player_rank_view.h"

#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace cv {

void PlayerRankView::Setup(const Rank& rank, float fill) {
  // A rank without art shows its abbreviation alone, not a blank square.
  if (icon) {
    icon->SetSprite(rank.Sprite());
    icon->gameObject()->SetActive(rank.Sprite() != nullptr);
  }
  if (text) text->SetText(rank.AbbreviationDisplay());
  if (xpFill) xpFill->transform()->SetLocalScale({fill, 1.0f, 1.0f});
}

}  // namespace cv
