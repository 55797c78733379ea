#pragma once
// CacheTest with the clock moved in steps from its start and one observer
// subscribed, so that each notification a cache posts is one posted run.
#include <memory>

#include "metagame/cache/testing/cache_test_fixture.h"

namespace cv {

class TimedCacheTest : public CacheTest {
 protected:
  void At(DateTime instant) {
    now = instant;
    SetNow(instant);
  }
  void After(double seconds) { At(now.AddSeconds(seconds)); }
  template <typename Cache>
  void Observe(Cache& cache) {
    observed = CountNotifications(cache);
  }

  DateTime now = start;
  std::shared_ptr<int> observed;
};

}  // namespace cv
