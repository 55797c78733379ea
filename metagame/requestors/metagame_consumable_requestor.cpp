/*
 * A fetch and a report that both write one consumables cache, at opposite ends of the exchange.
 * GetConsumables touches the cache only once an answer is in; Consume changes it first and then
 * sends the same map, so amounts read straight after the call are already lowered.
 */
#include "metagame/requestors/metagame_consumable_requestor.h"

#include "base.pb.h"
#include "consume_consumables.pb.h"
#include "get_consumables.pb.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/client/backend_routes.h"

namespace cv {

MetagameConsumableRequestor::MetagameConsumableRequestor(std::shared_ptr<IMetagameClient> client,
                                                         std::shared_ptr<MetagameConsumablesCache> consumables)
    : MetagameRequestor(std::move(client)), consumables_(std::move(consumables)) {}

void MetagameConsumableRequestor::GetConsumables(RequestorSuccess success, RequestorFailure failure) {
  SendWithoutMessage<protos::GetConsumablesResponse>(
      BackendRoutes::ConsumableGetConsumables,
      [this, success](protos::GetConsumablesResponse response) {
        // Updated before success runs, so a callback that reads amounts sees the new list.
        consumables_->UpdateCache(response.consumables());
        Succeed(success);
      },
      std::move(failure));
}

void MetagameConsumableRequestor::Consume(const std::map<std::string, std::int32_t>& usedConsumables,
                                          RequestorSuccess success, RequestorFailure failure) {
  consumables_->Consume(usedConsumables);
  protos::ConsumeConsumablesArgs args;
  // Copies each pair as given, including ids the inventory does not hold.
  args.mutable_usedconsumables()->insert(usedConsumables.begin(), usedConsumables.end());
  Send<protos::Response>(BackendRoutes::ConsumableConsume, args, SucceedOnAnswer(success), std::move(failure));
}

}  // namespace cv
