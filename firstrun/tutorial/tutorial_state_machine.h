#pragma once
// The tutorial controller's states. Entering a state runs its enter action
// before the state is stored, so the action still sees the state it leaves.
#include <functional>
#include <map>

namespace cv {

enum class TutorialStates : int {
  InitialTransition = 0,  // a machine not yet set; nothing is registered for it
  Transition = 1,
  Popup = 2,
  Start = 3,
  Step = 4,
  Finish = 5,
  EndTutorial = 6,
  Idle = 7,
};

const char* TutorialStateName(TutorialStates state);

class TutorialStateMachine {
 public:
  using Action = std::function<void()>;

  void AddState(TutorialStates state, Action onEnterStateEvent, Action onUpdateEvent);
  void SetState(TutorialStates newState);
  void UpdateState();
  TutorialStates CurrentState() const { return currentState_; }

 private:
  std::map<TutorialStates, Action> onEnterStateEvents_;
  std::map<TutorialStates, Action> onUpdateEvents_;
  TutorialStates currentState_ = TutorialStates::InitialTransition;
};

}  // namespace cv
