#pragma once
// The two-colour war score bar: the player's clan's share fills the bar from
// the left, and each mark along it takes the progress colour once the share
// reaches it. Shared by the hub's clan-war widget and the clan war screens.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"

namespace cv {

class Transform;

class ScoreProgressBar : public Component {
 public:
  // Filled horizontally by the share.
  Ref<Image> progressBarImage;
  Color progressColor{1.0f, 0.965f, 0.655f, 1.0f};
  Color progressBackgroundColor{1.0f, 0.349f, 0.467f, 1.0f};
  // Placed along the bar; a mark's place is its lower anchor x (0 to 1).
  std::vector<Ref<Image>> markImages;

  // The left-hand side's (the player's clan's) share, 0 to 1.
  void SetProgressRatio(float leftGroupProgressRatio);
  float Ratio() const { return ratio_; }

  // Own score / both scores; 0.5 when both are 0 (and when the sum is not positive).
  static float ScoreRatio(std::int64_t score, std::int64_t opponentScore);

 private:
  float ratio_ = 0.5f;
};

// A bar of `size` at `position` under `parent`: the background in the
// background colour, the fill image over it and one mark per anchor.
ScoreProgressBar* AddScoreProgressBar(const std::string& name, Transform* parent, Vector2 position, Vector2 size,
                                      const std::vector<float>& markAnchors = {});

}  // namespace cv
