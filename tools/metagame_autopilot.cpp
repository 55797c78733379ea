/*
 * Plays the game from hangar to match and back by clicking its buttons where they appear on the
 * screen. Each frame Update finds the topmost screen, gives it a short name and reports a change
 * of name; once the screen has settled it presses on, through Act on the ordinary way to a match,
 * or through PlayEconomy in the round of steps that can follow one. Timers count since the screen
 * appeared, since the last press and since the step began, and decide when the next press is due.
 * The run ends by quitting with 0 when done and with 1 when it gives up.
 */
#include "tools/metagame_autopilot.h"

#include <cstdio>
#include <filesystem>

#include "app/session/app_delegate.h"
#include "app/session/game_initializer.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/rank_up_popup.h"
#include "app/ui/popups/rating_popup.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "clans/competition/league_change.h"
#include "hangar/battle/battle_view_controller.h"
#include "hangar/battle/matchmaking_view_controller.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hud/screens/match_view_controller.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/text/format.h"
#include "firstrun/tutorial/tutorial_view_controller.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv {

namespace {

// A missing node counts as hidden, as does one whose parent is inactive.
bool Shows(const Ref<GameObject>& node) { return node.Get() && node.Get()->activeInHierarchy(); }
template <typename T>
bool Shows(const Ref<T>& ref) {
  return ref.Get() && ref.Get()->gameObject()->activeInHierarchy();
}

}  // namespace

// Clicks the middle of the node's rectangle and tells whether the node was really in front there.
// False with `front` filled means another object covers it; with `front` still empty, nothing was
// hit, or there was no event system or rectangle and no click was sent.
bool ClickOnScreen(GameObject* node, std::string* front) {
  EventSystem* events = EventSystem::current();
  auto* rect = node ? node->GetComponent<RectTransform>() : nullptr;
  if (!events || !rect) return false;
  // Brings pending layout up to date, so the corners below are where the node is drawn now.
  Canvas::ForceUpdateCanvases();
  const auto corners = rect->GetWorldCorners();
  Canvas* canvas = node->GetComponentInParent<Canvas>();
  const Vector2 at =
      RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, (corners[0] + corners[2]) * 0.5f);
  bool reaches = false;
  const auto hits = events->RaycastAll(at);
  if (!hits.empty()) {
    if (front) *front = hits.front().gameObject->name();
    // The front hit is often a label or an image inside the button, so its parents are climbed
    // until the node turns up.
    for (Transform* t = hits.front().gameObject->transform(); t && !reaches; t = t->parent()) reaches = t->gameObject() == node;
  }
  // The click goes out even when the node is covered; whatever lies in front receives it, as with
  // a finger.
  events->PointerDown(at);
  events->PointerUp(at);
  return reaches;
}

// Follows the chain of presented controllers to its end: with a popup over the battle screen over
// the hub, the popup is returned. Null until the session has a wireframe. The pointer does not own
// the screen, so look it up again each frame rather than keep it.
ViewController* MetagameAutopilot::TopScreen() const {
  GameInitializer* session = app ? app->gameInitializer() : nullptr;
  SceneWireframe* wireframe = session ? session->wireframe() : nullptr;
  if (!wireframe) return nullptr;
  auto root = std::dynamic_pointer_cast<ViewController>(wireframe->CurrentViewController());
  ViewController* top = root.get();
  while (top && top->PresentedViewController()) top = top->PresentedViewController();
  return top;
}

// Update and the step methods compare these names as text, so changing "hub", "match" or "end"
// here means changing it there too. A popup's name includes its title, which makes a second popup
// with another title count as a new screen with fresh timers.
std::string MetagameAutopilot::ScreenName(ViewController* top) {
  if (!top) return "";
  if (dynamic_cast<HangarViewController*>(top)) return "hub";
  if (dynamic_cast<TutorialViewController*>(top)) return "tutorial";
  if (top->ToString().find("Loading") != std::string::npos) return "loading";
  if (dynamic_cast<BattleViewController*>(top)) return "battle";
  if (dynamic_cast<MatchmakingViewController*>(top)) return "matchmaking";
  if (auto* match = dynamic_cast<MatchViewController*>(top)) {
    // One controller covers two names: the match turns into "end" when its end view becomes
    // active.
    MatchEndView* end = match->MatchEnd();
    return end && end->gameObject()->activeInHierarchy() ? "end" : "match";
  }
  if (auto* popup = dynamic_cast<GenericPopupViewController*>(top)) {
    GenericPopupView* view = popup->TView();
    return "popup " + (view && view->titleText.Get() ? view->titleText->text() : std::string());
  }
  if (dynamic_cast<RankUpViewController*>(top)) return "rank up";
  if (dynamic_cast<LeagueChangeViewController*>(top)) return "league change";
  if (dynamic_cast<RatingViewController*>(top)) return "rating";
  return top->ToString();
}

