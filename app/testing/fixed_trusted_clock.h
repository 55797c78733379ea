#pragma once
// Holds the trusted clock at a chosen instant for tests: a fresh in-memory
// settings store, a disabled clock that never asks a time source, and its
// last valid time, at which an unvalidated clock stands. Needs a Runtime
// with a loaded scene.
#include <memory>

#include "shell/settings/prefs_store.h"
#include "platform/text/date_time.h"

namespace cv {

class FixedTrustedClock {
 public:
  explicit FixedTrustedClock(DateTime now);
  ~FixedTrustedClock();
  FixedTrustedClock(const FixedTrustedClock&) = delete;
  FixedTrustedClock& operator=(const FixedTrustedClock&) = delete;

  void Set(DateTime now);

  std::shared_ptr<MemoryPrefsStore> store = std::make_shared<MemoryPrefsStore>();
};

}  // namespace cv
