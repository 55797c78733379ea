#pragma once
// The player's fuel: a full refill bought with currency, and the two
// backend operations that empty the tank or take one charge. Each changes
// the energy cache before sending and keeps the change when refused.
#include <memory>

#include "metagame/requestors/metagame_requestor.h"

namespace cv {

class MetagameEnergyCache;
class MetagamePlayerCache;
class RemoteConfigCollection;

class MetagameEnergyRequestor final : public IMetagameEnergyRequestor, public MetagameRequestor {
 public:
  static constexpr const char* NoSuchProduct = "CV-PURC-000";
  static constexpr const char* NotEnoughCurrency = "CV-CURR-000";

  MetagameEnergyRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagamePlayerCache> player,
                          std::shared_ptr<MetagameEnergyCache> energy, const RemoteConfigCollection& config);

  // The refill product of the energy settings at the player's tier: the
  // price checked is the price charged, before sending.
  void BuyRefill(RequestorSuccess success, RequestorFailure failure) override;
  void Empty(RequestorSuccess success, RequestorFailure failure);
  void Decrease(RequestorSuccess success, RequestorFailure failure);

 private:
  std::shared_ptr<MetagamePlayerCache> player_;
  std::shared_ptr<MetagameEnergyCache> energy_;
  const RemoteConfigCollection& config_;
};

}  // namespace cv
