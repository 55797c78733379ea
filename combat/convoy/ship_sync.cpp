/*
 * Carries the fall of a ship's parts from the server to the devices. The sync system sends the
 * part's index and damage source when a part reports its destruction. The remote system queues the
 * message and, once the network tick is late enough, damages its own copy of that part. Both build
 * the route from the ship's id, so the ids must match.
 */
#include "combat/convoy/ship_sync.h"

#include "shell/log/logger.h"
#include "match/net/net_time.h"

namespace cv {

// ---- ShipSyncSystem ----

void ShipSyncSystem::Awake() {
  if (!ship) ship = GetComponent<Ship>();
}

void ShipSyncSystem::Initialize(Router* newRouter) {
  router = newRouter;
  routeDestroyPart_ = ShipRoutes::DestroyPart(id);
}

void ShipSyncSystem::Subscribe() {
  subscriptions_.clear();
  if (!isActiveAndEnabled()) return;
  // Covers a system enabled without Initialize; the id has to be set by then, as the route is
  // built from it.
  if (routeDestroyPart_.empty()) routeDestroyPart_ = ShipRoutes::DestroyPart(id);
  Ship* s = ship.Get();
  if (!s) return;
  for (const Ref<ShipPart>& part : s->parts) {
    ShipPart* p = part.Get();
    if (!p) continue;
    subscriptions_.push_back(std::make_unique<EventSubscription<std::int32_t, const DamageSource&>>(
        p->OnDestroyed, [this](std::int32_t index, const DamageSource& source) {
          // The router is read when the part falls, so Initialize may still come after
          // subscribing. Without a router nothing is sent.
          if (router) router->SendEvent(routeDestroyPart_, ShipDestroyPartArgs{index, source});
        }));
  }
}

// ---- ShipRemoteSystem ----

void ShipRemoteSystem::Awake() {
  if (!ship) ship = GetComponent<Ship>();
}

void ShipRemoteSystem::Register() {
  // A route that is not empty means registration is done, so the call from Start after OnEnable
  // changes nothing.
  if (!isActiveAndEnabled() || !router || !route_.empty()) return;
  route_ = ShipRoutes::DestroyPart(id);
  router->RegisterRoute<ShipDestroyPartArgs>(route_, [this](const Peer&, std::int32_t tick, ShipDestroyPartArgs args) {
    events.Add(tick + RemoteReplayDelay, [this, args] {
      // The ship is looked up when the event falls due, not when the message arrives, since it may
      // be gone by then.
      Ship* s = ship.Get();
      if (!s || args.partIndex < 0 || args.partIndex >= static_cast<std::int32_t>(s->parts.size())) {
        Logger::Error("[ShipRemoteSystem] No part {0} on ship {1}", args.partIndex, id);
        return;
      }
      ShipPart* part = s->parts[static_cast<std::size_t>(args.partIndex)].Get();
      HealthComponent* h = part ? part->healthComponent.Get() : nullptr;
      // Going through the health component sets off the same chain of part and ship events as on
      // the server.
      if (h) h->DamageInternal(args.damageSource, DestroyDamage * h->damageMultiplier);
    });
  });
}

void ShipRemoteSystem::OnDisable() {
  if (router && !route_.empty()) router->UnregisterRoute(route_);
  // Emptied so that enabling the system again registers the route anew.
  route_.clear();
}

void ShipRemoteSystem::Update() { events.RunDue(NetTime::tick); }

}  // namespace cv
