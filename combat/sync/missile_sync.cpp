/*
 * Sends a missile's movement and end events from the simulating side and replays them on the
 * receiving side. The sender's clock tick becomes a snapshot, and the missile's own events become
 * messages on routes built from its id. The receiver puts both on timelines keyed by the stamped
 * tick plus a delay, and its own clock tick drains them. Both sides need Initialize and an active,
 * enabled component before they subscribe, in either order.
 */
#include "combat/sync/missile_sync.h"

#include "match/net/match_routes.h"
#include "match/net/models.h"
#include "match/net/net_time.h"
#include <algorithm>

namespace cv {

MissileRoutes MissileRoutes::For(std::int32_t id) {
  using routes::ObjectRoute;
  // The order must match the field order of MissileRoutes, because this is positional
  // initialization.
  return {ObjectRoute(routes::MissileSync, id), ObjectRoute(routes::MissileExplode, id),
          ObjectRoute(routes::MissileHit, id), ObjectRoute(routes::MissileMiss, id)};
}

// ---- MissileSyncSystem ----

void MissileSyncSystem::Awake() { missile_ = gameObject()->GetComponent<ISyncedMissile>(); }

void MissileSyncSystem::Initialize(Clock* clock, Router* router, std::int32_t id) {
  clock_ = clock;
  router_ = router;
  routes_ = MissileRoutes::For(id);
  if (isActiveAndEnabled()) Subscribe();
}

void MissileSyncSystem::Subscribe() {
  // Enable, Start and Initialize can each lead here, so dropping old subscriptions first prevents
  // duplicate sends.
  Unsubscribe();
  if (!isActiveAndEnabled() || !clock_ || !router_) return;
  tick_ = EventSubscription<std::int32_t>(clock_->OnTick, [this](std::int32_t d) { OnTick(d); });
  // Without a missile component the pose is still published, with speed 0, but no end events are.
  if (!missile_) return;
  exploded_ = EventSubscription<>(missile_->ExplodedEvent(), [this] { router_->SendEvent(routes_.explode); });
  hit_ = EventSubscription<>(missile_->HitEvent(), [this] { router_->SendEvent(routes_.hit); });
  missed_ = EventSubscription<bool>(missile_->MissedEvent(),
                                    [this](bool deflected) { router_->SendEvent(routes_.miss, Models::Bool(deflected)); });
}

void MissileSyncSystem::Unsubscribe() {
  tick_.Reset();
  exploded_.Reset();
  hit_.Reset();
  missed_.Reset();
}

void MissileSyncSystem::OnTick(std::int32_t /*deltaTick*/) {
  // With an interval of 2 and a snapshot sent at tick 200, tick 201 is skipped and 202 sends.
  if (NetTime::tick - lastTick < netcode::SnapshotInterval || !router_) return;
  MissileSyncArgs args;
  args.rotation = transform()->rotation();
  args.position = transform()->position();
  args.speed = missile_ ? missile_->GetSpeed() : 0.0f;
  lastTick = NetTime::tick;
  router_->SendSnapshot(routes_.sync, args);
}

// ---- MissileRemoteSystem ----

void MissileRemoteSystem::Awake() { missile_ = gameObject()->GetComponent<ISyncedMissile>(); }

void MissileRemoteSystem::Initialize(Clock* clock, Router* router, std::int32_t id) {
  // Must precede the assignments: unregistering needs the old router and old route names.
  Unsubscribe();
  clock_ = clock;
  router_ = router;
  id_ = id;
  routes_ = MissileRoutes::For(id);
  if (isActiveAndEnabled()) Subscribe();
}

void MissileRemoteSystem::Subscribe() {
  Unsubscribe();
  if (!isActiveAndEnabled() || !clock_ || !router_ || id_ < 0) return;
  tick_ = EventSubscription<std::int32_t>(clock_->OnTick, [this](std::int32_t d) { OnTick(d); });
  router_->RegisterRoute<MissileSyncArgs>(routes_.sync, [this](const Peer&, std::int32_t tick, MissileSyncArgs args) {
    // With a delay of 16, a snapshot stamped 200 is reached at tick 216.
    snapshots.Add(tick + RemoteReplayDelay, args);
  });
  router_->RegisterRoute(routes_.explode, [this](const Peer&, std::int32_t tick) {
    events.Add(tick + RemoteReplayDelay, [this] {
      // Scheduled before Explode, so the removal stands even if a listener throws.
      Destroy(gameObject(), RemoveDelay);
      if (missile_) missile_->Explode();
    });
  });
  router_->RegisterRoute(routes_.hit, [this](const Peer&, std::int32_t tick) {
    events.Add(tick + RemoteReplayDelay, [this] {
      if (missile_) missile_->RaiseHit();
    });
  });
  router_->RegisterRoute<Models::Bool>(routes_.miss, [this](const Peer&, std::int32_t tick, Models::Bool deflected) {
    events.Add(tick + RemoteReplayDelay, [this, deflected] {
      if (missile_) missile_->Miss(deflected.value);
    });
  });
  registered_ = true;
}

void MissileRemoteSystem::Unsubscribe() {
  tick_.Reset();
  // Unregisters only what this component registered, so repeated calls are harmless.
  if (registered_ && router_) {
    router_->UnregisterRoute(routes_.sync);
    router_->UnregisterRoute(routes_.explode);
    router_->UnregisterRoute(routes_.hit);
    router_->UnregisterRoute(routes_.miss);
  }
  registered_ = false;
}

void MissileRemoteSystem::Lerp(const MissileSyncArgs& a, const MissileSyncArgs& b, float factor) {
  transform()->SetPosition(Vector3::Lerp(a.position, b.position, factor));
  transform()->SetRotation(Quaternion::Lerp(a.rotation, b.rotation, factor));
  // The clamp stops speed extrapolating: from 100 to 200, factor 0.5 gives 150 and 1.5 gives 200.
  if (missile_) missile_->SetSpeed(a.speed + (b.speed - a.speed) * std::clamp(factor, 0.0f, 1.0f));
}

void MissileRemoteSystem::OnTick(std::int32_t /*deltaTick*/) {
  snapshots.LerpAndDropOlder(static_cast<float>(NetTime::tick), [&](const auto& a, const auto& b, float f) {
    Lerp(a.data, b.data, f);
  });
  // Runs after the pose update, so an explosion or hit happens where the missile is shown this
  // tick.
  events.RunDue(NetTime::tick);
}

}  // namespace cv
