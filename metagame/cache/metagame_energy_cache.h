#pragma once
// The player's fuel: charges capped by the configured maximum, spent on
// online matches and recharged for free one charge at a time. A tick runner
// that adds the free charge locally; the login payload brings the backend's
// count. Main thread only.
//
//   idle (full, no period) --(spend)--> recharging (period started)
//   recharging --(a tick once the period is over: one charge, next period
//                 from that tick)--> recharging, or idle when full
//   any --(refill)--> idle
// Only the minimum instant counts as idle: a start from the payload, even
// the epoch itself, is a running period.
#include <cstdint>

#include "shell/config/remote_config.h"
#include "app/model/metagame_caches.h"
#include "app/model/tick_system.h"
#include "metagame/cache/tick_registration.h"

namespace protos {
class Energy;
}

namespace cv {

class MetagameEnergyCache final : public IMetagameEnergyCache, public ITickRunner {
 public:
  // The collection's energy settings are read at each use. Registers with
  // the tick system.
  explicit MetagameEnergyCache(const RemoteConfigCollection& configCollection, TickSystem* tickSystem = nullptr)
      : configCollection_(configCollection), tick_(tickSystem, this) {}

  // The cap applies on read too, so a lowered maximum shows at once.
  std::int32_t Charges() const override;
  std::int32_t MaxCharges() const override;
  DateTime FreeRechargeStartedAt() const override { return freeRechargeStartedAt_; }
  // One hour, whatever the state, when the configured duration is zero.
  TimeSpan FreeRechargeTimeRemaining(const DateTime& now) const override;
  bool HasEnoughEnergyForPvP() const override { return Charges() >= ChargesPerMatch(); }

  // Each notifies.
  void UpdateCache(const protos::Energy& energy);
  void ConsumePvPEnergy() { Consume(ChargesPerMatch()); }
  // Not bounded below; starts a period when none runs.
  void Consume(std::int32_t amount);
  void Refill();
  // Starts a new period while still below the maximum, else stops it.
  void Recharge(std::int32_t amount);

  void ExecuteOnTick() override;

 private:
  std::int32_t ChargesPerMatch() const;
  TimeSpan FreeRechargeDuration() const;
  // Stored as given (held to 32 bits) and capped on read: the login payload
  // arrives before the configuration that brings the real maximum. Local
  // changes store no more than the maximum they see.
  void SetCharges(std::int64_t value);

  const RemoteConfigCollection& configCollection_;
  std::int32_t charges_ = 0;
  DateTime freeRechargeStartedAt_ = DateTime::MinValue();
  TickRegistration tick_;
};

}  // namespace cv