void MetagameAutopilot::Say(const std::string& line) {
  if (print) print(line);
}

// Prints nothing without a player cache; missing energy shows as -1.
void MetagameAutopilot::ShowBalances() {
  GameInitializer* session = app ? app->gameInitializer() : nullptr;
  const auto& player = session ? session->cacheCollection().Player : nullptr;
  const auto& energy = session ? session->cacheCollection().Energy : nullptr;
  if (!player) return;
  Say(Format("HUB {0} hard={1} soft={2} xp={3} wins={4} losses={5} energy={6}", player->PlayerId(),
             player->HardCurrency(), player->SoftCurrency(), player->XP(), player->Wins(), player->Losses(),
             energy ? energy->Charges() : -1));
}

// The order of the checks matters: giving up and leaving come first, then a change of screen,
// which uses up the whole frame, and last the presses. Without `presses` it still reports the
// screens, but does not click or quit.
void MetagameAutopilot::Update() {
  const float dt = Time::deltaTime();
  running_ += dt;
  if (presses && running_ > timeLimit) {
    Say(Format("WAY gave up on \"{0}\" after {1:F0} s", screen_, running_));
    Application::Quit(1);
    return;
  }
  if (presses && FailedTooOften()) return;
  // Below zero means not leaving. From zero it counts one second, with no more presses, before
  // quitting.
  if (leaving_ >= 0.0f) {
    leaving_ += dt;
    if (leaving_ > 1.0f) Application::Quit(0);
    return;
  }
  ViewController* top = TopScreen();
  std::string name = ScreenName(top);
  // Continue hides the end screen before the hub loads: still the end.
  if (name == "match" && screen_ == "end") name = screen_;
  // A new screen clears the press state too, so its first press waits for `settle` and not for
  // `repeat`.
  if (name != screen_) {
    screen_ = name;
    shownFor_ = sincePress_ = 0.0f;
    pressed_ = false;
    // No screen at all is remembered as an empty name but not reported; the same screen coming
    // back afterwards is reported again.
    if (!name.empty()) {
      Say("WAY " + name);
      if (onScreen) onScreen(name);
    }
    if (name == "match") matchPlayed_ = true;
    if (name == "hub") {
      ShowBalances();
      // Back from the match: what the rewards buy, then the round is done.
      if (matchPlayed_ && presses && step_ < 0) {
        GameInitializer* session = app ? app->gameInitializer() : nullptr;
        if (economy && session) {
          steps_ = EconomyRound(*session, secondMatch);
          // Steps marked as left out go before the numbering starts, so the numbers in the STEP
          // lines and in the gate files count the steps that remain.
          std::erase_if(steps_, [this](const EconomyStep& step) {
            if (step.leftOut.empty()) return false;
            Say(Format("WAY left out \"{0}\": {1}", step.name, step.leftOut));
            return true;
          });
          // From zero on, PlayEconomy does the pressing instead of the ordinary way.
          step_ = 0;
          stepFor_ = 0.0f;
          economyFrom_ = running_;
          // Step 0: the balances the match left, before anything is bought.
          steps_.insert(steps_.begin(), EconomyStep{"back from the match", {}});
        } else {
          // No economy round was asked for: being back on the hub is the end.
          leaving_ = 0.0f;
        }
      }
    }
    return;
  }
  shownFor_ += dt;
  sincePress_ += dt;
  if (presses && step_ >= 0) {
    stepFor_ += dt;
    // False means the round is over, which starts the one-second wait before quitting.
    if (!PlayEconomy(top, name)) leaving_ = 0.0f;
    return;
  }
  // The first press waits until the screen has been up for `settle` seconds; later ones on the
  // same screen are `repeat` seconds apart.
  if (!presses || !top || shownFor_ < settle || (pressed_ && sincePress_ < repeat)) return;
  Act(top, name);
}

