/*
 * Carries a jet's state and combat events from the server's object to its copies on the devices.
 * JetSyncSystem hooks the clock and the jet's health, flare, enhancement and missile components
 * and turns what they raise into messages on the jet's routes. JetRemoteSystem receives them, but
 * its handlers mostly just file the payload under stamp + RemoteReplayDelay, in `snapshots` or
 * `events`, and OnTick applies it when the clock gets there. A missile launch differs: its object
 * is created on arrival and stays hidden until its tick. Both systems can subscribe twice, from
 * OnEnable and Start, so Subscribe first drops what it held.
 */
#include "combat/sync/jet_sync.h"

#include "combat/health/health_component.h"
#include "combat/health/jet_enhancement_system.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/guns.h"
#include "combat/weapons/jet_flare_system.h"
#include "combat/weapons/jet_missile_system.h"
#include "match/net/match_routes.h"
#include "match/net/models.h"
#include "match/net/net_time.h"
#include "platform/scene/templates.h"

namespace cv {

JetRoutes JetRoutes::For(std::int32_t id) {
  using routes::ObjectRoute;
  // Filled by position, so the order must match the fields of JetRoutes. All six are strings, and
  // a swapped pair would still compile.
  return {ObjectRoute(routes::JetSync, id),   ObjectRoute(routes::JetShootMissile, id),
          ObjectRoute(routes::JetDamage, id), ObjectRoute(routes::JetHeal, id),
          ObjectRoute(routes::JetUseFlare, id), ObjectRoute(routes::JetUseEnhancement, id)};
}

// ---- JetSyncSystem ----

void JetSyncSystem::Awake() {
  // Any of these may be absent; the code below checks each Ref before using it.
  flare_ = GetComponent<FlareComponent>();
  health_ = GetComponent<HealthComponent>();
  machineGun_ = GetComponent<MachineGunComponent>();
  physics_ = GetComponent<PhysicsComponent>();
  missiles_ = GetComponent<JetMissileSystem>();
  enhancements_ = GetComponent<JetEnhancementSystem>();
}

// Without a clock nothing is hooked, and a later Subscribe has to make up for it. The router is
// checked at each send instead, so Initialize may supply it after subscribing.
void JetSyncSystem::Subscribe() {
  Unsubscribe();
  if (!isActiveAndEnabled() || !clock) return;
  routes_ = JetRoutes::For(id);
  tick_ = EventSubscription<std::int32_t>(clock->OnTick, [this](std::int32_t d) { OnTick(d); });
  if (HealthComponent* h = health_.Get()) {
    // The amount goes out as OnDamaged reports it, and devices apply it without their own
    // multiplier.
    damaged_ = EventSubscription<const DamageSource&, float>(h->OnDamaged, [this](const DamageSource& source, float amount) {
      if (router) router->SendEvent(routes_.damage, JetDamageArgs{source, amount});
    });
    healed_ = EventSubscription<float>(h->OnHealed, [this](float amount) {
      if (router) router->SendEvent(routes_.heal, Models::Float(amount));
    });
  }
  // The flare's consumable id stays on the server.
  if (FlareComponent* f = flare_.Get())
    flareShot_ = EventSubscription<const std::string&>(f->OnShot, [this](const std::string&) {
      if (router) router->SendEvent(routes_.useFlare);
    });
  if (JetEnhancementSystem* e = enhancements_.Get())
    enhancementApplied_ = EventSubscription<const std::string&>(e->OnEnhancementApplied, [this](const std::string& enhancement) {
      if (router) router->SendEvent(routes_.useEnhancement, Models::String(enhancement));
    });
  if (JetMissileSystem* m = missiles_.Get())
    missileShot_ = EventSubscription<MissileComponent*, std::int32_t>(m->OnShot, [this](MissileComponent* missile, std::int32_t shotIndex) {
      if (missile) HandleMissileShot(*missile->gameObject(), shotIndex);
    });
}

void JetSyncSystem::Unsubscribe() {
  tick_.Reset();
  damaged_.Reset();
  healed_.Reset();
  flareShot_.Reset();
  enhancementApplied_.Reset();
  missileShot_.Reset();
}

// With an interval of 2 and a last send at tick 10, tick 11 returns and tick 12 sends. Without a
// router lastTick stays put, so sending isn't held back once one is set.
void JetSyncSystem::OnTick(std::int32_t /*deltaTick*/) {
  if (NetTime::tick - lastTick < netcode::SnapshotInterval || !router) return;
  lastTick = NetTime::tick;
  // A jet without a gun or physics component sends the default values for those fields.
  JetSyncArgs args;
  args.rotation = transform()->rotation();
  args.position = transform()->position();
  if (PhysicsComponent* p = physics_.Get()) args.velocity = p->velocity;
  if (MachineGunComponent* g = machineGun_.Get()) {
    args.targetPosition = g->targetPosition;
    args.shooting = g->shooting;
  }
  router->SendSnapshot(routes_.sync, args);
}

// The missile's own sync and the launch message must carry the same remote id, since the device's
// copy is initialized with the id from the message. The counter advances even when there is no
// router. shotIndex travels along so that the launching device can find the missile it already
// shows.
std::int32_t JetSyncSystem::HandleMissileShot(GameObject& missile, std::int32_t shotIndex) {
  ISyncedMissile* synced = missile.GetComponent<ISyncedMissile>();
  const std::int32_t remoteId = nextMissileRemoteId_++;
  if (MissileSyncSystem* sync = missile.GetComponent<MissileSyncSystem>()) {
    sync->Initialize(clock, router, remoteId);
    sync->SetEnabled(true);
  }
  JetShootMissileArgs args;
  args.rotation = missile.transform()->rotation();
  args.position = missile.transform()->position();
  args.id = remoteId;
  args.shotIndex = shotIndex;
  // -1 stands for no target, and the replay then finds none to set.
  args.targetId = synced ? synced->TargetId() : -1;
  args.missileId = synced ? synced->TypeId() : std::string();
  // Builds the route from id rather than reading routes_, which is empty until Subscribe has run.
  if (router) router->SendEvent(JetRoutes::For(id).shootMissile, args);
  return remoteId;
}

// ---- JetRemoteSystem ----

void JetRemoteSystem::Awake() {
  health_ = GetComponent<HealthComponent>();
  machineGun_ = GetComponent<MachineGunComponent>();
  physics_ = GetComponent<PhysicsComponent>();
  team_ = GetComponent<TeamComponent>();
  flares_ = GetComponent<JetFlareSystem>();
  enhancements_ = GetComponent<JetEnhancementSystem>();
  gun_ = GetComponent<MachineGunSystem>();
}

// Unlike the sending side this needs the router at once, because it registers routes on it.
void JetRemoteSystem::Subscribe() {
  Unsubscribe();
  if (!isActiveAndEnabled() || !clock || !router) return;
  routes_ = JetRoutes::For(id);
  tick_ = EventSubscription<std::int32_t>(clock->OnTick, [this](std::int32_t d) { OnTick(d); });
  // Other jets' bullets are only shown here: the server deals their damage.
  if (MachineGunSystem* gun = gun_.Get())
    bulletShot_ = EventSubscription<BulletComponent*>(gun->OnShot, [](BulletComponent* bullet) {
      if (bullet) bullet->damageMultiplier = 0.0f;
    });

  // A snapshot stamped 100 is filed under 116, so there is normally a later one to interpolate
  // towards when the clock arrives.
  router->RegisterRoute<JetSyncArgs>(routes_.sync, [this](const Peer&, std::int32_t tick, JetSyncArgs args) {
    snapshots.Add(tick + RemoteReplayDelay, args);
  });
  // Passed on without delay: ReplayMissileLaunch creates the object now and schedules only its
  // appearance.
  router->RegisterRoute<JetShootMissileArgs>(routes_.shootMissile,
                                             [this](const Peer&, std::int32_t tick, JetShootMissileArgs args) {
                                               ReplayMissileLaunch(tick, args);
                                             });
  router->RegisterRoute(routes_.useFlare, [this](const Peer&, std::int32_t tick) {
    // The component is looked up when the event runs, not when it arrives, as it may be gone by
    // then.
    events.Add(tick + RemoteReplayDelay, [this] {
      if (JetFlareSystem* f = flares_.Get()) f->Shoot();
    });
  });
  router->RegisterRoute<Models::String>(routes_.useEnhancement,
                                        [this](const Peer&, std::int32_t tick, Models::String enhancement) {
                                          events.Add(tick + RemoteReplayDelay, [this, e = std::move(enhancement.value)] {
                                            if (JetEnhancementSystem* s = enhancements_.Get()) s->TryToApplyEnhancement(e);
                                          });
                                        });
  // The server's amount is final: this jet's own multiplier is not applied again.
  router->RegisterRoute<JetDamageArgs>(routes_.damage, [this](const Peer&, std::int32_t tick, JetDamageArgs args) {
    events.Add(tick + RemoteReplayDelay, [this, args] {
      if (HealthComponent* h = health_.Get()) h->DamageInternal(args.source, args.amount);
    });
  });
  router->RegisterRoute<Models::Float>(routes_.heal, [this](const Peer&, std::int32_t tick, Models::Float amount) {
    events.Add(tick + RemoteReplayDelay, [this, amount] {
      if (HealthComponent* h = health_.Get()) h->Heal(amount.value);
    });
  });
  // Lets Unsubscribe release only routes that this component registered. Subscribe calls it before
  // anything is registered, too.
  registered_ = true;
}

// Has to run before routes_ is rebuilt, or a changed id would leave the old routes registered with
// handlers that point to this component. Snapshots and events already filed are kept.
void JetRemoteSystem::Unsubscribe() {
  tick_.Reset();
  bulletShot_.Reset();
  if (registered_ && router) {
    for (const std::string* r : {&routes_.sync, &routes_.shootMissile, &routes_.damage, &routes_.heal, &routes_.useFlare,
                                 &routes_.useEnhancement})
      router->UnregisterRoute(*r);
  }
  registered_ = false;
}

GameObject* JetRemoteSystem::ReplayMissileLaunch(std::int32_t tick, const JetShootMissileArgs& args) {
  // A template set beforehand wins; otherwise the one named by the weapon data is fetched at the
  // first launch and kept for later ones.
  if (!missileTemplate && jetWeaponData && !jetWeaponData->missilePrefab.empty())
    missileTemplate = Templates::Get(jetWeaponData->missilePrefab);
  if (!missileTemplate) return nullptr;
  GameObject* missile = Instantiate(missileTemplate.Get(), args.position, args.rotation);
  // Templates are kept inactive, out of play.
  missile->SetActive(true);
  ISyncedMissile* synced = missile->GetComponent<ISyncedMissile>();
  if (synced) {
    // Hiding comes after SetupReplay, which may switch the missile's animation on.
    synced->SetupReplay(args.missileId, MissilePredictDelay);
    synced->SetVisible(false);
  }
  // The copy takes this jet's team, as the launch message carries none.
  if (TeamComponent* team = team_.Get())
    if (auto* missileTeam = missile->GetComponent<TeamComponent>()) missileTeam->team = team->team;
  if (auto* remote = missile->GetComponent<MissileRemoteSystem>()) {
    // Initialized before it is enabled, so that it starts with the server's id for this missile.
    remote->Initialize(clock, router, args.id);
    remote->SetEnabled(true);
  }
  // The missile may be destroyed during the delay, so the event holds a Ref and does nothing when
  // that has become null.
  Ref<GameObject> handle(missile);
  const std::int32_t targetId = args.targetId;
  events.Add(tick + RemoteReplayDelay, [handle, targetId] {
    GameObject* m = handle.Get();
    if (!m) return;
    ISyncedMissile* s = m->GetComponent<ISyncedMissile>();
    if (!s) return;
    // -1 and ids nobody carries leave the missile without a target.
    if (TargetableComponent* target = TargetableComponent::Pool().Find(targetId)) s->SetTarget(target);
    s->SetVisible(true);
  });
  return missile;
}

// Factor 0 gives `a` and 1 gives `b`. Aim and velocity are blended like the pose, so that they fit
// the position shown.
void JetRemoteSystem::Lerp(const JetSyncArgs& a, const JetSyncArgs& b, float factor) {
  transform()->SetRotation(Quaternion::Lerp(a.rotation, b.rotation, factor));
  transform()->SetPosition(Vector3::Lerp(a.position, b.position, factor));
  if (MachineGunComponent* g = machineGun_.Get()) {
    g->targetPosition = Vector3::Lerp(a.targetPosition, b.targetPosition, factor);
    g->shooting = Models::Bool::Lerp(a.shooting, b.shooting, factor).value;
  }
  if (PhysicsComponent* p = physics_.Get()) p->velocity = Vector3::Lerp(a.velocity, b.velocity, factor);
}

// Snapshots stamped 100 and 102 are filed under 116 and 118, so tick 117 blends them with factor
// 0.5. The pose is set before the events run, so a flare due this tick is shot from where the jet
// is now.
void JetRemoteSystem::OnTick(std::int32_t /*deltaTick*/) {
  snapshots.LerpAndDropOlder(static_cast<float>(NetTime::tick), [&](const auto& a, const auto& b, float f) {
    Lerp(a.data, b.data, f);
  });
  events.RunDue(NetTime::tick);
}

}  // namespace cv
