#include "hud/match_screens.h"

#include "app/factory/screen_makers.h"
#include "hud/gameplay_view_template.h"

namespace cv {

void RegisterMatchScreens(ScreenMakers& /*makers*/) {
  // The match screen's controller fills makers.Gameplay; until then the
  // factory's stand-in presents this template.
  RegisterGameplayViewTemplate();
}

}  // namespace cv