// Counts how often the session enters the failed state, not the frames it spends there. With
// `connectRetries` at 2 the third failure gives up; at 0 the first does.
bool MetagameAutopilot::FailedTooOften() {
  if (gaveUp_) return true;
  GameInitializer* session = app ? app->gameInitializer() : nullptr;
  const bool failed = session && session->State() == SessionState::ConnectionFailed;
  if (failed && !wasFailed_) ++failedConnections_;
  wasFailed_ = failed;
  if (!failed || failedConnections_ <= connectRetries) return false;
  // The popup says why; it shows once the frame after the state changes.
  auto* popup = dynamic_cast<GenericPopupViewController*>(TopScreen());
  GenericPopupView* view = popup ? popup->TView() : nullptr;
  // Until the popup is there the answer is no and the run goes on, so the reason can still be
  // printed a frame later.
  if (!view) return false;
  const std::string title = view->titleText.Get() ? view->titleText->text() : std::string();
  const std::string message = view->messageText.Get() ? view->messageText->text() : std::string();
  Say(Format("WAY gave up: the session failed to connect {0} times ({1} retries): {2}: {3}", failedConnections_,
             connectRetries, title, message));
  gaveUp_ = true;
  Application::Quit(1);
  return true;
}

// Plays the current step a little further each frame: the gate, the time limit, the preparation,
// then its presses one after another. True means there is more to do or to wait for; false comes
// just when no step is left.
bool MetagameAutopilot::PlayEconomy(ViewController* top, const std::string& name) {
  // Quit does not end this frame, so the flag keeps a step that was given up from pressing or
  // printing again.
  if (gaveUp_) return true;
  if (gated_) {
    std::error_code error;
    // After step 3 the run waits for a file named like `stepGate` with ".3" added. The error code
    // keeps a failing lookup from throwing; it counts as not there yet.
    if (!std::filesystem::exists(Format("{0}.{1}", stepGate, step_), error)) return true;
    gated_ = false;
    NextStep();
  }
  if (step_ >= static_cast<int>(steps_.size())) {
    // Step 0 just prints the balances after the match, so it is taken off the count.
    Say(Format("WAY the round is done: {0} steps in {1:F0} s", static_cast<int>(steps_.size()) - 1,
               running_ - economyFrom_));
    step_ = static_cast<int>(steps_.size());
    return false;
  }
  const EconomyStep& step = steps_[static_cast<std::size_t>(step_)];
  if (!step.unplayable.empty()) {
    GiveUpStep(Format("STEP {0} gave up on \"{1}\": {2}", step_, step.name, step.unplayable));
    return true;
  }
  // A step's own limit goes before the general one. Once its presses are all made, the step is
  // waiting for the hub, and the message says so.
  if (stepFor_ > (step.limit > 0.0f ? step.limit : stepLimit)) {
    const std::string what = press_ < step.presses.size() ? step.presses[press_].what : "the hub";
    GiveUpStep(Format("STEP {0} gave up on \"{1}\" after {2:F0} s, waiting for {3} on \"{4}\"", step_, step.name,
                      stepFor_, what, name));
    return true;
  }
  // A screen shows a moment before its buttons are pressed, and presses are apart.
  constexpr float kPressGap = 0.6f;
  // Half of `settle` is enough here, but presses stay at least 0.6 seconds apart.
  if (!top || shownFor_ < settle * 0.5f || sincePress_ < kPressGap) return true;
  // Done once per step, in a frame of its own. `nothingToDo` is asked before `prepare`, and a text
  // from it is the reason the step cannot be played: the step is then left out or ends the run, as
  // it chooses.
  if (!prepared_) {
    prepared_ = true;
    if (step.nothingToDo && app && app->gameInitializer())
      if (const std::string why = step.nothingToDo(*app->gameInitializer()); !why.empty()) {
        if (step.leftOutWhenNothingToDo) {
          Say(Format("WAY left out \"{0}\": {1}", step.name, why));
          NextStep();
        } else {
          GiveUpStep(Format("STEP {0} gave up on \"{1}\": {2}", step_, step.name, why));
        }
        return true;
      }
    if (step.prepare && app && app->gameInitializer()) step.prepare(*app->gameInitializer());
    // Starts the gap again, so the first press comes at least 0.6 seconds after the preparation.
    sincePress_ = 0.0f;
    return true;
  }
  if (step.match) return PlayMatchStep(top, name);
  if (press_ < step.presses.size()) {
    const EconomyPress& press = step.presses[press_];
    // A press aims at an object or, if none is found, at a point on the screen.
    GameObject* node = press.find ? press.find(top) : nullptr;
    Vector2 point;
    const bool tap = !node && press.point && press.point(top, point);
    // A repeating press is finished when its target has gone after at least one press, such as a
    // button pressed until it disappears. Before the first press a missing target is waited for.
    if (press.repeats && pressedOnce_ && !node && !tap) {
      pressedOnce_ = false;
      ++press_;
      return true;
    }
    // An optional press is passed over when its target has not shown up for two seconds.
    if (!node && !tap && press.optional && sincePress_ >= 2.0f) {
      ++press_;
      return true;
    }
    if (!node && !tap) {
      // A rank reached, the rating ask or a league's change comes in between: answered as usual.
      if (name != "hub" && sincePress_ >= repeat) Act(top, name);
      return true;
    }
    // The same button again takes a full second, longer than the gap between different presses.
    if (press.repeats && pressedOnce_ && sincePress_ < 1.0f) return true;
    // Reset before the reach check, so the attempts to bring a node into reach are spaced like
    // presses.
    sincePress_ = 0.0f;
    // Out of reach yet (a strip dragged along): looked at again next time.
    if (node && press.reach && !press.reach(node)) return true;
    // A tap at a point has no node to compare with, so it is sent without asking what lies there.
    if (tap) {
      if (EventSystem* events = EventSystem::current()) {
        events->PointerDown(point);
        events->PointerUp(point);
      }
    } else {
      std::string front;
      // A covered button does not advance the step; it is clicked again after the gap until it
      // gets through or the step runs out of time.
      if (!ClickOnScreen(node, &front)) {
        Say(Format("WAY {0}: {1} is covered by \"{2}\"", name, node->name(), front.empty() ? "nothing" : front));
        return true;
      }
      // Typing comes after the click, which gives the text field the focus.
      if (!press.type.empty())
        if (EventSystem* events = EventSystem::current()) events->TypeText(press.type);
    }
    // What was pressed, with its label (a price shown, say).
    Text* label = node ? node->GetComponentInChildren<Text>() : nullptr;
    // The label is read after the click and shows what the button says by then.
    Say(Format("PRESS {0} \"{1}\"", press.what, label ? label->text() : std::string()));
    if (press.repeats) pressedOnce_ = true;
    else ++press_;
    return true;
  }
  // Every press made: the step is done once the hub shows again.
  if (name == "hub" && shownFor_ >= settle) EndStep();
  return true;
}

