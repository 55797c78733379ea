#pragma once
// The top bar's rank badge: emblem, abbreviation and experience bar.
#include "app/model/game_data.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace cv {

class PlayerRankView : public Component {
 public:
  Ref<Image> icon;
  Ref<Text> text;
  // Scaled horizontally, so the bar grows from its pivot.
  Ref<Image> xpFill;

  void Setup(const Rank& rank, float fill);
};

}  // namespace cv
