/*
 * Flies a computer-controlled jet by writing its stick and throttle and requesting missiles
 * through the same input component a player uses. Frame time is cut into fixed steps; each step
 * steers first, then lets the state machine change state, then considers a shot. The order
 * matters: steering may pick a target whose distance the state check needs, and a state entered
 * there decides at once whether shooting is allowed. The state machine calls back into the two
 * target choosers here, so the current target can change during the state check.
 */
#include "combat/ai/jet_ai_system.h"

#include <limits>

#include "combat/convoy/ship.h"
#include "combat/weapons/jet_missile_system.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "match/net/match_routes.h"
#include "platform/scene/time.h"

namespace cv {

namespace {
// The world point a pilot without a target heads for.
constexpr Vector3 kNoTargetAim{0.0f, 0.0f, 100.0f};
}  // namespace

// Time is counted here per frame, but the limits are tested only in a pilot's step, so a state can
// last slightly past its limit.
void JetAIStateComponent::Update() { machine.AddTime(Time::deltaTime()); }

std::int32_t JetAISystem::CollisionMask() {
  static const std::int32_t mask = LayerMask::GetMask({"Plane", "Default", "Water"});
  return mask;
}

// Parts that are absent stay null and are tested where they are used. The state component is
// created instead, because the steps dereference it without a test.
void JetAISystem::Awake() {
  input_ = GetComponent<InputComponent>();
  physics_ = GetComponent<PhysicsComponent>();
  target_ = GetComponent<TargetComponent>();
  missiles_ = GetComponent<JetMissileSystem>();
  state_ = GetComponent<JetAIStateComponent>();
  if (!state_) state_ = gameObject()->AddComponent<JetAIStateComponent>();
  team_ = GetComponent<TeamComponent>();
}

// The fallback is static because the state machine keeps the address of what is returned here.
const EnemyBehaviourConfig& JetAISystem::Config() const {
  static const EnemyBehaviourConfig defaults;
  return enemyBehaviourData ? enemyBehaviourData->RemoteConfig() : defaults;
}

// A jet without a team counts as no attacker, so it starts out tailing.
bool JetAISystem::IsAttacker() const { return team_ && team_->team == Team::Attacker; }

void JetAISystem::SystemSetup() {
  if (!input_) input_ = GetComponent<InputComponent>();
  if (!physics_) physics_ = GetComponent<PhysicsComponent>();
  if (!target_) target_ = GetComponent<TargetComponent>();
  if (!missiles_) missiles_ = GetComponent<JetMissileSystem>();
  if (!team_) team_ = GetComponent<TeamComponent>();
  // Objects built while a scene loads wake only once the load completes.
  if (!state_) state_ = GetComponent<JetAIStateComponent>();
  if (!state_) state_ = gameObject()->AddComponent<JetAIStateComponent>();
  JetAIStateMachine& machine = state_->machine;
  // The machine holds this pointer while steering asks Config() afresh, so after
  // enemyBehaviourData is exchanged this setup must run again to keep both on the same tuning.
  machine.config = &Config();
  machine.random = random;
  machine.SetInitialState(IsAttacker() ? JetAIStateType::PursuingObjective : JetAIStateType::Tailing);
}

// Works with the references found so far: if the missile system is not known yet, no handler is
// attached until the next enable.
void JetAISystem::OnEnable() {
  // The pilot works the virtual stick: with no scheme chosen yet (a bot
  // seat) the jet flies the basic controls. A player's own scheme stays.
  if (InputComponent* input = input_.Get())
    if (input->buffer.inputScheme == InputScheme::Disabled) input->buffer.inputScheme = InputScheme::Basic;
  // After every launch the lock starts over.
  if (JetMissileSystem* m = missiles_.Get())
    shot_ = EventSubscription<MissileComponent*, std::int32_t>(m->OnShot, [this](MissileComponent*, std::int32_t) {
      // CheckWeaponTarget needs a lock time above the limit, so zero forces a full new lock before
      // the next request.
      if (TargetComponent* t = target_.Get()) t->timeLocking = 0.0f;
    });
}

// The handler captures this pilot, and a switched-off pilot must not clear the lock of whoever
// flies the jet.
void JetAISystem::OnDisable() { shot_.Reset(); }

void JetAISystem::SetEndedMatchBehavior() { state_->machine.SetEndedMatch(transform()->position()); }

void JetAISystem::SystemUpdate() {
  // The steps a frame spans, as the runtime's fixed steps catch up (its
  // frame time is already capped, which bounds them).
  pending_ += Time::deltaTime();
  constexpr double step = netcode::TickSeconds;
  // The small tolerance lets 0.01 + 0.015 count as a full 0.025 tick despite rounding. Three
  // frames of 1/15 s give 2, 3 and 3 steps, as each remainder is carried over.
  while (pending_ + 1e-6 >= step) {
    pending_ -= step;
    Step();
  }
}

void JetAISystem::Step() {
  UpdateMovement();
  CheckState();
  CheckWeaponTarget();
}

// Called by both steering and the state check, since steering returns before this point when the
// jet is paused.
void JetAISystem::DropDisabledTarget() {
  TargetableComponent* t = currentTarget_.Get();
  if (!t || !t->isActiveAndEnabled()) currentTarget_ = nullptr;
}

void JetAISystem::UpdateMovement() {
  PhysicsComponent* physics = physics_.Get();
  InputComponent* input = input_.Get();
  if (!physics || !input || physics->paused) return;
  JetAIStateMachine& machine = state_->machine;
  const EnemyBehaviourConfig& c = Config();
  Transform* self = transform();
  const Vector3 position = self->position();

  DropDisabledTarget();
  const JetAIStateType state = machine.CurrentState();
  // A pursuer tries the convoy first; when that leaves no target, the next line falls back to the
  // closest enemy.
  if (state == JetAIStateType::PursuingObjective && !currentTarget_) ChooseClosestConvoyTarget();
  if (state != JetAIStateType::Idle && !currentTarget_) ChooseClosestEnemy();

  Vector3 aim = state == JetAIStateType::Idle ? machine.IdleTarget()
                : currentTarget_                ? currentTarget_->Position()
                                                : kNoTargetAim;
  aim = jet_ai::LiftAimPoint(aim, position.y, c.DangerousHeightLimit);
  // Measured to the lifted point, so height affects throttle too: at sea level with the aim raised
  // to 1000, a target 50 ahead counts as about 1001 away.
  const Vector3 d = aim - position;
  input->buffer.steerDirection = jet_ai::SteerTowards(position, self->rotation(), aim, c.MovementPreciseness);
  // The pilot never holds the stick the way a thumb does: on the basic
  // scheme a held stick stops the wings from levelling, and a jet that stays
  // rolled over after a loop pulls "up" into the sea.
  input->buffer.steerActive = false;

  // After the match the jet still steers to its idle point, but skips the look-ahead and keeps its
  // last throttle.
  if (machine.IsEndedMatch()) return;

  if (Physics* world = Physics::Current()) {
    if (world->World().Raycast(position, self->forward(), c.MaxDistanceToAvoidCollision, CollisionMask()))
      input->buffer.steerDirection = jet_ai::AvoidCollision(input->buffer.steerDirection, input->buffer.invertAxisY);
  }
  input->buffer.propulsion =
      jet_ai::NextThrottle(input->buffer.propulsion, jet_ai::TargetThrottle(d.magnitude(), c), c.ThrottleAcceleration);
}

void JetAISystem::CheckState() {
  DropDisabledTarget();
  const TargetableComponent* t = currentTarget_.Get();
  const Vector3 position = transform()->position();
  // The zero is only a filler; the machine is told separately that there is no target.
  const float distance = t ? Vector3::Distance(t->Position(), position) : 0.0f;
  state_->machine.CheckState(t != nullptr, distance, IsAttacker(), position, *this);
}

void JetAISystem::CheckWeaponTarget() {
  TargetableComponent* t = currentTarget_.Get();
  TargetComponent* lock = target_.Get();
  if (!t || !lock || !input_ || state_->machine.CurrentState() == JetAIStateType::Idle) return;
  const float timeToLock = jetWeaponData ? jetWeaponData->Missile().TimeToLock : JetMissileConfig{}.TimeToLock;
  if (lock->timeLocking > timeToLock && !t->HasMissile()) input_->ShootMissile(0);
}

// Overwrites the current target even when nothing is found. The jet skips itself because it shares
// its own team, and on equal distances the first one found stays.
bool JetAISystem::ChooseClosestEnemy() {
  const Team own = team_ ? team_->team : Team::None;
  const Vector3 position = transform()->position();
  TargetableComponent* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (TeamComponent* team : ComponentsContainer<TeamComponent>::Iterate()) {
    if (team->team == own) continue;
    auto* candidate = team->GetComponent<TargetableComponent>();
    // Only what can be shot: a destroyed jet's targetable is switched off.
    if (!candidate || !candidate->showReticle || !candidate->isActiveAndEnabled()) continue;
    const float distance = Vector3::Distance(candidate->Position(), position);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  currentTarget_ = best;
  return best != nullptr;
}

bool JetAISystem::ChooseClosestConvoyTarget() {
  // For a defender the current target is left as it is.
  if (team_ && team_->team == Team::Defender) return currentTarget_ != nullptr;
  const Vector3 position = transform()->position();
  const float radius = Config().ObjectiveProximityRadius;
  Ship* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (Ship* ship : ComponentsContainer<Ship>::Iterate()) {
    const float distance = Vector3::Distance(ship->transform()->position(), position);
    if (distance <= radius && distance < bestDistance) {
      best = ship;
      bestDistance = distance;
    }
  }
  TargetableComponent* chosen = nullptr;
  if (best) {
    // Only the nearest ship in range is searched, and its first active part in list order wins.
    // With none active the target is cleared.
    for (const Ref<ShipPart>& part : best->parts) {
      TargetableComponent* t = part ? part->GetTargetableComponent() : nullptr;
      if (t && t->isActiveAndEnabled()) {
        chosen = t;
        break;
      }
    }
  }
  currentTarget_ = chosen;
  return chosen != nullptr;
}

JetAISystem* AttachJetAI(GameObject& jet, const JetWeaponData* jetWeaponData,
                         const EnemyBehaviourData* enemyBehaviourData, RandomSource* random) {
  // Added before the system so that the pilot finds this component instead of making its own.
  if (!jet.GetComponent<JetAIStateComponent>()) jet.AddComponent<JetAIStateComponent>();
  auto* ai = jet.AddComponent<JetAISystem>();
  ai->SetEnabled(false);
  ai->jetWeaponData = jetWeaponData;
  ai->enemyBehaviourData = enemyBehaviourData;
  ai->random = random;
  if (auto* controller = jet.GetComponent<JetSystemsController>()) {
    // Once the controller is initialized the pilot is joined by hand, after its tuning is set
    // because SystemSetup hands that to the machine. Otherwise neither setup call happens here.
    if (controller->initialized) {
      controller->jetSystems.push_back(ai);
      ai->Initialize(nullptr, controller->GetGameplayJetData());
      ai->SystemSetup();
    }
  }
  return ai;
}

}  // namespace cv
