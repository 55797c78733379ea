/*
 * Keeps an enter action and an update action per state: SetState runs the new state's enter action
 * once, and UpdateState runs the current state's update action at each call; a state with no
 * action is passed over.
 */
#include "firstrun/tutorial/tutorial_state_machine.h"

namespace cv {

const char* TutorialStateName(TutorialStates state) {
  switch (state) {
    case TutorialStates::InitialTransition: return "InitialTransition";
    case TutorialStates::Transition: return "Transition";
    case TutorialStates::Popup: return "Popup";
    case TutorialStates::Start: return "Start";
    case TutorialStates::Step: return "Step";
    case TutorialStates::Finish: return "Finish";
    case TutorialStates::EndTutorial: return "EndTutorial";
    case TutorialStates::Idle: return "Idle";
  }
  return "?";
}

void TutorialStateMachine::AddState(TutorialStates state, Action onEnterStateEvent, Action onUpdateEvent) {
  onEnterStateEvents_[state] = std::move(onEnterStateEvent);
  onUpdateEvents_[state] = std::move(onUpdateEvent);
}

void TutorialStateMachine::SetState(TutorialStates newState) {
  auto it = onEnterStateEvents_.find(newState);
  if (it != onEnterStateEvents_.end() && it->second) {
    // A copy: the action may register states or replace itself.
    const Action enter = it->second;
    enter();
  }
  // Written after the action returns, so a SetState made inside an enter action is overwritten
  // here by the outer one.
  currentState_ = newState;
}

void TutorialStateMachine::UpdateState() {
  auto it = onUpdateEvents_.find(currentState_);
  if (it == onUpdateEvents_.end() || !it->second) return;
  // Copied for the same reason as in SetState.
  const Action update = it->second;
  update();
}

}  // namespace cv
