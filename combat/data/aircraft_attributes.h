#pragma once
// An aircraft's attributes and the increments decals, paint jobs and upgrades
// add to them. Single precision throughout: the thrust clamp is compared
// bit for bit between the device and the server.
#include <limits>
#include <string>
#include <string_view>

#include "shell/core/game_utils.h"
#include "platform/files/json.h"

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
  cv::AircraftBaseManeuver AircraftBaseManeuver{};

  // A JSON text of the four stats and the base manoeuvre (the clamp is a
  // cache and is left out).
  std::string Serialize() const;
  // Copies the four stats of such a text into this value; the base
  // manoeuvre stays, and the clamp follows the new Speed. Text that is not a
  // JSON object of numbers is logged and changes nothing.
  bool Deserialize(std::string_view json);

  // Computed from Speed on first use and kept.
  float ThrustClamp() {
    if (thrustClamp > std::numeric_limits<float>::denorm_min()) return thrustClamp;
    thrustClamp = GameUtils::MaxVelocityToJetThrustClamp(Speed);
    return thrustClamp;
  }

  // The four stats added; the base manoeuvre is the right-hand side's.
  AircraftAttributes operator+(const AircraftAttributes& o) const {
    AircraftAttributes out = o;
    out.thrustClamp = 0.0f;
    out.Durability = Durability + o.Durability;
    out.Speed = Speed + o.Speed;
    out.Maneuverability = Maneuverability + o.Maneuverability;
    out.FirePower = FirePower + o.FirePower;
    return out;
  }
  AircraftAttributes operator/(float f) const {
    AircraftAttributes out = *this;
    out.thrustClamp = 0.0f;
    out.Durability = Durability / f;
    out.Speed = Speed / f;
    out.Maneuverability = Maneuverability / f;
    out.FirePower = FirePower / f;
    return out;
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

struct AircraftAttributesUtils {
  // The four stats from an increment's increases, everything else 0.
  static AircraftAttributes BuildFromUpgradeIncremets(const UpgradeIncrement& increment) {
    AircraftAttributes out;
    out.Durability = increment.DurabilityIncrease;
    out.Speed = increment.SpeedIncrease;
    out.Maneuverability = increment.ManeuverabilityIncrease;
    out.FirePower = increment.AttackIncrease;
    return out;
  }
};

// Document forms; thrustClamp is derived and never read. Throw
// Json::exception for a wrong shape.
void from_json(const OrderedJson& j, UpgradeIncrement& increment);
void from_json(const OrderedJson& j, AircraftBaseManeuver& maneuver);
void from_json(const OrderedJson& j, AircraftAttributes& attributes);

}  // namespace cv
