#pragma once
// `corvantis --autopilot` in the game: presses what a player would, through
// the event system at the buttons' places on the screen, from the hub to a
// battle, its online start, the wait for a match, the match (flown by the
// computer pilot), the end screen and its continue, back to the hub; then
// the program ends. It prints one "WAY <screen>" line per screen it meets
// and, on the hub, the player's balances ("HUB ...").
#include <functional>
#include <string>

#include "platform/scene/component.h"

namespace cv {

class AppDelegate;
class ViewController;

class MetagameAutopilot final : public Component {
 public:
  AppDelegate* app = nullptr;
  // False: it only prints the way (a person plays).
  bool presses = true;
  // Seconds a screen shows before its button is pressed, and between presses.
  float settle = 1.0f;
  float repeat = 3.0f;
  // Gives up (exit code 1) after this many seconds.
  float timeLimit = 600.0f;
  // Each line as it is printed.
  std::function<void(const std::string&)> print;
  // Whenever the screen changes, after its line ("hub", "battle", ...).
  std::function<void(const std::string&)> onScreen;

  // The front-most screen's name and its controller (null when none shows).
  static std::string ScreenName(ViewController* top);
  ViewController* TopScreen() const;

 protected:
  void Update() override;

 private:
  void Act(ViewController* top, const std::string& name);
  void Say(const std::string& line);
  void ShowBalances();

  std::string screen_;
  float shownFor_ = 0.0f, sincePress_ = 0.0f, running_ = 0.0f, leaving_ = -1.0f;
  bool pressed_ = false, matchPlayed_ = false;
};

// Presses and releases at the centre of the node's rectangle through the
// event system, as a finger would; false when something else there would
// take it (its name in `front`; empty when nothing is hit).
bool ClickOnScreen(class GameObject* node, std::string* front = nullptr);

}  // namespace cv