// Prints the balances the step left, with -1 for a cache that is missing. Under a gate the step
// number stays as it is until PlayEconomy finds the gate's file; otherwise the next step begins at
// once.
void MetagameAutopilot::EndStep() {
  GameInitializer* session = app ? app->gameInitializer() : nullptr;
  const auto& player = session ? session->cacheCollection().Player : nullptr;
  const auto& energy = session ? session->cacheCollection().Energy : nullptr;
  const EconomyStep& step = steps_[static_cast<std::size_t>(step_)];
  const auto& lootboxes = session ? session->cacheCollection().Lootbox : nullptr;
  Say(Format("STEP {0} {1} hard={2} soft={3} xp={4} energy={5} lootboxes={6}: {7}", step_,
             player ? player->PlayerId() : "", player ? player->HardCurrency() : -1,
             player ? player->SoftCurrency() : -1, player ? player->XP() : -1, energy ? energy->Charges() : -1,
             lootboxes ? static_cast<std::int64_t>(lootboxes->lootboxes().size()) : -1, step.name));
  if (!stepGate.empty()) {
    gated_ = true;
    return;
  }
  NextStep();
}

// The flag is checked first in FailedTooOften and PlayEconomy, which stops everything for the
// frames until the program has quit.
void MetagameAutopilot::GiveUpStep(const std::string& line) {
  Say(line);
  Application::Quit(1);
  gaveUp_ = true;
}

// Clears everything that belongs to one step; a new field of that kind must be reset here, or the
// next step inherits it. The screen's own timers go on, so a step starting on a settled hub need
// not wait for it again.
void MetagameAutopilot::NextStep() {
  ++step_;
  press_ = 0;
  stepFor_ = 0.0f;
  prepared_ = pressedOnce_ = false;
  matchGateOpen_ = stepMatchPlayed_ = false;
}

