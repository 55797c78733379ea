#pragma once
// The computer pilot's remotely configurable tuning ("BotBehaviour"), read by
// the pilot's logic (combat/ai) and held by the client's configuration
// collection.
#include <utility>

#include "combat/data/float_range.h"
#include "shell/config/remote_config.h"

namespace cv {

// Distances in world units, times in seconds. The authored defaults are this
// program's own starting values.
struct EnemyBehaviourConfig {
  FloatRange SafeDistance{150.0f, 600.0f};
  float WithdrawOnDistance = 200.0f;  // breaks off before a head-on pass or a dive meets the sea
  float WithdrawSafePointDistance = 800.0f;
  float MinimumThrottle = 0.4f;
  float MaximumThrottle = 1.0f;
  float DefaultThrottle = 0.7f;
  float ThrottleAcceleration = 0.1f;
  float MovementPreciseness = 2.0f;
  float DangerousHeightLimit = 100.0f;
  float DangerousHeightStrength = 1.0f;  // not read
  float MinimumFallThreshold = 0.0f;     // not read
  float TimeAimingToShoot = 0.0f;        // not read
  float MissilesOnPlayerCooldown = 0.0f; // not read
  float MaxTimeTailing = 20.0f;
  float MaxTimeTailingVariance = 10.0f;
  float MaxTimeIdling = 4.0f;
  float MaxTimeIdlingVariance = 4.0f;
  float MaxTimePursuingObjective = 25.0f;
  float MaxTimePursuingObjectiveVariance = 10.0f;
  float ObjectiveProximityRadius = 5000.0f;
  float MaxDistanceToAvoidCollision = 300.0f;  // sees the sea in time for a pull-out
  CV_JSON_RECORD(EnemyBehaviourConfig, SafeDistance, WithdrawOnDistance, WithdrawSafePointDistance, MinimumThrottle,
                 MaximumThrottle, DefaultThrottle, ThrottleAcceleration, MovementPreciseness, DangerousHeightLimit,
                 DangerousHeightStrength, MinimumFallThreshold, TimeAimingToShoot, MissilesOnPlayerCooldown,
                 MaxTimeTailing, MaxTimeTailingVariance, MaxTimeIdling, MaxTimeIdlingVariance,
                 MaxTimePursuingObjective, MaxTimePursuingObjectiveVariance, ObjectiveProximityRadius,
                 MaxDistanceToAvoidCollision)
};

class EnemyBehaviourData : public RemoteConfigurableData<EnemyBehaviourConfig> {
 public:
  EnemyBehaviourData() : RemoteConfigurableData("BotBehaviour") {}
  explicit EnemyBehaviourData(EnemyBehaviourConfig authored)
      : RemoteConfigurableData("BotBehaviour", std::move(authored)) {}
};

}  // namespace cv
