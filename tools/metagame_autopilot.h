#pragma once
// `corvantis --autopilot` in the game: presses what a player would, through
// the event system at the buttons' places on the screen, from the hub to a
// battle, its online start, the wait for a match, the match (flown by the
// computer pilot), the end screen and its continue, back to the hub; then
// the program ends. It prints one "WAY <screen>" line per screen it meets
// and, on the hub, the player's balances ("HUB ..."). A session that fails to
// connect shows the retry popup, which it presses a bounded number of times.
// Back on the hub after the match it plays what a player does with the
// rewards (economy_round.h), printing each step's balances ("STEP ..."),
// then, when asked, a second match with the aircraft it bought, and ends.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "tools/economy_round.h"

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
  // After the match, the round through the economy before the program ends.
  bool economy = true;
  // After the round, a second match (the last step).
  bool secondMatch = false;
  // Not empty: after each step's line it waits for the file GATE.N (N the
  // step's number; step 0 is the balances back from the match), which the
  // run makes once it has compared the step's balances with the backend's
  // records. Before the second match it says "ROUND waiting ..." and waits
  // for GATE.match, made once every device is that far, so that all of them
  // queue for the match together.
  std::string stepGate;
  // Seconds a step may wait for a screen or a button before the program
  // gives up (exit code 1).
  float stepLimit = 45.0f;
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
  // One frame of the round through the economy; false once it is over.
  bool PlayEconomy(ViewController* top, const std::string& name);
  void EndStep();
  void NextStep();
  // One frame of the second match: the first match's way, once every device is ready.
  bool PlayMatchStep(ViewController* top, const std::string& name);
  // Says why the round's step cannot go on and ends the program with a failure.
  void GiveUpStep(const std::string& line);

  std::string screen_;
  int failedConnections_ = 0;
  bool wasFailed_ = false, gaveUp_ = false;
  float shownFor_ = 0.0f, sincePress_ = 0.0f, running_ = 0.0f, leaving_ = -1.0f;
  bool pressed_ = false, matchPlayed_ = false;
  // The round through the economy: its steps, the one under way (-1 before
  // it), the press of it next, and the wait for the gate.
  std::vector<EconomyStep> steps_;
  int step_ = -1;
  std::size_t press_ = 0;
  float stepFor_ = 0.0f, economyFrom_ = 0.0f;
  bool gated_ = false, prepared_ = false, pressedOnce_ = false;
  // The match step: its gate is open, its match has shown.
  bool matchGateOpen_ = false, stepMatchPlayed_ = false;
};

// Presses and releases at the centre of the node's rectangle through the
// event system, as a finger would; false when something else there would
// take it (its name in `front`; empty when nothing is hit).
bool ClickOnScreen(class GameObject* node, std::string* front = nullptr);

}  // namespace cv
