/*
 * Keeps a locally predicted jet in line with the server. Record stores the pose and velocity at
 * each late input snapshot; HandleSync compares a server state with that history and, if they
 * differ too much, takes over the server's state and has the input replayed. Damage and healing
 * from the server wait in a queue that OnTick runs when they fall due. Local shots do no damage,
 * and a local missile waits under its shot index until the server's launch message hands it to the
 * remote replay. Subscribe connects all this to the clock, the components and the router, and
 * Unsubscribe undoes it.
 */
#include "combat/sync/jet_rollback.h"

#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/weapons/guns.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_component.h"
#include "combat/weapons/missile_movement_system.h"
#include "match/net/input_component.h"
#include "match/net/models.h"
#include "match/net/net_time.h"

namespace cv {

void JetRollbackSystem::Initialize(std::int32_t newId) {
  id = newId;
  rollbackCount = 0;
  fineCount = 0;
  // The route names depend on the id, so an active component has to subscribe again under the new
  // one.
  if (isActiveAndEnabled()) Subscribe();
}

void JetRollbackSystem::Awake() {
  health_ = GetComponent<HealthComponent>();
  input_ = GetComponent<InputComponent>();
  physics_ = GetComponent<PhysicsComponent>();
  missiles_ = GetComponent<JetMissileSystem>();
  gun_ = GetComponent<MachineGunSystem>();
}

void JetRollbackSystem::Subscribe() {
  // Has to come before routes_ is overwritten: the old names are needed to take the old routes off
  // the router.
  Unsubscribe();
  if (!isActiveAndEnabled() || !clock) return;
  routes_ = JetRoutes::For(id);
  tick_ = EventSubscription<std::int32_t>(clock->OnTick, [this](std::int32_t d) { OnTick(d); });
  if (InputComponent* input = input_.Get())
    lateSnapshot_ = EventSubscription<>(input->OnLateSnapshot, [this] { Record(); });
  if (MachineGunSystem* gun = gun_.Get())
    bulletShot_ = EventSubscription<BulletComponent*>(gun->OnShot, [](BulletComponent* bullet) {
      if (bullet) bullet->damageMultiplier = 0.0f;
    });
  if (JetMissileSystem* missiles = missiles_.Get())
    missileShot_ = EventSubscription<MissileComponent*, std::int32_t>(
        missiles->OnShot, [this](MissileComponent* missile, std::int32_t shotIndex) { HandleLocalMissile(missile, shotIndex); });
  // Without a router the local subscriptions above still work, and registered_ stays false so that
  // Unsubscribe removes no routes.
  if (!router) return;
  router->RegisterRoute<JetSyncArgs>(routes_.sync,
                                     [this](const Peer&, std::int32_t tick, JetSyncArgs args) { HandleSync(tick, args); });
  router->RegisterRoute<JetShootMissileArgs>(
      routes_.shootMissile, [this](const Peer&, std::int32_t tick, JetShootMissileArgs args) { HandleShootMissile(tick, args); });
  // The server's amount is final: the own defence multiplier is not applied again.
  router->RegisterRoute<JetDamageArgs>(routes_.damage, [this](const Peer&, std::int32_t tick, JetDamageArgs args) {
    // The arguments are copied into the queue, while the health component is looked up only when
    // the event runs, as it may be gone by then.
    events.Add(tick + OwnJetReplayDelay, [this, args] {
      if (HealthComponent* h = health_.Get()) h->DamageInternal(args.source, args.amount);
    });
  });
  router->RegisterRoute<Models::Float>(routes_.heal, [this](const Peer&, std::int32_t tick, Models::Float amount) {
    events.Add(tick + OwnJetReplayDelay, [this, amount] {
      if (HealthComponent* h = health_.Get()) h->Heal(amount.value);
    });
  });
  registered_ = true;
}

void JetRollbackSystem::Unsubscribe() {
  tick_.Reset();
  lateSnapshot_.Reset();
  bulletShot_.Reset();
  missileShot_.Reset();
  // Only routes this object registered are removed, which also makes repeated calls harmless.
  if (registered_ && router)
    for (const std::string* r : {&routes_.sync, &routes_.shootMissile, &routes_.damage, &routes_.heal})
      router->UnregisterRoute(*r);
  registered_ = false;
}

void JetRollbackSystem::Record() {
  JetSyncArgs state;
  state.rotation = transform()->rotation();
  state.position = transform()->position();
  if (PhysicsComponent* p = physics_.Get()) state.velocity = p->velocity;
  // Stored under the current network tick, which HandleSync later uses to find the prediction for
  // a server state.
  snapshots.Add(NetTime::tick, state);
}

void JetRollbackSystem::OnTick(std::int32_t /*deltaTick*/) {
  events.RunDue(NetTime::tick);
  // With a limit of 60 at tick 500, history from before tick 440 is given up.
  snapshots.Prune(NetTime::tick - rollbackLimit);
}

void JetRollbackSystem::HandleSync(std::int32_t tick, const JetSyncArgs& args) {
  // The server's state for a tick is held against the local flight CompareDelay ticks earlier, so
  // the replay below starts from that earlier tick too.
  const std::int32_t compareTick = tick - CompareDelay;
  bool found = false;
  Vector3 predicted;
  snapshots.Lerp(static_cast<float>(compareTick), [&](const auto& a, const auto& b, float factor) {
    found = true;
    predicted = Vector3::Lerp(a.data.position, b.data.position, factor);
  });
  // With no history around that tick there is nothing to compare, so the message is dropped and
  // neither counter changes.
  if (!found) return;
  // Only the position decides; a difference in rotation or velocity alone does not cause a
  // rollback. With a tolerance of 1, an error of 0.5 passes and an error of exactly 1 rolls back.
  if ((args.position - predicted).magnitude() < tolerance) {
    ++fineCount;
    return;
  }
  ++rollbackCount;
  transform()->SetRotation(args.rotation);
  transform()->SetPosition(args.position);
  if (PhysicsComponent* p = physics_.Get()) p->velocity = args.velocity;
  // The stored poses belong to the flight just discarded and would make later server states look
  // wrong. The new pose and velocity must be in place before Rollback, as the replay starts from
  // them.
  snapshots.Clear();
  if (InputComponent* input = input_.Get()) input->Rollback(compareTick);
}

void JetRollbackSystem::HandleLocalMissile(MissileComponent* missile, std::int32_t shotIndex) {
  if (!missile) return;
  missile->damageMultiplier = 0.0f;
  // Held as a ref because the missile may be gone before the server's message arrives. A later
  // shot with the same index replaces the waiting callback.
  Ref<GameObject> handle(missile->gameObject());
  missileCallbacks[shotIndex] = [this, handle](std::int32_t tick, const JetShootMissileArgs& args) {
    HandOver(clock, router, handle, tick, args);
  };
}

void JetRollbackSystem::HandleShootMissile(std::int32_t tick, const JetShootMissileArgs& args) {
  auto it = missileCallbacks.find(args.shotIndex);
  if (it == missileCallbacks.end()) return;
  // Taken out of the map before it is called, so each launch is handed over at most once and a
  // repeated message finds nothing.
  MissileCallback callback = std::move(it->second);
  missileCallbacks.erase(it);
  if (callback) callback(tick, args);
}

void JetRollbackSystem::HandOver(Clock* clock, Router* router, Ref<GameObject> handle, std::int32_t tick,
                                 const JetShootMissileArgs& args) {
  GameObject* missile = handle.Get();
  if (!missile || !clock) return;
  // The local flight is stopped first, so that it does not move the missile against the blend and
  // the remote replay.
  if (auto* movement = missile->GetComponent<MissileMovementSystem>()) movement->SetEnabled(false);
  if (auto* remote = missile->GetComponent<MissileRemoteSystem>()) {
    remote->Initialize(clock, router, args.id);
    remote->SetEnabled(true);
  }
  // Blend from where the local flight left it to the server's launch pose;
  // from the end tick on the remote replay moves it.
  struct Blend {
    bool started = false;
    std::int32_t startTick = 0;
    Vector3 position;
    Quaternion rotation;
  };
  // Shared because the routine keeps its state between ticks. The start pose is read on the
  // routine's first run, not here, so the blend begins where the missile is at that moment.
  auto blend = std::make_shared<Blend>();
  const std::int32_t endTick = tick + MissileBlendTicks;
  const Vector3 targetPosition = args.position;
  const Quaternion targetRotation = args.rotation;
  clock->StartTickRoutine([handle, blend, endTick, targetPosition, targetRotation]() -> bool {
    GameObject* m = handle.Get();
    if (!m) return false;
    if (!blend->started) {
      blend->started = true;
      blend->startTick = NetTime::tick;
      blend->position = m->transform()->position();
      blend->rotation = m->transform()->rotation();
    }
    // The end tick itself is still run, with a factor of 1, which puts the missile on the launch
    // pose. If the message came so late that the end has passed, the routine stops without moving
    // it.
    if (NetTime::tick > endTick) return false;
    // From start tick 100 to end tick 110, tick 105 gives 0.5. Equal start and end would divide by
    // zero, so that case goes straight to 1.
    float f = endTick == blend->startTick ? 1.0f
                                           : static_cast<float>(NetTime::tick - blend->startTick) /
                                                 static_cast<float>(endTick - blend->startTick);
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    m->transform()->SetPosition(Vector3::Lerp(blend->position, targetPosition, f));
    // Interpolating between two rotations can shorten the quaternion, so it is brought back to
    // unit length.
    m->transform()->SetRotation(Quaternion::Lerp(blend->rotation, targetRotation, f).normalized());
    return true;
  });
}

}  // namespace cv
