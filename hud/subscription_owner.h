#pragma once
// Ending a subscription to an event of another object that may be gone: the
// HUD can outlive the jet it watches (the match scene tears the jet down
// first). Where the owner is gone its event went with it, so the
// subscription is moved into storage that is never destroyed, and nothing
// reaches the freed event; otherwise it unsubscribes as usual.
#include <memory>
#include <new>

namespace cv {

template <typename S>
void EndSubscription(std::shared_ptr<S>& subscription, bool ownerAlive) {
  if (subscription && !ownerAlive) {
    alignas(S) static unsigned char forgotten[sizeof(S)];
    new (forgotten) S(std::move(*subscription));
  }
  subscription.reset();
}

}  // namespace cv
