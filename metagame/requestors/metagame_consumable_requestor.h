#pragma once
// The consumables inventory: loading it from the backend, and reporting what
// a match used. The used amounts come off the cache before the report goes
// out and stay off when the backend refuses; the next payload corrects them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "metagame/requestors/metagame_requestor.h"

namespace cv {

class MetagameConsumablesCache;

class MetagameConsumableRequestor final : public IMetagameConsumableRequestor, public MetagameRequestor {
 public:
  MetagameConsumableRequestor(std::shared_ptr<IMetagameClient> client,
                              std::shared_ptr<MetagameConsumablesCache> consumables);

  // Replaces the inventory with the backend's list.
  void GetConsumables(RequestorSuccess success, RequestorFailure failure);
  // By item id, the amount used; an empty map is still reported.
  void Consume(const std::map<std::string, std::int32_t>& usedConsumables, RequestorSuccess success,
               RequestorFailure failure) override;

 private:
  std::shared_ptr<MetagameConsumablesCache> consumables_;
};

}  // namespace cv
