#pragma once
// The flight of one missile, tick by tick, as plain arithmetic so that the
// device, the server and replays step it identically (and a benchmark can
// step it without a scene). One tick is netcode::TickSeconds.
//
//   ticks >= ExpirationTick        -> expired: explodes where it is
//   target and ticks >= FollowTick -> turn towards the target's centre, or
//                                     lose it when it is more than MissAngle
//                                     degrees off the nose
//   speed rises to TargetSpeed over AccelerationDelay; position += forward * speed * tick
#include <cstdint>

#include "match/net/match_routes.h"
#include "platform/math/vector3.h"

namespace cv {

struct MissileGuidance {
  static constexpr std::int32_t ExpirationTick = 600;
  static constexpr std::int32_t FollowTick = 16;
  static constexpr float TickSeconds = netcode::TickSeconds;

  // The tuning a flight step reads (a subset of the missile type's record).
  struct Params {
    float AccelerationDelay = 1.0f;
    float MissAngle = 90.0f;
    float RotationDelay = 1.0f;
    float TargetSpeed = 0.0f;
  };

  struct State {
    Vector3 position;
    Vector3 forward = Vector3::forward();  // unit length
    float speed = 0.0f;
    std::int32_t ticks = 0;
  };

  enum class Outcome { Flying, Expired, LostTarget };

  // One tick. `target` is the target's aim point, or null without a target.
  // Expired leaves the state where it was; LostTarget means the caller drops
  // the target (the missile still moved this tick).
  static Outcome Step(State& state, const Params& params, const Vector3* target);

  // Whole ticks a reload of `reloadDelay` seconds takes (single precision,
  // truncated toward zero): 1.0 s is 40 ticks.
  static std::int32_t ReloadTicks(float reloadDelay);

  // A flare deflects a missile at most maxDistance from the flaring jet.
  static bool FlareDeflects(const Vector3& jetPosition, const Vector3& missilePosition, float maxDistance) {
    return Vector3::Distance(jetPosition, missilePosition) <= maxDistance;
  }
};

}  // namespace cv
