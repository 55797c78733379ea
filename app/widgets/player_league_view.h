#pragma once
// The top bar's league badge with the countdown to the league's end.
#include <string>

#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace cv {

class PlayerLeagueView : public Component {
 public:
  Ref<Image> leagueIcon;
  Ref<Image> divisionIcon;
  Ref<Text> leagueNameText;
  Ref<Text> timeLeftText;
  // The zero value until set: no countdown.
  DateTime refreshesAt;

  void Setup(const std::string& leagueName, const SpritePtr& league, const SpritePtr& division, DateTime refreshAt);

 protected:
  void FixedUpdate() override;
};

}  // namespace cv
