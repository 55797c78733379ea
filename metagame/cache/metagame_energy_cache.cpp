/*
 * Works out the player's energy from a stored count and the start of the running recharge period.
 * Every change of the count passes through SetCharges(), and every read through Charges(), which
 * applies the current maximum. The minimum instant as the start means that no period runs;
 * spending starts one, and a tick that finds it over adds a charge through Recharge(), which
 * begins the next or stops at the maximum.
 */
#include "metagame/cache/metagame_energy_cache.h"

#include <algorithm>
#include <limits>

#include "app/model/game_data.h"
#include "app/time/app_date_time.h"
#include "energy.pb.h"
#include "metagame/cache/backend_time.h"

namespace cv {

std::int32_t MetagameEnergyCache::Charges() const { return std::min(charges_, MaxCharges()); }

std::int32_t MetagameEnergyCache::MaxCharges() const {
  const EnergyData* data = configCollection_.Energy();
  return data ? data->MaxCharges() : 0;
}

std::int32_t MetagameEnergyCache::ChargesPerMatch() const {
  const EnergyData* data = configCollection_.Energy();
  return data ? data->ChargesPerMatch() : 0;
}

TimeSpan MetagameEnergyCache::FreeRechargeDuration() const {
  const EnergyData* data = configCollection_.Energy();
  return data ? data->FreeRechargeDuration() : TimeSpan::Zero();
}

void MetagameEnergyCache::SetCharges(std::int64_t value) {
  // The backend's 64-bit count is held to the 32-bit range, not wrapped.
  charges_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                                std::numeric_limits<std::int32_t>::max()));
}

TimeSpan MetagameEnergyCache::FreeRechargeTimeRemaining(const DateTime& now) const {
  const TimeSpan duration = FreeRechargeDuration();
  // A zero duration would otherwise be over at once and give a charge on each tick below the
  // maximum.
  if (static_cast<float>(duration.TotalSeconds()) == 0.0f) return TimeSpan::FromHours(1);
  const TimeSpan sinceStart = now - freeRechargeStartedAt_;
  return sinceStart >= duration ? TimeSpan::Zero() : duration - sinceStart;
}

void MetagameEnergyCache::UpdateCache(const protos::Energy& energy) {
  SetCharges(energy.charges());
  freeRechargeStartedAt_ = FromBackendEpoch(energy.freerechargestartedatunix(), "MetagameEnergyCache");
  NotifyObservers();
}

void MetagameEnergyCache::Consume(std::int32_t amount) {
  // Counts down from the capped value: with 25 stored and a maximum of 10, spending 2 leaves 8.
  // The 64-bit subtraction cannot overflow.
  SetCharges(static_cast<std::int64_t>(Charges()) - amount);
  if (freeRechargeStartedAt_ == DateTime::MinValue()) freeRechargeStartedAt_ = AppDateTime::UtcNow();
  NotifyObservers();
}

void MetagameEnergyCache::Refill() {
  SetCharges(MaxCharges());
  freeRechargeStartedAt_ = DateTime::MinValue();
  NotifyObservers();
}

void MetagameEnergyCache::Recharge(std::int32_t amount) {
  SetCharges(std::min<std::int64_t>(static_cast<std::int64_t>(Charges()) + amount, MaxCharges()));
  // Reads the count just stored, so this must follow SetCharges().
  freeRechargeStartedAt_ = Charges() < MaxCharges() ? AppDateTime::UtcNow() : DateTime::MinValue();
  NotifyObservers();
}

void MetagameEnergyCache::ExecuteOnTick() {
  // However many periods have passed, one tick adds one charge.
  if (Charges() < MaxCharges() && FreeRechargeTimeRemaining(AppDateTime::UtcNow()) == TimeSpan::Zero()) Recharge(1);
}

}  // namespace cv
