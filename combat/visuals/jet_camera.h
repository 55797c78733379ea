#pragma once
// The match camera (marked by a MainCameraComponent). While the local
// player has lives, JetCameraSystem flies it behind the own jet through a
// rig of four nodes: it lags behind its look-at point, shakes with the
// jet's acceleration and loss of lift and zooms in while the gun fires.
// Without lives it parks the camera on a spectator viewpoint
// (DeadCameraComponent) of the player's team or of none.
#include <cstdint>
#include <vector>

#include "shell/config/remote_config.h"
#include "combat/data/float_range.h"
#include "combat/jets/jet_system.h"
#include "platform/core/random.h"
#include "platform/render/camera.h"

namespace cv {

class MachineGunComponent;
class PhysicsComponent;

struct JetCameraConfig {
  float ZoomedInFov = 52.0f;
  float ZoomOutDelay = 0.4f;
  float ZoomLerpAnimationFactor = 0.1f;
  float PositionDistance = 24.0f;
  float LookAtDistance = 40.0f;
  float PositionLerpXY = 0.1f;  // carried; the camera does not read it
  float LookAtLerp = 0.25f;
  float ShakePivotDistance = 12.0f;
  float ShakeVelocity = 0.05f;
  float ShakeIntensity = 0.25f;
  float ShakeAngleVariance = 1.5f;
  float ShakePeakHighAcceleration = 40.0f;
  float ShakePeakLowAcceleration = 40.0f;
  float ShakeAccelerationHighSlowdownFactor = 0.1f;
  float ShakeAccelerationLowSlowdownFactor = 0.1f;
  FloatRange EnemyReticleSize{48.0f, 128.0f};
  FloatRange OuterFollowDistance{300.0f, 3000.0f};
  FloatRange ReticleInfoDistance{1500.0f, 2500.0f};
  float InnerReticleDistance = 250.0f;
  float OuterReticleDistance = 500.0f;
  CV_JSON_RECORD(JetCameraConfig, ZoomedInFov, ZoomOutDelay, ZoomLerpAnimationFactor, PositionDistance, LookAtDistance,
                 PositionLerpXY, LookAtLerp, ShakePivotDistance, ShakeVelocity, ShakeIntensity, ShakeAngleVariance,
                 ShakePeakHighAcceleration, ShakePeakLowAcceleration, ShakeAccelerationHighSlowdownFactor,
                 ShakeAccelerationLowSlowdownFactor, EnemyReticleSize, OuterFollowDistance, ReticleInfoDistance,
                 InnerReticleDistance, OuterReticleDistance)
};

class JetCameraData : public RemoteConfigurableData<JetCameraConfig> {
 public:
  explicit JetCameraData(std::string configKey = "PlayerCamera", JetCameraConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  float ZoomedInFov() const { return RemoteConfig().ZoomedInFov; }
  float ZoomOutDelay() const { return RemoteConfig().ZoomOutDelay; }
  float ZoomLerpAnimationFactor() const { return RemoteConfig().ZoomLerpAnimationFactor; }
  float CameraPositionDistance() const { return RemoteConfig().PositionDistance; }
  float CameraLookAtDistance() const { return RemoteConfig().LookAtDistance; }
  float CameraPositionLerpXY() const { return RemoteConfig().PositionLerpXY; }
  float CameraLookAtLerp() const { return RemoteConfig().LookAtLerp; }
  float CameraShakePivotDistance() const { return RemoteConfig().ShakePivotDistance; }
  float ShakeVelocity() const { return RemoteConfig().ShakeVelocity; }
  float ShakeIntensity() const { return RemoteConfig().ShakeIntensity; }
  float ShakeAngleVariance() const { return RemoteConfig().ShakeAngleVariance; }
  float ShakePeakHighAcceleration() const { return RemoteConfig().ShakePeakHighAcceleration; }
  float ShakePeakLowAcceleration() const { return RemoteConfig().ShakePeakLowAcceleration; }
  float ShakeAccelerationHighSlowdownFactor() const { return RemoteConfig().ShakeAccelerationHighSlowdownFactor; }
  float ShakeAccelerationLowSlowdownFactor() const { return RemoteConfig().ShakeAccelerationLowSlowdownFactor; }
  const FloatRange& EnemyReticleSize() const { return RemoteConfig().EnemyReticleSize; }
  const FloatRange& OuterFollowDistance() const { return RemoteConfig().OuterFollowDistance; }
  const FloatRange& ReticleInfoDistance() const { return RemoteConfig().ReticleInfoDistance; }
  float InnerReticleDistance() const { return RemoteConfig().InnerReticleDistance; }
  float OuterReticleDistance() const { return RemoteConfig().OuterReticleDistance; }
};

// Marks the match camera.
class MainCameraComponent : public GameComponent<MainCameraComponent> {};

// A spectator viewpoint; with a team set, only that team's players use it.
class DeadCameraComponent : public GameComponent<DeadCameraComponent> {
 public:
  Ref<Transform> CameraPosition;
  Ref<cv::TeamComponent> TeamComponent;
};

// Pans the viewpoints under it about the world's up axis, 5° a second.
class DeadCameraSystem : public Component {
 protected:
  void Update() override;
};

class JetCameraSystem : public JetSystem {
 public:
  const JetCameraData* jetCameraData = nullptr;
  Ref<Transform> jetDisplacement, targetCameraPosition, targetCameraLookAt, targetShakePivot, targetShakePosition;
  // The shake's random angles (the process's source when null).
  RandomSource* random = nullptr;

  float zoomOutDelay = 0.0f;
  float initialFov = 60.0f;
  float lastVelocity = -1.0f;
  float shakeTick = 0.0f;
  float lastAcceleration = 0.0f;
  std::int32_t DeadCameraId = 0;
  bool noMoreCameras = false;
  Vector3 lastCameraLookAt;
  // The last shake weight (for tests and the debug values).
  float shakeWeight = 0.0f;

  Camera* camera() const { return camera_.Get(); }

  void SystemSetup() override;
  void SystemUpdate() override;
  // A bell: 1 at 0, 0.5 at ±2.
  static float Normal(float x) { return 8.0f / (x * x + 4.0f) * 0.5f; }

 protected:
  void Start() override { TakeCamera(); }

 private:
  bool TakeCamera();
  void UpdateZoom(float dt);
  void UpdateMovement(float dt);
  void UpdateDeadCamera();

  Ref<MachineGunComponent> machineGun_;
  Ref<PhysicsComponent> physics_;
  Ref<HealthComponent> health_;
  Ref<cv::TeamComponent> team_;
  Ref<Camera> camera_;
  std::vector<Ref<DeadCameraComponent>> deadCameraComponents_;
  bool deadCamerasCollected_ = false;
};

}  // namespace cv
