#pragma once
// The observer contract every player-model cache keeps, so screens can bind
// to a cache without knowing who fills it:
// - an observer added is called at once, synchronously, with the cache;
// - each change posts one call per observer to the main thread (through
//   MainThreadDispatcher), so a screen redraws after the change is complete;
// - nothing is posted while a transaction is open; CommitAndNotify closes it
//   and posts the one call;
// - a removed observer is not called again, not even by a call posted before
//   its removal.
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "app/core/thread_dispatcher.h"
#include "platform/core/event.h"

namespace cv {

template <typename TCache>
class MetagameCache {
 public:
  using Observer = std::function<void(const TCache&)>;

  MetagameCache() = default;
  MetagameCache(const MetagameCache&) = delete;
  MetagameCache& operator=(const MetagameCache&) = delete;
  virtual ~MetagameCache() = default;

  // `key` names the callback for removal ({this, "OnPlayerChanged"}); the
  // returned token removes exactly this subscription.
  EventToken AddCacheObserverCallback(EventKey key, Observer callback) {
    const EventToken token = ++state_->lastToken;
    state_->observers.push_back({token, key, callback});
    callback(Self());
    return token;
  }
  // Removes the callback added under an equal key (the latest such); nothing when absent.
  void RemoveObserverCallback(const EventKey& key) {
    auto& list = state_->observers;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->key == key) {
        list.erase(std::next(it).base());
        return;
      }
    }
  }
  // Removes the subscription the token names; nothing when it is gone.
  void RemoveObserverCallback(EventToken token) {
    std::erase_if(state_->observers, [token](const Entry& e) { return e.token == token; });
  }
  std::size_t ObserverCount() const { return state_->observers.size(); }

  void BeginTransaction() { state_->transactionOpen = true; }
  bool InTransaction() const { return state_->transactionOpen; }
  void CommitAndNotify() {
    state_->transactionOpen = false;
    Post();
  }

 protected:
  // Call after every change of the cache's values.
  void NotifyChanged() {
    if (!state_->transactionOpen) Post();
  }

 private:
  struct Entry {
    EventToken token;
    EventKey key;
    Observer callback;
  };
  struct State {
    std::vector<Entry> observers;
    EventToken lastToken = 0;
    bool transactionOpen = false;
  };

  const TCache& Self() const { return static_cast<const TCache&>(*this); }

  void Post() {
    std::weak_ptr<State> weak = state_;
    const TCache* self = &Self();
    // One posted call per observer, each checking that its observer is still there.
    for (const Entry& entry : state_->observers) {
      MainThreadDispatcher::Dispatch([weak, self, token = entry.token] {
        auto state = weak.lock();
        if (!state) return;
        for (const Entry& e : state->observers) {
          if (e.token != token) continue;
          Observer callback = e.callback;  // the observer may remove itself
          callback(*self);
          return;
        }
      });
    }
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace cv
