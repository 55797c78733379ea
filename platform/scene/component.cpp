/*
 * Passes a component's name to its game object, and its enabled state, routines and missing
 * callbacks to the current runtime's scene state. SetEnabled records the flag and leaves
 * SceneInternals::Refresh to decide which callbacks are due. Without a runtime, stopping routines
 * does nothing, IsRoutineRunning is false, and StartRoutine logs an error and returns 0.
 */
#include "platform/scene/component.h"

#include "platform/core/console.h"
#include "platform/scene/internal.h"

namespace cv {

Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

const std::string& Component::name() const { return gameObject_ ? gameObject_->name() : Object::name(); }

void Component::SetName(std::string name) {
  if (gameObject_) gameObject_->SetName(std::move(name));
  else Object::SetName(std::move(name));
}

void Component::FixedUpdate() { SceneInternals::Lacks(this, SceneInternals::kFixedUpdate); }
void Component::Update() { SceneInternals::Lacks(this, SceneInternals::kUpdate); }
void Component::LateUpdate() { SceneInternals::Lacks(this, SceneInternals::kLateUpdate); }
void Component::OnGUI() { SceneInternals::Lacks(this, SceneInternals::kOnGUI); }

void Component::SetEnabled(bool enabled) {
  // A Transform is turned away because Refresh skips it, so its flag could have no effect there.
  if (enabled_ == enabled || isTransform_) return;
  enabled_ = enabled;
  if (gameObject_ && !destroyed_) SceneInternals::Refresh(this);
}

std::unique_ptr<Component> Component::Clone() const {
  if (cloneFn_) return cloneFn_(*this);
  return nullptr;
}

RoutineId Component::StartRoutine(Routine routine) {
  auto* state = SceneInternals::TryState();
  if (!state) {
    Console::LogError("[Routine] StartRoutine needs a running runtime");
    return 0;
  }
  // enableCalled_ is tested rather than enabled_ because it also requires the object to be active
  // in a live scene. It is set before OnEnable runs, so OnEnable can already start routines.
  if (!enableCalled_) {
    Console::LogError("[Routine] Routine couldn't be started because '" + (gameObject_ ? gameObject_->name() : name()) +
                      "' is inactive or disabled");
    return 0;
  }
  return state->routines.Start(this, gameObject_->name(), std::move(routine), state->time, state->clock->Now());
}

void Component::StopRoutine(RoutineId id) {
  if (auto* state = SceneInternals::TryState()) state->routines.Stop(id);
}

void Component::StopAllRoutines() {
  if (auto* state = SceneInternals::TryState()) state->routines.StopAll(this);
}

bool Component::IsRoutineRunning(RoutineId id) const {
  auto* state = SceneInternals::TryState();
  return state && state->routines.IsRunning(id);
}

}  // namespace cv