// Plays a whole match by the ordinary presses of Act, from the hub to the hub. The step's list of
// presses is not used, which leaves `press_` free to mark that the waiting line was printed.
bool MetagameAutopilot::PlayMatchStep(ViewController* top, const std::string& name) {
  if (!matchGateOpen_) {
    // Every device queues at once: the backend's wait then holds them all.
    if (!stepGate.empty()) {
      if (press_ == 0) {
        Say("ROUND waiting for the other devices before the second match");
        press_ = 1;
      }
      std::error_code error;
      if (!std::filesystem::exists(stepGate + ".match", error)) return true;
    }
    matchGateOpen_ = true;
    // Makes the screen count as settled and not yet pressed, so the first press follows in this
    // same call and devices released by one file start close together.
    shownFor_ = settle;
    pressed_ = false;
  }
  // The step begins on the hub, so the hub alone does not show that it is over; a match must have
  // been seen first.
  if (name == "match") stepMatchPlayed_ = true;
  // Back on the hub from it: the step is done.
  if (stepMatchPlayed_ && name == "hub") {
    if (shownFor_ >= settle) EndStep();
    return true;
  }
  if (shownFor_ < settle || (pressed_ && sincePress_ < repeat)) return true;
  Act(top, name);
  return true;
}

// Chooses one button for the kind of screen on top and clicks it. Screens it does not know, a
// running match and a search still going have no target and are left to go on by themselves.
void MetagameAutopilot::Act(ViewController* top, const std::string& name) {
  GameObject* target = nullptr;
  if (auto* hub = dynamic_cast<HangarViewController*>(top)) {
    if (HangarView* view = hub->TView()) target = view->battleButton.Get() ? view->battleButton->gameObject() : nullptr;
  } else if (auto* battle = dynamic_cast<BattleViewController*>(top)) {
    if (BattleView* view = battle->TView()) {
      // The online side first (the screen opens on it), then its start.
      Button* start = view->startButton.Get();
      // On the other side the first call just switches to the online one; the start button is
      // pressed by a later call, after `repeat` seconds.
      if (!Shows(view->startButton) && view->onlineButton.Get()) start = view->onlineButton.Get();
      target = start ? start->gameObject() : nullptr;
    }
  } else if (auto* wait = dynamic_cast<MatchmakingViewController*>(top)) {
    // The wait has no button to press, unless the search failed.
    if (MatchmakingView* view = wait->TView(); view && Shows(view->tryAgainButton)) target = view->tryAgainButton->gameObject();
  } else if (auto* match = dynamic_cast<MatchViewController*>(top)) {
    // The computer pilot flies; the end screen's continue (a win's rewards
    // page takes a second press).
    if (MatchEndView* end = match->MatchEnd(); end && Shows(end->continueButton)) target = end->continueButton->gameObject();
  } else if (auto* popup = dynamic_cast<GenericPopupViewController*>(top)) {
    // The left button goes on ("battle anyway"); a single one is the popup's answer.
    if (GenericPopupView* view = popup->TView()) {
      // The containers are tested for being shown, as a popup's view holds the buttons of both
      // layouts. The close button is the last resort.
      if (Shows(view->twoButtonContainer) && view->leftButtonComponent.Get()) target = view->leftButtonComponent->gameObject();
      else if (Shows(view->oneButtonContainer) && view->oneButtonComponent.Get()) target = view->oneButtonComponent->gameObject();
      else if (view->closeButton.Get()) target = view->closeButton->gameObject();
    }
  } else if (auto* rankUp = dynamic_cast<RankUpViewController*>(top)) {
    if (RankUpView* view = rankUp->TView(); view && view->closeButton.Get()) target = view->closeButton->gameObject();
  } else if (auto* rating = dynamic_cast<RatingViewController*>(top)) {
    if (RatingView* view = rating->TView(); view && view->closeButton.Get()) target = view->closeButton->gameObject();
  } else if (dynamic_cast<LeagueChangeViewController*>(top)) {
    // Its only way out is the backdrop around its panel: a tap in the corner.
    if (EventSystem* events = EventSystem::current()) {
      // The tap goes straight to a screen position, with no check of what is hit.
      events->PointerDown({4.0f, 4.0f});
      events->PointerUp({4.0f, 4.0f});
    }
  }
  // Marked even when nothing was found or the button was covered, so the next attempt waits for
  // `repeat` instead of coming every frame.
  pressed_ = true;
  sincePress_ = 0.0f;
  if (!target) return;
  std::string front;
  if (!ClickOnScreen(target, &front))
    Say(Format("WAY {0}: {1} is covered by \"{2}\"", name, target->name(), front.empty() ? "nothing" : front));
}

}  // namespace cv
