#pragma once
// `corvantis --autopilot` in the game: presses what a player would, through
// the event system at the buttons' places on the screen, from the hub to a
// battle, its online start, the wait for a match, the match (flown by the
// computer pilot), the end screen and its continue, back to the hub; then
// the program ends. It prints one "WAY <screen>" line per screen it meets
// and, on the hub, the player's balances ("HUB ..."). A session that fails to
// connect shows the retry popup, which it presses a bounded number of times.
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
  // Presses the network-failure popup's "tryAgain" this many times at most;
  // the session failing to connect once more ends the program (exit code 1)
  // with the popup's text as the reason.
  int connectRetries = 5;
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

  // Counts the session's failed connections; true once they are too many.
  bool FailedTooOften();

  std::string screen_;
  int failedConnections_ = 0;
  bool wasFailed_ = false, gaveUp_ = false;
  float shownFor_ = 0.0f, sincePress_ = 0.0f, running_ = 0.0f, leaving_ = -1.0f;
  bool pressed_ = false, matchPlayed_ = false;
};

// Presses and releases at the centre of the node's rectangle through the
// event system, as a finger would; false when something else there would
// take it (its name in `front`; empty when nothing is hit).
bool ClickOnScreen(class GameObject* node, std::string* front = nullptr);

}  // namespace cv
