/*
 * Drives the match camera frame by frame. SystemSetup looks up the jet's components and places the
 * rig nodes, then TakeCamera binds the camera, a step SystemUpdate repeats until it succeeds. From
 * then on a frame with lives left runs the zoom and then the movement, while a frame without them
 * goes to the viewpoint code instead. Speed, smoothed acceleration and the look-at point carry
 * over between frames, so each result depends on the frames before it. DeadCameraSystem works
 * apart from this and only turns its own object.
 */
#include "combat/visuals/jet_camera.h"

#include <algorithm>

#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/weapons/guns.h"
#include "platform/render/camera.h"
#include "platform/scene/time.h"

namespace cv {
namespace {
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

void DeadCameraSystem::Update() {
  Vector3 euler = transform()->eulerAngles();
  euler.y += 5.0f * Time::deltaTime();
  transform()->SetEulerAngles(euler);
}

void JetCameraSystem::SystemSetup() {
  const auto& players = ComponentsContainer<PlayerJetComponent>::List();
  GameObject* jet = players.empty() ? gameObject() : players.front()->gameObject();
  machineGun_ = jet->GetComponent<MachineGunComponent>();
  physics_ = jet->GetComponent<PhysicsComponent>();
  health_ = jet->GetComponent<HealthComponent>();
  team_ = jet->GetComponent<cv::TeamComponent>();
  // Negative stands for no speed measured yet: UpdateMovement then takes the current speed as the
  // previous one, so a jet already flying at 200 does not read as a huge acceleration on its first
  // frame.
  lastVelocity = -1.0f;
  if (!jetCameraData) return;
  if (Transform* p = targetCameraPosition.Get()) p->SetLocalPosition({0, 0, -jetCameraData->CameraPositionDistance()});
  if (Transform* l = targetCameraLookAt.Get()) {
    l->SetLocalPosition({0, 0, jetCameraData->CameraLookAtDistance()});
    lastCameraLookAt = l->position();
  }
  if (Transform* pivot = targetShakePivot.Get()) pivot->SetLocalPosition({0, 0, jetCameraData->CameraShakePivotDistance()});
  // Copied in world space, so the camera node must have been placed first. With the default
  // distances the pivot is 12 ahead and the camera 24 behind, so a shake node hanging under an
  // unscaled pivot swings on a radius of 36.
  if (Transform* s = targetShakePosition.Get())
    if (Transform* p = targetCameraPosition.Get()) s->SetPosition(p->position());
  TakeCamera();
}

// A scene being built registers its components only once it has loaded:
// then the first frame takes the camera.
bool JetCameraSystem::TakeCamera() {
  if (camera_.Get()) return true;
  const auto& cameras = ComponentsContainer<MainCameraComponent>::List();
  camera_ = cameras.empty() ? nullptr : cameras.front()->GetComponent<Camera>();
  Camera* c = camera_.Get();
  if (!c) return false;
  // Read only when the camera is bound, so a view already zoomed by UpdateZoom does not become the
  // one that zooming out returns to.
  initialFov = c->fieldOfView;
  // Seen from its place in the rig until a frame moves it (the systems
  // wait, paused, for the match to start).
  if (targetCameraPosition && targetCameraLookAt) {
    c->transform()->SetLocalPosition(targetCameraPosition->localPosition());
    const Transform* up = jetDisplacement.Get() ? jetDisplacement.Get() : transform();
    c->transform()->LookAt(lastCameraLookAt, up->up());
  }
  return true;
}

void JetCameraSystem::SystemUpdate() {
  if (!jetCameraData || !TakeCamera()) return;
  const HealthComponent* health = health_.Get();
  if (health && health->lives <= 0) {
    UpdateDeadCamera();
    return;
  }
  const float dt = Time::deltaTime();
  UpdateZoom(dt);
  UpdateMovement(dt);
}

void JetCameraSystem::UpdateZoom(float dt) {
  zoomOutDelay -= dt;
  if (const MachineGunComponent* gun = machineGun_.Get(); gun && gun->shooting) zoomOutDelay = jetCameraData->ZoomOutDelay();
  const float target = zoomOutDelay >= 0.0f ? jetCameraData->ZoomedInFov() : initialFov;
  Camera* c = camera_.Get();
  // A fixed share of the gap closes per frame: with the default 0.1, a view of 60 heading for 52
  // goes to 59.2, then 58.48.
  c->fieldOfView = Lerp(c->fieldOfView, target, jetCameraData->ZoomLerpAnimationFactor());
}

void JetCameraSystem::UpdateMovement(float dt) {
  Transform* position = targetCameraPosition.Get();
  Transform* lookAt = targetCameraLookAt.Get();
  Transform* pivot = targetShakePivot.Get();
  Transform* shakeNode = targetShakePosition.Get();
  if (!position || !lookAt || !pivot || !shakeNode) return;
  const Vector3 base = position->localPosition();

  shakeTick += dt;
  if (shakeTick > jetCameraData->ShakeVelocity()) {
    // Subtracting instead of zeroing carries the time left over into the next interval.
    shakeTick -= jetCameraData->ShakeVelocity();
    const float v = jetCameraData->ShakeAngleVariance();
    RandomSource& r = random ? *random : Random::Source();
    // Drawing into named values fixes the order of the two draws, which function arguments would
    // not. With the default variance of 1.5, a draw of 0 gives -0.75°, 0.5 gives 0° and 1 gives
    // 0.75°.
    const float r1 = r.value(), r2 = r.value();
    pivot->SetLocalRotation(Quaternion::Euler(v * r1 - v / 2, v * r2 - v / 2, 0.0f));
  }
  // In the space the camera's position is set in: the jet node's, where the
  // camera hangs under the jet (a rig may tilt it under a node of its own).
  const Transform* space = camera_->transform()->parent() ? camera_->transform()->parent() : transform();
  const Vector3 shake = space->InverseTransformPoint(shakeNode->position());

  const PhysicsComponent* body = physics_.Get();
  const float speed = body ? body->velocity.magnitude() : 0.0f;
  if (lastVelocity < 0.0f) lastVelocity = speed;
  const float acceleration = dt > 0.0f ? (speed - lastVelocity) / dt : 0.0f;
  lastVelocity = speed;
  float a = 0.0f, w = 0.0f;
  if (acceleration > 0.0f) {
    a = Lerp(lastAcceleration, acceleration, jetCameraData->ShakeAccelerationHighSlowdownFactor());
    w = Normal(a - jetCameraData->ShakePeakHighAcceleration());
  } else {
    // While not speeding up, a jet losing lift shakes whatever it slows by.
    a = Lerp(lastAcceleration, acceleration, jetCameraData->ShakeAccelerationLowSlowdownFactor());
    const float airSupport = body ? body->airSupport : 1.0f;
    // The bell peaks where the smoothed acceleration is minus the configured peak and adds at most
    // 0.15, while lift falling from 1 to 0 adds 0.7. Steady flight at full lift leaves about
    // 0.0004 with the default peak of 40.
    w = Normal(a + jetCameraData->ShakePeakLowAcceleration()) * 0.5f * 0.3f + (1.0f - airSupport) * 0.7f;
  }
  lastAcceleration = a;
  shakeWeight = w;

  Transform* eye = camera_->transform();
  eye->SetLocalPosition(Vector3::Lerp(base, shake, std::clamp(w * jetCameraData->ShakeIntensity(), 0.0f, 1.0f)));
  const Vector3 look = Vector3::Lerp(lastCameraLookAt, lookAt->position(), std::clamp(jetCameraData->CameraLookAtLerp(), 0.0f, 1.0f));
  lastCameraLookAt = look;
  const Transform* up = jetDisplacement.Get() ? jetDisplacement.Get() : transform();
  eye->LookAt(look, up->up());
}

void JetCameraSystem::UpdateDeadCamera() {
  if (noMoreCameras) return;
  if (!deadCamerasCollected_) {
    deadCamerasCollected_ = true;
    const Team own = team_.Get() ? team_->team : Team::None;
    for (DeadCameraComponent* viewpoint : ComponentsContainer<DeadCameraComponent>::List()) {
      const cv::TeamComponent* team = viewpoint->TeamComponent.Get();
      if (!team || team->team == own) deadCameraComponents_.emplace_back(viewpoint);
    }
  }
  const auto count = static_cast<std::int32_t>(deadCameraComponents_.size());
  if (count == 0) return;
  std::int32_t failed = 0;
  // Destroyed viewpoints read as null and are stepped over, wrapping at the end. With two entries,
  // both gone, the third miss ends the search for good. Otherwise DeadCameraId stays put, so a
  // living viewpoint is kept from frame to frame.
  while (!deadCameraComponents_[static_cast<std::size_t>(DeadCameraId)].Get()) {
    DeadCameraId = (DeadCameraId + 1) % count;
    if (++failed > count) {
      noMoreCameras = true;
      return;
    }
  }
  DeadCameraComponent* viewpoint = deadCameraComponents_[static_cast<std::size_t>(DeadCameraId)].Get();
  const Transform* at = viewpoint->CameraPosition.Get() ? viewpoint->CameraPosition.Get() : viewpoint->transform();
  camera_->transform()->SetPositionAndRotation(at->position(), at->rotation());
}

}  // namespace cv
