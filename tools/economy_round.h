#pragma once
// What the autopilot does with a round's rewards once it is back on the hub,
// as a player would: one step after another (open the won lootbox, buy and
// equip an aircraft, upgrade a part, customise, claim the free item, refill
// the tank, rename, change the flag, claim a quest, look at the leaderboards,
// found a clan and leave it) and, last, a second match with the aircraft
// bought, each a list of presses at the buttons' places. A press waits for
// its screen and its button; the step is done once the hub shows again.
#include <functional>
#include <string>
#include <vector>

#include "platform/math/vector2.h"

namespace cv {

class GameInitializer;
class GameObject;
class ViewController;

struct EconomyPress {
  // Named in the line of a step that got stuck.
  std::string what;
  // The node to press on the screen in front; null while it does not show.
  std::function<GameObject*(ViewController* top)> find;
  // Typed into the node once pressed (a text field).
  std::string type{};
  // Left out when its node has not shown within a moment (a confirmation
  // asked only above a price).
  bool optional = false;
  // In place of a node: the screen point to tap (an object of the 3D
  // hangar), false while there is none.
  std::function<bool(ViewController* top, Vector2& at)> point{};
  // Pressed again and again, a second apart, while it shows; done once it
  // has gone (a ceremony tapped through).
  bool repeats = false;
  // Brings the node where a finger can press it first (a drag of the strip
  // that holds it); false while it is not there yet.
  std::function<bool(GameObject* node)> reach{};
};

struct EconomyStep {
  std::string name;
  std::vector<EconomyPress> presses;
  // Run once as the step begins: what the backend's developer options give
  // the account for it (a quest finished, the rank a clan asks for).
  std::function<void(GameInitializer&)> prepare{};
  // Not empty: why the step has nothing to do (a full tank to refill); the
  // round fails on it rather than leave the step out.
  std::string unplayable{};
  // Not empty: why this device leaves the step out (said, not played); the
  // round still needs some other device to play it.
  std::string leftOut{};
  // Asked as the step begins: the same, as the caches stand then.
  std::function<std::string(GameInitializer&)> nothingToDo{};
  // Then the device leaves the step out (said, not played) instead of
  // failing: the round still needs some other device to play it.
  bool leftOutWhenNothingToDo = false;
  // A match played as the first was (the battle, its online start, the
  // wait, the match, its end), in place of presses.
  bool match = false;
  // Seconds the step may take; 0: the autopilot's limit for a step.
  float limit = 0.0f;
};

// The name of the second match's step.
inline constexpr const char* kSecondMatchStep = "play a second match with the new aircraft";

// The steps for the session's player, as its caches stand now (a lootbox
// only where one was won), with the second match last when asked for.
std::vector<EconomyStep> EconomyRound(GameInitializer& session, bool secondMatch = false);

// Drags the scroll strip that holds `node` through the event system, as a
// finger would, in screen points (right at any screen size), until the
// node lies whole inside the strip's viewport: true once it does (or when
// no strip holds it), false after a drag (look again next frame).
bool DragIntoView(GameObject* node);

// The node at `path` under the view of the front screen when that screen is
// `screen` (its controller's class name), and it shows; else null.
GameObject* NodeOn(ViewController* top, const std::string& screen, const std::string& path);

}  // namespace cv
