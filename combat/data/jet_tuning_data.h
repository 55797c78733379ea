#pragma once
// Tuning records of the flight model, the weapons and the projectiles, each a
// remotely configurable record. Units: world units, units per second,
// seconds, degrees; one tick is 0.025 s. The authored defaults below are
// this program's own starting values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/config/remote_config.h"
#include "platform/files/json.h"
#include "platform/math/animation_curve.h"
#include "platform/math/math_json.h"
#include "platform/scene/data_asset.h"

namespace cv {

struct JetMovementConfig {
  float DragBraking = 0.3f;
  float DragIdle = 0.05f;
  float GravityForce = 9.81f;
  float MaxHeight = 2500.0f;  // lift fades from 2000 up, well above where dogfights climb
  float BaseRoll = 120.0f;
  // At top speed (~370) a pull-out from a vertical dive takes ~260 units of height.
  float BasePitchUpward = 80.0f;
  float BasePitchDownward = 60.0f;
  float BaseYaw = 45.0f;
  float PitchUpwardIncrement = 2.0f;
  float PitchDownwardIncrement = 1.5f;
  float RollIncrement = 4.0f;
  float YawIncrement = 1.5f;
  float PitchUpwardPenalty = 0.0005f;
  float PitchDownwardPenalty = 0.0005f;
  float RollPenalty = 0.0005f;
  float YawPenalty = 0.0005f;
  CV_JSON_RECORD(JetMovementConfig, DragBraking, DragIdle, GravityForce, MaxHeight, BaseRoll, BasePitchUpward,
                 BasePitchDownward, BaseYaw, PitchUpwardIncrement, PitchDownwardIncrement, RollIncrement, YawIncrement,
                 PitchUpwardPenalty, PitchDownwardPenalty, RollPenalty, YawPenalty)
};

class JetMovementData : public RemoteConfigurableData<JetMovementConfig> {
 public:
  using RemoteConfigurableData::RemoteConfigurableData;
  // Authored, not read by the flight model.
  AnimationCurve airSupportOverVelocityCurve;
  AnimationCurve airSupportOverHeightCurve;

  float DragBraking() const { return RemoteConfig().DragBraking; }
  float DragIdle() const { return RemoteConfig().DragIdle; }
  float GravityForce() const { return RemoteConfig().GravityForce; }
  float MaxHeight() const { return RemoteConfig().MaxHeight; }

