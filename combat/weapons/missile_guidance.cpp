#include "combat/weapons/missile_guidance.h"

#include <algorithm>

namespace cv {

MissileGuidance::Outcome MissileGuidance::Step(State& state, const Params& params, const Vector3* target) {
  state.ticks += 1;
  if (state.ticks >= ExpirationTick) return Outcome::Expired;
  Outcome outcome = Outcome::Flying;
  if (target && state.ticks >= FollowTick) {
    const Vector3 dir = (*target - state.position).normalized();
    if (Vector3::Angle(dir, state.forward) > params.MissAngle) {
      outcome = Outcome::LostTarget;
    } else {
      const float t = std::clamp(TickSeconds / params.RotationDelay, 0.0f, 1.0f);
      const Vector3 turned = Vector3::Lerp(state.forward, dir, t);
      // A forward direction is always of unit length; a turn straight
      // through the tail (opposite, equal weights) keeps the old one.
      if (turned.sqrMagnitude() > 0.0f) state.forward = turned.normalized();
    }
  }
  state.speed = std::min(state.speed + params.TargetSpeed * TickSeconds / params.AccelerationDelay, params.TargetSpeed);
  state.position += state.forward * (state.speed * TickSeconds);
  return outcome;
}

std::int32_t MissileGuidance::ReloadTicks(float reloadDelay) {
  const float ticks = reloadDelay / TickSeconds;
  return static_cast<std::int32_t>(ticks);
}

}  // namespace cv
