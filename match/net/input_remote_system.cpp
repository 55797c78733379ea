/*
 * Turns one jet's input messages into calls on its InputComponent, each due RemoteDelay ticks
 * after the message's stamp. OnEnable registers five handlers on the router, and each first asks
 * Accept whether the sender and stamp will do. Both `id` and the router must be set before
 * OnEnable, because the route names are built from `id` and a null router registers nothing.
 */
#include "match/net/input_remote_system.h"

#include "shell/log/logger.h"
#include "match/net/input_sync_args.h"
#include "match/net/match_routes.h"
#include "match/net/models.h"
#include "match/net/net_time.h"

namespace cv {

// An active component is taken off its old router and registered on the new one; an inactive one
// only stores the values for the next OnEnable.
void InputRemoteSystem::Initialize(Router* r, std::int32_t peer) {
  const bool wasActive = isActiveAndEnabled();
  if (wasActive) OnDisable();
  router = r;
  peerId = peer;
  if (wasActive) OnEnable();
}

void InputRemoteSystem::Awake() { component_ = GetComponent<InputComponent>(); }

bool InputRemoteSystem::Accept(const Peer& peer, std::int32_t tick, const char* route) {
  if (peer.Id() != peerId) return false;
  // Widened to 64 bits so that the sum cannot overflow. With the server at tick 100, a stamp of
  // 140 passes and 141 is dropped.
  if (static_cast<std::int64_t>(tick) > static_cast<std::int64_t>(NetTime::tick) + MaxTicksAhead) {
    // After a line logged at tick 100, drops up to tick 139 are only counted; the next one from
    // tick 140 on logs that count.
    if (aheadLoggedAt_ >= 0 && NetTime::tick - aheadLoggedAt_ < netcode::TickRate) {
      ++aheadLeftOut_;
      return false;
    }
    Logger::Error("[InputRemoteSystem] Dropped {0} of jet {1} stamped at tick {2}, ahead of tick {3} ({4} more left out)",
                  route, id, tick, NetTime::tick, aheadLeftOut_);
    aheadLoggedAt_ = NetTime::tick;
    aheadLeftOut_ = 0;
    return false;
  }
  return true;
}

void InputRemoteSystem::OnEnable() {
  if (!router) return;
  // `router` is public and may change while enabled, so OnDisable needs the one that holds the
  // handlers.
  registeredRouter_ = router;
  routeSync_ = routes::ObjectRoute(routes::InputSync, id);
  routeAutoDestruct_ = routes::ObjectRoute(routes::InputAutoDestruct, id);
  routeShootMissile_ = routes::ObjectRoute(routes::InputShootMissile, id);
  routeUseFlare_ = routes::ObjectRoute(routes::InputUseFlare, id);
  routeUseEnhancement_ = routes::ObjectRoute(routes::InputUseEnhancement, id);

  router->RegisterRoute<InputSyncArgs>(routeSync_, [this](const Peer& peer, std::int32_t tick, InputSyncArgs args) {
    // Accept comes first, so another peer's message cannot advance nextTick. After tick 14
    // nextTick is 15: a datagram of 10, 12, 14 and 16 yields only 16, pushed for tick 32.
    if (!Accept(peer, tick, "sync") || tick < nextTick) return;
    nextTick = tick + 1;
    if (InputComponent* input = component_.Get()) input->Push(tick + RemoteDelay, args.ToSnapshot().Clamped());
  });
  router->RegisterRoute(routeAutoDestruct_, [this](const Peer& peer, std::int32_t tick) {
    if (!Accept(peer, tick, "autoDestruct")) return;
    if (InputComponent* input = component_.Get()) input->AutoDestruct(tick + RemoteDelay);
  });
  router->RegisterRoute<InputShootMissileArgs>(
      routeShootMissile_, [this](const Peer& peer, std::int32_t tick, InputShootMissileArgs args) {
        if (!Accept(peer, tick, "shootMissile")) return;
        if (InputComponent* input = component_.Get())
          input->ShootMissile(args.slotIndex, args.shotIndex, tick + RemoteDelay, MissileRush);
      });
  router->RegisterRoute(routeUseFlare_, [this](const Peer& peer, std::int32_t tick) {
    if (!Accept(peer, tick, "useFlare")) return;
    if (InputComponent* input = component_.Get()) input->UseFlare(tick + RemoteDelay);
  });
  router->RegisterRoute<Models::String>(routeUseEnhancement_,
                                        [this](const Peer& peer, std::int32_t tick, Models::String value) {
                                          if (!Accept(peer, tick, "useEnhancement")) return;
                                          if (InputComponent* input = component_.Get())
                                            input->UseEnhancement(value.value, tick + RemoteDelay);
                                        });
}

void InputRemoteSystem::OnDisable() {
  // Null means nothing is registered, which makes a repeated call harmless.
  if (!registeredRouter_) return;
  for (const std::string* route : {&routeSync_, &routeAutoDestruct_, &routeShootMissile_, &routeUseFlare_, &routeUseEnhancement_})
    registeredRouter_->UnregisterRoute(*route);
  registeredRouter_ = nullptr;
}

}  // namespace cv
