#pragma once
// The flight model as plain functions of the jet's state and one input
// snapshot. It reads no clock and no frame time, only the tick (netcode::TickSeconds),
// so the device, the server and replays move a jet identically. The flight
// systems copy their nodes' poses in and out around one step.
//
// Frame: y up, z forward, x right; degrees. A positive rotation about the
// jet's right axis lowers the nose, about an up axis turns it right.
#include "combat/data/jet_tuning_data.h"
#include "combat/visuals/animation_component.h"
#include "match/net/input_component.h"
#include "match/net/match_routes.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace cv {

inline constexpr float kTickSeconds = netcode::TickSeconds;

struct PhysicsState {
  Vector3 velocity;
  float thrust = 0.0f;      // propulsion × thrust clamp
  float airSupport = 0.0f;  // lift, 0..1
  float maxSpeed = 0.0f;
  bool paused = false;      // destroyed, waiting to respawn

  // Loses the fraction `drag` of itself per second while `acceleration`
  // pushes: under a constant push it tends to acceleration × (1 - drag) / drag.
  void ApplyAcceleration(const Vector3& acceleration, float drag, float deltaTime);
  // Steady speed for a thrust and a drag.
  static float GetStableVelocity(float thrust, float drag) { return (1.0f - drag) * thrust / drag; }
};

struct BasicMoveState {
  float freedom = 0.0f;  // how far the up direction may leave the world's up
  float reorientSpeed = 0.0f;
  bool isReorienting = false;
};

// The jet root's pose and the model node's local offset.
struct FlightPose {
  Vector3 position;
  Quaternion rotation;
  Vector3 modelLocalPosition;
  Quaternion modelLocalRotation;
};

// The last step's turn values, kept for inspection.
struct FlightTurn {
  float pitchMultiplier = 0.0f, rollMultiplier = 0.0f, yawMultiplier = 0.0f;
  float pitchDelta = 0.0f, rollDelta = 0.0f, yawDelta = 0.0f;
};

struct FlightParams {
  const JetMovementData* movement = nullptr;
  const AnimationCurve* airSupportVelocityCurve = nullptr;
  const AnimationCurve* airSupportHeightCurve = nullptr;
  const AnimationCurve* freedomCurve = nullptr;  // basic scheme only
  float brakingAgility = 1.0f;                   // basic scheme only
  float thrustClamp = 0.0f;
  float maneuverLevel = 1.0f;
};

// The stick turns the nose; the wings level themselves when it is released.
void BasicFlightStep(const FlightParams& params, const InputComponent::Snapshot& s, FlightPose& pose,
                     PhysicsState& physics, BasicMoveState& basic, FlightTurn& turn, AnimationValues& animation);
// The stick pitches and yaws, the tilt (rotation.z) rolls.
void HybridFlightStep(const FlightParams& params, const InputComponent::Snapshot& s, FlightPose& pose,
                      PhysicsState& physics, FlightTurn& turn, AnimationValues& animation);

}  // namespace cv