  // Degrees per second: (base + (level - 1) × increment) × (1 - penalty × speed).
  static float TurnRate(float base, float increment, float penalty, float maneuverabilityLevel, float vel) {
    return (base + (maneuverabilityLevel - 1.0f) * increment) * (1.0f - penalty * vel);
  }
  float GetPitchUpwardValue(float maneuverabilityLevel, float vel) const {
    const auto& c = RemoteConfig();
    return TurnRate(c.BasePitchUpward, c.PitchUpwardIncrement, c.PitchUpwardPenalty, maneuverabilityLevel, vel);
  }
  float GetPitchDownwardValue(float maneuverabilityLevel, float vel) const {
    const auto& c = RemoteConfig();
    return TurnRate(c.BasePitchDownward, c.PitchDownwardIncrement, c.PitchDownwardPenalty, maneuverabilityLevel, vel);
  }
  float GetRollValue(float maneuverabilityLevel, float vel) const {
    const auto& c = RemoteConfig();
    return TurnRate(c.BaseRoll, c.RollIncrement, c.RollPenalty, maneuverabilityLevel, vel);
  }
  float GetYawValue(float maneuverabilityLevel, float vel) const {
    const auto& c = RemoteConfig();
    return TurnRate(c.BaseYaw, c.YawIncrement, c.YawPenalty, maneuverabilityLevel, vel);
  }
};

struct BasicControlsConfig {
  float BrakingAgility = 1.5f;
  CV_JSON_RECORD(BasicControlsConfig, BrakingAgility)
};

// Lift curves: full lift from a third of top speed and up to 80 % of the
// height limit.
inline AnimationCurve DefaultAirSupportVelocityCurve() { return AnimationCurve{{0.0f, 0.0f}, {0.33f, 1.0f}}; }
inline AnimationCurve DefaultAirSupportHeightCurve() { return AnimationCurve{{0.8f, 1.0f}, {1.0f, 0.0f}}; }

class BasicMoveData : public RemoteConfigurableData<BasicControlsConfig> {
 public:
  using RemoteConfigurableData::RemoteConfigurableData;
  AnimationCurve airSupportHeightCurve = DefaultAirSupportHeightCurve();
  AnimationCurve airSupportVelocityCurve = DefaultAirSupportVelocityCurve();
  // From the levelling freedom to how far the up hint follows the jet's up.
  AnimationCurve freedomCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  float BrakingAgility() const { return RemoteConfig().BrakingAgility; }
};

struct AdvancedControlsConfig {
  friend void to_json(Json& j, const AdvancedControlsConfig&) { j = Json::object(); }
  friend void from_json(const Json&, AdvancedControlsConfig&) {}
};

class AdvancedMoveData : public RemoteConfigurableData<AdvancedControlsConfig> {
 public:
  using RemoteConfigurableData::RemoteConfigurableData;
  AnimationCurve airSupportHeightCurve = DefaultAirSupportHeightCurve();
  AnimationCurve airSupportVelocityCurve = DefaultAirSupportVelocityCurve();
};

struct JetMachineGunConfig {
  float BulletCooldown = 0.05f;
  float MaxDistance = 600.0f;
  float TargetSphereMinRadius = 2.0f;
  float TargetSpherePosLerp = 0.5f;  // not read
  float TargetSphereRadiusMultiplier = 1.0f;
  float AutoAimFactor = 0.8f;
  float Angle = 15.0f;
  CV_JSON_RECORD(JetMachineGunConfig, BulletCooldown, MaxDistance, TargetSphereMinRadius, TargetSpherePosLerp,
                 TargetSphereRadiusMultiplier, AutoAimFactor, Angle)
};

struct JetMissileConfig {
  float TimeToLock = 1.5f;
  float TimeToChangeTarget = 1.0f;
  float Range = 1200.0f;
  float Angle = 30.0f;
  CV_JSON_RECORD(JetMissileConfig, TimeToLock, TimeToChangeTarget, Range, Angle)
};

struct JetWeaponConfig {
  JetMachineGunConfig MachineGun;
  JetMissileConfig Missile;
  CV_JSON_RECORD(JetWeaponConfig, MachineGun, Missile)
};

class JetWeaponData : public RemoteConfigurableData<JetWeaponConfig> {
 public:
  using RemoteConfigurableData::RemoteConfigurableData;
  // Object templates by name (Templates).
  std::string missilePrefab;
  std::string bulletPrefab;
  std::string remoteBulletPrefab;  // not used by the weapons
  const JetMachineGunConfig& MachineGun() const { return RemoteConfig().MachineGun; }
  const JetMissileConfig& Missile() const { return RemoteConfig().Missile; }
};

struct BulletConfig {
  float BulletVelocity = 800.0f;
  float BulletDamage = 10.0f;
  float BulletDamageToObjectives = 10.0f;  // not read by the gun
  // A bullet moves 20 units a tick and its aim point is 4 to 6 ticks old.
  float BulletColliderRadius = 2.5f;
  CV_JSON_RECORD(BulletConfig, BulletVelocity, BulletDamage, BulletDamageToObjectives, BulletColliderRadius)
};

class BulletData : public RemoteConfigurableData<BulletConfig> {
 public:
  using RemoteConfigurableData::RemoteConfigurableData;
  float BulletVelocity() const { return RemoteConfig().BulletVelocity; }
  float BulletDamage() const { return RemoteConfig().BulletDamage; }
  float BulletColliderRadius() const { return RemoteConfig().BulletColliderRadius; }
};

struct Missile {
  std::string Id;
  float AccelerationDelay = 0.5f;
  float Damage = 50.0f;
  float MissAngle = 60.0f;
  float ReloadDelay = 3.0f;
  float RotationDelay = 0.3f;
  float TargetSpeed = 300.0f;
  CV_JSON_RECORD(Missile, Id, AccelerationDelay, Damage, MissAngle, ReloadDelay, RotationDelay, TargetSpeed)
};

struct MissileConfig {
  std::int32_t MaxPerMatch = 10;
  Missile Default{"missile_default"};
  Missile Fast{"missile_fast"};
  Missile Strong{"missile_strong"};
  Missile Tracking{"missile_tracking"};
  CV_JSON_RECORD(MissileConfig, MaxPerMatch, Default, Fast, Strong, Tracking)
};

class MissileData : public RemoteConfigurableData<MissileConfig> {
 public:
  using RemoteConfigurableData::RemoteConfigurableData;
  // None for any id but the four missile ids.
  const Missile* Get(std::string_view missileId) const {
    const auto& c = RemoteConfig();
    if (missileId == "missile_default") return &c.Default;
    if (missileId == "missile_fast") return &c.Fast;
    if (missileId == "missile_strong") return &c.Strong;
    if (missileId == "missile_tracking") return &c.Tracking;
    return nullptr;
  }
  std::int32_t MaxPerMatch() const { return RemoteConfig().MaxPerMatch; }
};

struct FlareConfig {
  float Cooldown = 5.0f;
  float MaxDistance = 300.0f;
  std::string ConsumableId = "flare";  // the default loadout's countermeasure
  std::int32_t MaxPerMatch = 5;
  CV_JSON_RECORD(FlareConfig, Cooldown, MaxDistance, ConsumableId, MaxPerMatch)
};

class FlareData : public RemoteConfigurableData<FlareConfig> {
 public:
  using RemoteConfigurableData::RemoteConfigurableData;
  float Cooldown() const { return RemoteConfig().Cooldown; }
  float MaxDistance() const { return RemoteConfig().MaxDistance; }
  const std::string& ConsumableId() const { return RemoteConfig().ConsumableId; }
  std::int32_t MaxPerMatch() const { return RemoteConfig().MaxPerMatch; }
};

}  // namespace cv
