/*
 * Runs a small state machine driven by named parameters. Update passes the frame time to
 * StepAnimation, which first lets ApplyTransitions switch the current state and then advances that
 * state's normalised time. States refer to each other by name only, and names are not checked when
 * they are added or played.
 */
#include "platform/render/animator.h"

#include "platform/scene/time.h"

namespace cv {

void Animator::AddState(const std::string& name, float length, bool loop) {
  states_.push_back({name, length, loop});
  if (current_.empty()) current_ = name;
}

void Animator::AddTransition(const std::string& from, const std::string& to, const std::string& parameter,
                             bool onBool) {
  transitions_.push_back({from, to, parameter, onBool});
}

void Animator::SetTrigger(const std::string& name) {
  triggers_[name] = true;
  history_.push_back(name);
}
void Animator::ResetTrigger(const std::string& name) { triggers_[name] = false; }
// Reads with find, so asking for an unknown name gives false without adding it to the map.
bool Animator::IsTriggerSet(const std::string& name) const {
  auto it = triggers_.find(name);
  return it != triggers_.end() && it->second;
}
void Animator::SetBool(const std::string& name, bool value) { bools_[name] = value; }
bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}
void Animator::SetFloat(const std::string& name, float value) { floats_[name] = value; }
float Animator::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
void Animator::SetInteger(const std::string& name, int value) { ints_[name] = value; }
int Animator::GetInteger(const std::string& name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

void Animator::Play(const std::string& stateName, float normalizedTime) {
  current_ = stateName;
  normalizedTime_ = normalizedTime;
}

// With duplicate names the first added wins. The pointer is valid only until the next AddState,
// which may reallocate the vector.
const Animator::State* Animator::FindState(const std::string& name) const {
  for (const auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

// Takes at most one transition per call, and the order of AddTransition is the priority.
void Animator::ApplyTransitions() {
  for (const auto& t : transitions_) {
    if (!t.from.empty() && t.from != current_) continue;
    if (t.onBool ? GetBool(t.trigger) : IsTriggerSet(t.trigger)) {
      // A trigger is used up by the transition it fires, while a bool keeps its value. A trigger
      // that matches nothing now stays pending for later steps.
      if (!t.onBool) triggers_[t.trigger] = false;
      Play(t.to);
      return;
    }
  }
}

void Animator::StepAnimation(float deltaTime) {
  ApplyTransitions();
  const State* s = FindState(current_);
  // An unknown state or a length of zero or less counts as length 1, which avoids dividing by
  // zero.
  float length = s && s->length > 0.0f ? s->length : 1.0f;
  // A step of 0.5 at speed 1 in a state of length 2 adds 0.25. Looping states run on past 1, so
  // 2.5 is halfway through the third pass.
  normalizedTime_ += deltaTime * speed / length;
  if (s && !s->loop && normalizedTime_ > 1.0f) normalizedTime_ = 1.0f;
}

void Animator::Update() { StepAnimation(Time::deltaTime()); }

}  // namespace cv
