/*
 * Connects the flight model to a jet's components. Set-up derives the top speed from the jet's
 * thrust clamp and idle drag, and the velocity resets in this code that read maxSpeed depend on it
 * having run. While enabled, a move system listens to the input component; a snapshot of its
 * scheme makes it copy the poses out of the transforms, run one flight step and write them back.
 * Physics, levelling and animation state are not copied: the step changes those components
 * directly.
 */
#include "combat/jets/flight_systems.h"

namespace cv {

void JetPhysicsSystem::SystemSetup() {
  // A jet assembled while its scene loads is set up before it wakes.
  if (!physicsComponent_) physicsComponent_ = GetComponent<PhysicsComponent>();
  PhysicsComponent* physics = physicsComponent_.Get();
  if (!physics || !movementData || !gameplayJetData) return;
  const float drag = movementData->DragIdle();
  // DragIdle must not be zero. With a drag of 0.05 the factor is 19, so a clamp of 1.961 gives
  // 37.26.
  physics->maxSpeed = gameplayJetData->ThrustClamp() * (1.0f - drag) / drag;
}

void JetPhysicsSystem::Reset() {
  if (!physicsComponent_) physicsComponent_ = GetComponent<PhysicsComponent>();
  PhysicsComponent* physics = physicsComponent_.Get();
  if (!physics || !movementData || !gameplayJetData) return;
  physics->thrust = 0.5f * gameplayJetData->ThrustClamp();
  const float drag = movementData->DragIdle();
  // Velocity and thrust are matched, so in level flight with full lift the jet neither gains nor
  // loses speed while the thrust stays at half.
  physics->velocity = transform()->forward() * (physics->thrust * (1.0f - drag) / drag);
}

void MoveSystemBase::Awake() {
  // References that are already assigned are kept; the lookup fills the empty ones.
  if (!physics) physics = GetComponent<PhysicsComponent>();
  if (!animation) animation = GetComponent<AnimationComponent>();
  if (!inputComponent) inputComponent = GetComponent<InputComponent>();
}

void MoveSystemBase::SystemSetup() {
  jetTransform = gameplayAircraftVisuals ? gameplayAircraftVisuals->GetJetTransform() : nullptr;
  if (gameplayJetData) {
    // These are copies, so a later change of the attributes needs another set-up, whereas
    // BaseParams asks for the thrust clamp on every step.
    maneuverLevel = gameplayJetData->totalAttributes.Maneuverability;
    baseManeuver = gameplayJetData->totalAttributes.AircraftBaseManeuver;
  }
}

void MoveSystemBase::OnEnable() {
  // Dropping the old subscription first means none is left behind when there is no input
  // component. The handler captures this, so OnDisable must release it.
  snapshot_.Reset();
  if (InputComponent* input = inputComponent.Get())
    snapshot_ = {input->OnSnapshot, [this](const InputComponent::Snapshot& s) { HandleInput(s); }};
}

FlightParams MoveSystemBase::BaseParams() const {
  FlightParams params;
  params.movement = jetMovementData;
  // Without jet data the clamp is 0 and the step gets no thrust.
  params.thrustClamp = gameplayJetData ? gameplayJetData->ThrustClamp() : 0.0f;
  params.maneuverLevel = maneuverLevel;
  return params;
}

FlightPose MoveSystemBase::ReadPose() const {
  FlightPose pose;
  pose.position = transform()->position();
  pose.rotation = transform()->rotation();
  // Without a model node the pose keeps its default offsets, and WritePose skips them in the same
  // way.
  if (Transform* model = jetTransform.Get()) {
    pose.modelLocalPosition = model->localPosition();
    pose.modelLocalRotation = model->localRotation();
  }
  return pose;
}

void MoveSystemBase::WritePose(const FlightPose& pose) {
  transform()->SetPositionAndRotation(pose.position, pose.rotation);
  if (Transform* model = jetTransform.Get()) {
    model->SetLocalPosition(pose.modelLocalPosition);
    model->SetLocalRotation(pose.modelLocalRotation);
  }
}

void BasicMoveSystem::Awake() {
  MoveSystemBase::Awake();
  if (!component) component = GetComponent<BasicMoveComponent>();
}

void BasicMoveSystem::HandleInput(const InputComponent::Snapshot& s) {
  PhysicsComponent* body = physics.Get();
  // Both move systems receive the same snapshots, so the scheme test keeps a jet from being
  // stepped twice in one tick.
  if (s.inputScheme != InputScheme::Basic || !body || body->paused || paused) return;
  if (!jetMovementData || !basicMoveData || !component) return;
  FlightParams params = BaseParams();
  params.airSupportVelocityCurve = &basicMoveData->airSupportVelocityCurve;
  params.airSupportHeightCurve = &basicMoveData->airSupportHeightCurve;
  params.freedomCurve = &basicMoveData->freedomCurve;
  params.brakingAgility = basicMoveData->BrakingAgility();
  FlightPose pose = ReadPose();
  // Takes the animation output when the jet has no animation component; it is then discarded.
  AnimationValues scratch;
  BasicFlightStep(params, s, pose, *body, *component, turn, animation ? *animation.Get() : scratch);
  WritePose(pose);
}

void BasicMoveSystem::ResetVelocity() {
  PhysicsComponent* body = physics.Get();
  InputComponent* input = inputComponent.Get();
  if (!body || !input || !gameplayJetData) return;
  const float clamp = gameplayJetData->ThrustClamp();
  body->thrust = clamp * input->buffer.propulsion;
  // The speed comes from maxSpeed, not from the thrust set above, so the two need not match: at
  // full propulsion the jet starts at half speed and accelerates.
  body->velocity = transform()->forward() * (body->maxSpeed * 0.5f);
  if (Transform* model = jetTransform.Get()) {
    model->SetLocalRotation(Quaternion::identity());
    // The model sits up to 3 units forward in proportion to thrust: propulsion 0.5 gives 1.5. A
    // clamp of 0 would divide by zero, so the offset is then 0.
    model->SetLocalPosition({0.0f, 0.0f, clamp > 0.0f ? 3.0f * body->thrust / clamp : 0.0f});
  }
}

void HybridMoveSystem::HandleInput(const InputComponent::Snapshot& s) {
  PhysicsComponent* body = physics.Get();
  if (s.inputScheme != InputScheme::Hybrid || !body || body->paused) return;
  if (!jetMovementData || !advancedMoveData) return;
  // freedomCurve stays null and brakingAgility stays 1, since those two belong to the basic
  // scheme.
  FlightParams params = BaseParams();
  params.airSupportVelocityCurve = &advancedMoveData->airSupportVelocityCurve;
  params.airSupportHeightCurve = &advancedMoveData->airSupportHeightCurve;
  FlightPose pose = ReadPose();
  AnimationValues scratch;
  HybridFlightStep(params, s, pose, *body, turn, animation ? *animation.Get() : scratch);
  WritePose(pose);
}

}  // namespace cv
