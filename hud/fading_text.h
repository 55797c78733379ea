#pragma once
// A label that fades in, waits and fades out: the missile name on a switch.
// Showing a new text while it waits restarts the wait without a fade.
#include <string>

#include "hud/player_hud_sub_view.h"
#include "platform/ui/text.h"

namespace cv {

class FadingText : public PlayerHudSubView {
 public:
  enum class State { Hidden = 0, FadingIn = 1, FadingOut = 2, Waiting = 3 };

  Ref<Text> text;
  float fadeDelay = 1.0f;
  float fadeDuration = 0.25f;
  State currentState = State::Hidden;
  float delayTimer = 0.0f;

  void ShowText(const std::string& value);
  float Alpha() const;

 protected:
  void Update() override;

 private:
  void SetAlpha(float alpha);
};

}  // namespace cv
