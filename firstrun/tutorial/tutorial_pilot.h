#pragma once
// Plays the offline tutorial as a player would, through the event system at
// the controls' places on the screen: pages every popup, pushes the stick up
// when the stick is spotlit, steers the stick towards each step's drone (the
// way the computer pilot aims), turns hard away from the incoming missile,
// presses the missile, switch and flare buttons when they are spotlit, the
// skip button when it is offered and the end screen's continue. The game's
// `--autopilot` and the play-through test use it.
#include <functional>
#include <string>

#include "platform/math/vector3.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace cv {

class TutorialViewController;

class TutorialPilot final : public Component {
 public:
  static constexpr float PressInterval = 0.25f;
  static constexpr float SteeringGain = 3.0f;

  // The screen it plays; the pilot keeps no ownership.
  std::function<TutorialViewController*()> screen;
  bool pressesSkip = true;
  // Each step as it begins ("TUTORIAL step 3 LockOn").
  std::function<void(const std::string&)> print;
  // Once the last step is done.
  std::function<void()> onEnded;

  // Presses and releases at the centre of the node through the event system;
  // false when something in front of it takes the press.
  static bool PressOnScreen(GameObject* node);

 protected:
  void Update() override;
  void OnDisable() override { ReleaseStick(); }

 private:
  void Steer(TutorialViewController& screen, float x, float y);
  void SteerTowards(TutorialViewController& screen, const Vector3& target);
  void ReleaseStick();
  bool Press(GameObject* node);

  Ref<GameObject> stick_;
  bool holding_ = false;
  float sincePress_ = 0.0f;
  const void* watched_ = nullptr;
};

}  // namespace cv
