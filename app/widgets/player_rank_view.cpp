#include "app/widgets/player_rank_view.h"

#include "platform/scene/transform.h"

namespace cv {

void PlayerRankView::Setup(const Rank& rank, float fill) {
  if (icon) icon->SetSprite(rank.Sprite());
  if (text) text->SetText(rank.AbbreviationDisplay());
  if (xpFill) xpFill->transform()->SetLocalScale({fill, 1.0f, 1.0f});
}

}  // namespace cv
