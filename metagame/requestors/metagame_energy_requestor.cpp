/*
 * Three operations that change local state first and then send a request without data. The refill
 * is the only one that can stop early: it looks up its product and checks the balance before
 * touching either cache, so an early failure leaves both unchanged. Emptying and decreasing have
 * no such checks and send even when the tank holds nothing.
 */
#include "metagame/requestors/metagame_energy_requestor.h"

#include "app/model/game_data.h"
#include "app/services/analytics.h"
#include "base.pb.h"
#include "metagame/cache/metagame_energy_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/data/economy_data.h"

namespace cv {

MetagameEnergyRequestor::MetagameEnergyRequestor(std::shared_ptr<IMetagameClient> client,
                                                 std::shared_ptr<MetagamePlayerCache> player,
                                                 std::shared_ptr<MetagameEnergyCache> energy,
                                                 const RemoteConfigCollection& config)
    : MetagameRequestor(std::move(client)), player_(std::move(player)), energy_(std::move(energy)), config_(config) {}

void MetagameEnergyRequestor::BuyRefill(RequestorSuccess success, RequestorFailure failure) {
  const EnergyData* energySettings = config_.energyData.Get();
  const PurchasableData* products = config_.purchasableData.Get();
  // Missing settings, a missing product list and an unknown id all end as null, and so as one
  // failure code.
  const Product* refill =
      energySettings && products ? products->GetProductById(energySettings->RefillPurchaseId()) : nullptr;
  if (!refill) return Fail(failure, NoSuchProduct);
  if (!player_->CanPurchase(*refill)) return Fail(failure, NotEnoughCurrency);

  // Worked out once for the current tier, so the amount taken cannot shift between the two
  // currency branches.
  const std::int64_t price = refill->Price.Value(player_->Tier());
  // A positive hard price selects hard currency; otherwise the same price comes off the soft
  // balance.
  if (refill->Price.Hard <= 0)
    player_->AddSoftCurrency(-price);
  else
    player_->AddHardCurrency(-price);
  // Read before Refill overwrites it, since the event reports the charges held before the
  // purchase.
  const std::int32_t chargesBefore = energy_->Charges();
  energy_->Refill();
  Send<protos::Response>(
      BackendRoutes::EnergyBuyRefill, protos::Response(),
      [chargesBefore, success](protos::Response) {
        AnalyticsService::Events().PurchasedEnergyRefill(chargesBefore);
        Succeed(success);
      },
      std::move(failure));
}

void MetagameEnergyRequestor::Empty(RequestorSuccess success, RequestorFailure failure) {
  // Consuming exactly what is left brings the tank to zero.
  energy_->Consume(energy_->Charges());
  Send<protos::Response>(BackendRoutes::EnergyEmpty, protos::Response(),
                         [success](protos::Response) { Succeed(success); }, std::move(failure));
}

void MetagameEnergyRequestor::Decrease(RequestorSuccess success, RequestorFailure failure) {
  energy_->Consume(1);
  Send<protos::Response>(BackendRoutes::EnergyDecreaseEnergy, protos::Response(),
                         [success](protos::Response) { Succeed(success); }, std::move(failure));
}

}  // namespace cv
