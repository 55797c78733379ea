/*
 * Moves a jet forward by one fixed tick under one of two steering schemes. Both derive lift from
 * the speed and height at the start of the tick, then thrust and turn rates, and turn the velocity
 * rather than the pose; the shared Advance then applies gravity and drag, moves the jet and points
 * the nose along its velocity. The schemes differ mainly in roll: the basic one levels the wings
 * itself and carries its progress between ticks in BasicMoveState, while the hybrid one rolls on
 * input. Air support must be set first, as later stages read it.
 */
#include "combat/jets/flight_model.h"

#include <cmath>

#include "platform/math/mathf.h"

namespace cv {

// Closed form of repeating v = (v + a) * (1 - drag) once per unit of time, so with constant
// acceleration the result does not depend on how the time is split into ticks. Drag must be above
// 0, because d - 1 is the divisor. With drag 0.5 and deltaTime 1, both factors are 0.5, giving
// 0.5a + 0.5v.
void PhysicsState::ApplyAcceleration(const Vector3& acceleration, float drag, float deltaTime) {
  const float d = 1.0f - drag;
  const float x = std::pow(d, deltaTime);
  velocity = acceleration * (d * (x - 1.0f) / (d - 1.0f)) + velocity * x;
}

namespace {

// thrust / clamp, 0 for a jet without thrust (no aircraft attributes).
float ThrustRatio(float thrust, float clamp) { return clamp > 0.0f ? thrust / clamp : 0.0f; }

// Kept apart because thrust is scaled by the height factor alone: a jet too slow for lift can
// still accelerate.
struct Lift {
  float velocityFactor;
  float heightFactor;
};

// `speed`: the velocity's magnitude, which the turn rates read too.
Lift ComputeLift(const FlightParams& params, const PhysicsState& physics, float speed, const Vector3& p) {
  const float speedRatio = physics.maxSpeed > 0.0f ? speed / physics.maxSpeed : 0.0f;
  return {params.airSupportVelocityCurve->Evaluate(speedRatio),
          params.airSupportHeightCurve->Evaluate(p.y / params.movement->MaxHeight())};
}

// Steps shared by both schemes once the turn is known: gravity and drag,
// the move, and the nose along the new velocity.
void Advance(const FlightParams& params, bool braking, const Vector3& push, const Vector3& upHint, FlightPose& pose,
             PhysicsState& physics) {
  const float drag = braking ? params.movement->DragBraking() : params.movement->DragIdle();
  const Vector3 acceleration = push + Vector3::down() * (params.movement->GravityForce() * (1.0f - physics.airSupport));
  physics.ApplyAcceleration(acceleration, drag, kTickSeconds);
  const Vector3 p = pose.position;
  pose.position = p + physics.velocity * kTickSeconds;
  const Vector3 look = (p + physics.velocity) - pose.position;
  // A jet almost at rest has no direction to face, so it keeps its rotation.
  if (look.sqrMagnitude() >= 1e-12f) pose.rotation = Quaternion::LookRotation(look, upHint);
}

}  // namespace

void BasicFlightStep(const FlightParams& params, const InputComponent::Snapshot& s, FlightPose& pose,
                     PhysicsState& physics, BasicMoveState& basic, FlightTurn& turn, AnimationValues& animation) {
  const JetMovementData& movement = *params.movement;
  const Vector3 p = pose.position;
  Vector3 u = pose.rotation * Vector3::up();
  const Vector3 f = pose.rotation * Vector3::forward();
  const Vector3 right = pose.rotation * Vector3::right();

  // 1. lift; the velocity keeps its length until the turn (9.)
  const float speed = physics.velocity.magnitude();
  const Lift lift = ComputeLift(params, physics, speed, p);
  // Factors 0.8 and 0.5 give 0.4: turn rates drop to 40% and gravity pulls at 60%.
  physics.airSupport = lift.velocityFactor * lift.heightFactor;

  // 2-3. wing levelling
  const Vector3 level = Vector3::ProjectOnPlane(Vector3::up(), f);
  if (basic.isReorienting) {
    // The rate grows from 0 by one per second up to a ceiling set by the remaining angle: 25
    // degrees gives (25 + 10) / 70 = 0.5. Starting the range at -10 keeps the ceiling above zero
    // near level, so levelling finishes instead of creeping. Steering again does not interrupt it.
    basic.reorientSpeed =
        Mathf::Min(Mathf::InverseLerp(-10.0f, 60.0f, Vector3::Angle(u, level)), basic.reorientSpeed + kTickSeconds);
    u = Vector3::RotateTowards(u, level, basic.reorientSpeed * kTickSeconds, 1.0f);
    if (Vector3::Angle(u, level) < 0.000001f) {
      basic.freedom = 0.0f;
      basic.reorientSpeed = 0.0f;
      basic.isReorienting = false;
    }
  } else {
    // Freedom decides how far the jet's own up replaces world up when facing the velocity. A steep
    // nose raises it (|f.y| of 0.9 gives at least 0.5), which lets the jet go through a loop
    // without being flipped upright; the next line lowers it again as the jet's up nears world up.
    basic.freedom = Mathf::Max(Mathf::InverseLerp(0.8f, 1.0f, Mathf::Abs(f.y)), basic.freedom);
    basic.freedom = Mathf::Min(Mathf::InverseLerp(0.0f, 30.0f, Vector3::Angle(u, Vector3::up())), basic.freedom);
    if (Vector3::Angle(u, level) > 0.000001f && !s.steerActive) {
      basic.freedom = 1.0f;
      basic.reorientSpeed = 0.0f;
      basic.isReorienting = true;
    }
  }

  // 4-5. thrust, drag and agility
  const float oldThrust = physics.thrust;
  physics.thrust = s.propulsion * params.thrustClamp;
  const Vector3 push = f * (lift.heightFactor * physics.thrust);
  const float agility = s.braking ? params.brakingAgility : 1.0f;

  // 6-8. turn rates; the basic scheme yaws at the upward pitch rate
  const float up = movement.GetPitchUpwardValue(params.maneuverLevel, speed);
  const float down = movement.GetPitchDownwardValue(params.maneuverLevel, speed);
  // Negative dy means nose up, so it takes the upward rate. Uninverted steering of 0.5 gives dy =
  // -0.5; with an upward rate of 60, air support 0.5 and agility 1, the jet pitches at -15 per
  // second.
  const float dy = s.invertAxisY ? s.steerDirection.y : -s.steerDirection.y;
  turn.pitchMultiplier = agility * ((dy < 0.0f ? up : down) * physics.airSupport);
  turn.yawMultiplier = agility * (up * physics.airSupport);
  turn.pitchDelta = dy * turn.pitchMultiplier * kTickSeconds;
  turn.yawDelta = turn.yawMultiplier * s.steerDirection.x * kTickSeconds;

  // 9. turn the velocity
  physics.velocity =
      (Quaternion::AngleAxis(turn.pitchDelta, right) * Quaternion::AngleAxis(turn.yawDelta, u)) * physics.velocity;

  // 10-11. push, gravity, drag; move and face the velocity
  const Vector3 hint = Vector3::Lerp(Vector3::up(), u, params.freedomCurve->Evaluate(basic.freedom));
  Advance(params, s.braking, push, hint, pose, physics);

  // 12. the model's visual offset
  const float ratio = ThrustRatio(physics.thrust, params.thrustClamp);
  // Without air support the model settles at (0, 1, 0). The offset and bank are visual; the flight
  // itself does not read them.
  const Vector3 target = Vector3::Lerp(Vector3::up(), {-3.0f * s.steerDirection.x, dy, 3.0f * ratio}, physics.airSupport);
  pose.modelLocalPosition = Vector3::Lerp(pose.modelLocalPosition, target, kTickSeconds);
  pose.modelLocalRotation = Quaternion::Lerp(
      pose.modelLocalRotation, Quaternion::EulerZ(-45.0f * s.steerDirection.x * physics.airSupport), 1.0f / 12.0f);

  // 13. animation values
  const float b = s.braking ? 1.0f : 0.0f;
  const float r = Mathf::DeltaAngle(pose.modelLocalRotation.eulerAngleZ(), 0.0f);
  animation.elevatorRotation = -((dy - Mathf::Abs(s.steerDirection.x)) * 0.4f + b * -0.2f);
  // Subtracts the bank already reached, so the flaps deflect while the model rolls and even out at
  // full bank: steering 1 with the model at -45 degrees gives 1 - 1 = 0. Releasing the stick then
  // gives -1, the opposite deflection.
  const float sx = s.steerDirection.x + r / -45.0f;
  animation.flapLeftRotation = sx * -0.5f - b * 0.5f;
  animation.flapRightRotation = sx * 0.5f - b * 0.5f;
  animation.rudderRotation = -s.steerDirection.x;
  animation.afterBurnIntensity = ratio;
  animation.thrustChangeSpeed = (physics.thrust - oldThrust) / kTickSeconds;
  animation.isBraking = s.braking;
}

// Has no automatic levelling, and braking changes drag and the flaps and elevator but not the turn
// rates.
void HybridFlightStep(const FlightParams& params, const InputComponent::Snapshot& s, FlightPose& pose,
                      PhysicsState& physics, FlightTurn& turn, AnimationValues& animation) {
  const JetMovementData& movement = *params.movement;
  const Vector3 p = pose.position;
  const Vector3 u = pose.rotation * Vector3::up();
  const Vector3 f = pose.rotation * Vector3::forward();
  const Vector3 right = pose.rotation * Vector3::right();

  const float speed = physics.velocity.magnitude();
  const Lift lift = ComputeLift(params, physics, speed, p);
  physics.airSupport = lift.velocityFactor * lift.heightFactor;

  const float oldThrust = physics.thrust;
  physics.thrust = s.propulsion * params.thrustClamp;
  const Vector3 push = f * (lift.heightFactor * physics.thrust);

  const float up = movement.GetPitchUpwardValue(params.maneuverLevel, speed);
  const float down = movement.GetPitchDownwardValue(params.maneuverLevel, speed);
  const float roll = movement.GetRollValue(params.maneuverLevel, speed);
  const float yaw = movement.GetYawValue(params.maneuverLevel, speed);

  const float dy = s.invertAxisY ? s.steerDirection.y : -s.steerDirection.y;
  turn.pitchMultiplier = (dy < 0.0f ? up : down) * physics.airSupport;
  turn.rollMultiplier = roll * physics.airSupport;
  turn.yawMultiplier = yaw * physics.airSupport;
  turn.pitchDelta = dy * turn.pitchMultiplier * kTickSeconds;
  turn.rollDelta = turn.rollMultiplier * s.rotation.z * -kTickSeconds;
  turn.yawDelta = turn.yawMultiplier * s.steerDirection.x * kTickSeconds;

  // Roll comes first because the rolled up is both the yaw axis and the up hint for the new
  // rotation, which carries the roll into the next tick. Pitch still turns about the right axis
  // from before the roll.
  const Vector3 rolledUp = Quaternion::AngleAxis(turn.rollDelta, f) * u;
  physics.velocity =
      (Quaternion::AngleAxis(turn.pitchDelta, right) * Quaternion::AngleAxis(turn.yawDelta, rolledUp)) * physics.velocity;

  Advance(params, s.braking, push, rolledUp, pose, physics);

  const float ratio = ThrustRatio(physics.thrust, params.thrustClamp);
  const Vector3 target = Vector3::Lerp(Vector3::up(), {-s.steerDirection.x, dy, 3.0f * ratio}, physics.airSupport);
  pose.modelLocalPosition = Vector3::Lerp(pose.modelLocalPosition, target, kTickSeconds);
  pose.modelLocalRotation = Quaternion::Lerp(
      pose.modelLocalRotation, Quaternion::EulerZ(-20.0f * s.rotation.z * physics.airSupport), 1.0f / 12.0f);

  const float b = s.braking ? 1.0f : 0.0f;
  animation.elevatorRotation = -(dy * 0.6f + b * -0.2f);
  // The weights add up to 1, so full roll with braking gives -1 on the left and -0.4 on the right.
  animation.flapLeftRotation = s.rotation.z * -0.3f - b * 0.7f;
  animation.flapRightRotation = s.rotation.z * 0.3f - b * 0.7f;
  animation.rudderRotation = -s.steerDirection.x;
  animation.afterBurnIntensity = ratio;
  animation.thrustChangeSpeed = (physics.thrust - oldThrust) / kTickSeconds;
  animation.isBraking = s.braking;
}

}  // namespace cv
