/*
 * Runs the label's fades as a small state machine: ShowText sets the text and may start a fade-in,
 * and Update moves the alpha and the state on each frame.
 */
#include "hud/fading_text.h"

#include "platform/math/mathf.h"
#include "platform/scene/time.h"

namespace cv {

void FadingText::ShowText(const std::string& value) {
  if (Text* label = text.Get()) label->SetText(value);
  switch (currentState) {
    case State::Hidden:
    // A fade-out turns round from its present alpha: at 0.4, with 0.25 s for a full fade, 0.15 s
    // remain.
    case State::FadingOut: currentState = State::FadingIn; break;
    case State::Waiting: delayTimer = 0.0f; break;
    case State::FadingIn: break;
  }
}

float FadingText::Alpha() const { return text.Get() ? text->color().a : 0.0f; }

void FadingText::SetAlpha(float alpha) {
  if (Text* label = text.Get()) {
    Color c = label->color();
    // The clamp lets the sums in Update overshoot and still end on exactly 0 or 1.
    c.a = Mathf::Clamp01(alpha);
    label->SetColor(c);
  }
}

void FadingText::Update() {
  const float dt = Time::deltaTime();
  switch (currentState) {
    case State::FadingIn:
      SetAlpha(Alpha() + dt / fadeDuration);
      if (Alpha() >= 1.0f) {
        currentState = State::Waiting;
        delayTimer = 0.0f;
      }
      break;
    case State::Waiting:
      delayTimer += dt;
      if (delayTimer > fadeDelay) currentState = State::FadingOut;
      break;
    case State::FadingOut:
      SetAlpha(Alpha() - dt / fadeDuration);
      if (Alpha() <= 0.0f) currentState = State::Hidden;
      break;
    case State::Hidden: break;
  }
}

}  // namespace cv
