#pragma once
// The convoy over the network. The server's ShipSyncSystem sends each part
// that falls on "ship#{0}/destroyPart"; every device's ShipRemoteSystem
// destroys that part netcode::ReplayDelay ticks after the server's tick.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "combat/convoy/ship.h"
#include "combat/sync/replay_events.h"
#include "match/flow/match_events.h"
#include "match/net/match_routes.h"
#include "match/net/router.h"

namespace cv {

struct ShipRoutes {
  static std::string DestroyPart(std::int32_t id) { return routes::ObjectRoute(routes::ShipDestroyPart, id); }
};

// Server: tells the devices which part fell.
class ShipSyncSystem : public Component {
 public:
  std::int32_t id = 0;  // the ship's sync id, authored, the same on every machine
  Router* router = nullptr;
  Ref<Ship> ship;

  ShipSyncSystem() = default;
  ShipSyncSystem(const ShipSyncSystem& other) : Component(other), id(other.id), router(other.router), ship(other.ship) {}

  void Initialize(Router* newRouter);
  const std::string& RouteDestroyPart() const { return routeDestroyPart_; }

 protected:
  void Awake() override;
  void OnEnable() override { Subscribe(); }
  void Start() override { Subscribe(); }
  void OnDisable() override { subscriptions_.clear(); }

 private:
  void Subscribe();
  std::string routeDestroyPart_;
  std::vector<std::unique_ptr<EventSubscription<std::int32_t, const DamageSource&>>> subscriptions_;
};

// Device: destroys the part the server names, ReplayDelay ticks after the server did.
class ShipRemoteSystem : public Component {
 public:
  // Enough to destroy any part, whatever its health.
  static constexpr float DestroyDamage = 9999.0f;

  Router* router = nullptr;  // authored
  std::int32_t id = 0;       // authored
  Ref<Ship> ship;
  ReplayEvents events;

  ShipRemoteSystem() = default;
  ShipRemoteSystem(const ShipRemoteSystem& other)
      : Component(other), router(other.router), id(other.id), ship(other.ship) {}

 protected:
  void Awake() override;
  void OnEnable() override { Register(); }
  void Start() override { Register(); }
  void Update() override;
  void OnDisable() override;

 private:
  void Register();
  std::string route_;
};

}  // namespace cv
