#pragma once
// An animator's parameters and state. Authored controllers are reduced to
// named states (with a length and looping) and transitions that fire on a
// trigger or a bool; the current state's normalised time advances with the
// frame time and speed.
#include <map>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace cv {

class Animator : public Component {
 public:
  struct State {
    std::string name;
    float length = 1.0f;
    bool loop = false;
  };
  struct Transition {
    std::string from;  // empty: from any state
    std::string to;
    std::string trigger;  // a trigger, or a bool that must be true
    bool onBool = false;
  };

  // Authoring. The first state added is the default.
  void AddState(const std::string& name, float length = 1.0f, bool loop = false);
  void AddTransition(const std::string& from, const std::string& to, const std::string& parameter,
                     bool onBool = false);

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const;
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;

  // Jumps to a state (normalised time 0 unless given).
  void Play(const std::string& stateName, float normalizedTime = 0.0f);
  void CrossFade(const std::string& stateName, float /*transitionDuration*/) { Play(stateName); }
  // Applies pending transitions and advances time; the frame loop calls it.
  void StepAnimation(float deltaTime);

  const std::string& currentStateName() const { return current_; }
  bool IsInState(const std::string& name) const { return current_ == name; }
  float currentNormalizedTime() const { return normalizedTime_; }
  float speed = 1.0f;
  std::string runtimeControllerName;
  // Names of every trigger ever set, in order (for tests).
  const std::vector<std::string>& triggerHistory() const { return history_; }

 protected:
  void Update() override;

 private:
  void ApplyTransitions();
  const State* FindState(const std::string& name) const;
  std::vector<State> states_;
  std::vector<Transition> transitions_;
  std::map<std::string, bool> triggers_;
  std::map<std::string, bool> bools_;
  std::map<std::string, float> floats_;
  std::map<std::string, int> ints_;
  std::string current_;
  float normalizedTime_ = 0.0f;
  std::vector<std::string> history_;
};

}  // namespace cv
