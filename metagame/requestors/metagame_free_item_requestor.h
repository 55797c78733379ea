#pragma once
// The store's daily free item: fetched on the metagame tick once the store
// cache says it has expired, and booked into the caches when claimed.
//
//   idle --(tick, item expired, back-off over)--> fetching --(answer)--> idle
//                                                          --(error)--> idle, next fetch after the back-off
// A failed fetch waits a growing, bounded pause before the tick asks again,
// so a backend that keeps refusing is not asked on every physics step.
#include <cstdint>
#include <memory>

#include "metagame/requestors/metagame_requestor.h"
#include "platform/text/date_time.h"

namespace cv {

class MetagameRewardApplier;
class MetagameStoreCache;

class MetagameFreeItemRequestor final : public IMetagameRequestor, public MetagameTickRequestor {
 public:
  static constexpr const char* InvalidFreeItem = "Invalid free item!";
  // The back-off after the n-th failed fetch in a row (in seconds).
  static constexpr float RetryDelaySeconds = 1.0f;
  static constexpr float RetryMaxDelaySeconds = 60.0f;

  MetagameFreeItemRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagameStoreCache> store,
                            std::shared_ptr<MetagameRewardApplier> rewardApplier, TickSystem* tickSystem);

  // Silent while a fetch is outstanding.
  void Get(RequestorSuccess success, RequestorFailure failure);
  // Books the item and marks it claimed before sending; "Invalid free item!"
  // when there is none or it is claimed already.
  void Claim(RequestorSuccess success, RequestorFailure failure);

 protected:
  void OnTick() override;

 private:
  std::shared_ptr<MetagameStoreCache> store_;
  std::shared_ptr<MetagameRewardApplier> rewardApplier_;
  bool lockGet_ = false;
  std::int32_t failedFetches_ = 0;
  DateTime nextFetchAt_ = DateTime::MinValue();
};

}  // namespace cv
