#pragma once
// The player-name line: name with the clan tag, flag and rank emblem.
#include <string>

#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace cv {

class PlayerNameView : public Component {
 public:
  Ref<CanvasGroup> canvasGroup;  // optional, for the fade-in
  Ref<Text> playerNameText;
  Ref<GameObject> flagObject;
  Ref<Image> flagImage;
  Ref<Image> rankImage;
  Color clanTagColor{1.0f, 0.9647059f, 0.654902f, 1.0f};  // #FFF6A7
  bool hideClanTag = false;

  void Setup(const std::string& playerName, const std::string& clanTag, const SpritePtr& flag, const SpritePtr& rank);
  void SetupPlayerName(const std::string& playerName, const std::string& clanTag);
  void SetupFlag(const SpritePtr& flag);
  void SetupRank(const SpritePtr& rank);
  // Fades in over one second when there is a canvas group.
  void Show();
  void Hide();
};

}  // namespace cv
