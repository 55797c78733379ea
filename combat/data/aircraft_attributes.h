#pragma once
// An aircraft's attributes and the increments decals, paint jobs and upgrades
// add to them. Single precision throughout: the thrust clamp is compared
// bit for bit between the device and the server.
#include <limits>

#include "app/core/game_utils.h"

namespace cv {

// Fractions: 0.1 raises the attribute by 10 %.
struct UpgradeIncrement {
  float DurabilityIncrease = 0.0f;
  float AttackIncrease = 0.0f;
  float SpeedIncrease = 0.0f;
  float ManeuverabilityIncrease = 0.0f;

  void Add(const UpgradeIncrement& other) {
    DurabilityIncrease += other.DurabilityIncrease;
    AttackIncrease += other.AttackIncrease;
    SpeedIncrease += other.SpeedIncrease;
    ManeuverabilityIncrease += other.ManeuverabilityIncrease;
  }
};

struct AircraftBaseManeuver {
  float UpwardPitch = 0.0f;
  float DownwardPitch = 0.0f;
  float Roll = 0.0f;
  float Yaw = 0.0f;
};

struct AircraftAttributes {
  float thrustClamp = 0.0f;  // cache of ThrustClamp(); 0 = not computed
  float Durability = 0.0f;
  float Speed = 0.0f;
  float Maneuverability = 0.0f;
  float FirePower = 0.0f;
  AircraftBaseManeuver aircraftBaseManeuver;

  // Computed from Speed on first use and kept.
  float ThrustClamp() {
    if (thrustClamp > std::numeric_limits<float>::denorm_min()) return thrustClamp;
    thrustClamp = GameUtils::MaxVelocityToJetThrustClamp(Speed);
    return thrustClamp;
  }

  // Scales the four attributes; the base manoeuvre stays and the clamp is
  // dropped so that it follows the new Speed.
  AircraftAttributes operator*(const UpgradeIncrement& increment) const {
    AircraftAttributes out = *this;
    out.thrustClamp = 0.0f;
    out.Durability = Durability * (1.0f + increment.DurabilityIncrease);
    out.Speed = Speed * (1.0f + increment.SpeedIncrease);
    out.Maneuverability = Maneuverability * (1.0f + increment.ManeuverabilityIncrease);
    out.FirePower = FirePower * (1.0f + increment.AttackIncrease);
    return out;
  }
};

}  // namespace cv
