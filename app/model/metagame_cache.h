#pragma once
// The observer contract every player-model cache keeps, so screens can bind
// to a cache without knowing who fills it:
// - an observer is added with an immediate call (synchronously, on the
//   caller's thread, with the cache) or add-only, and is removed by its key
//   (the same callback) or by the token the add returned;
// - a change never calls an observer itself: it posts one action to the main
//   thread (through MainThreadDispatcher), which calls every observer still
//   subscribed when it runs, so each sees the cache as it is by then;
// - with no observers a change posts nothing;
// - nothing is posted while a transaction is open; CommitAndNotify closes it
//   and posts. The flag is not a counter: an inner Start/Commit pair ends
//   the outer transaction.
// The cache's values are main-thread state; only the observer list may be
// changed from any thread: each add or remove swaps in a new list.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/core/thread_dispatcher.h"
#include "platform/core/event.h"

namespace cv {

// What an observer of a cache sees of it.
template <typename TCache>
class IMetagameCacheDelegate {
 public:
  using Observer = std::function<void(const TCache&)>;
  virtual ~IMetagameCacheDelegate() = default;

  // `key` names the callback for removal ({this, "OnPlayerChanged"}); the
  // returned token removes exactly this subscription.
  virtual EventToken AddCacheObserverCallback(EventKey key, Observer callback) = 0;
  virtual EventToken AddCacheObserverCallback(EventKey key, Observer callback, bool addOnly) = 0;
  // Removes one subscription under an equal key (the latest); nothing when absent.
  virtual void RemoveObserverCallback(const EventKey& key) = 0;
};

template <typename TCache>
class MetagameCache : public IMetagameCacheDelegate<TCache> {
 public:
  using Observer = typename IMetagameCacheDelegate<TCache>::Observer;

  MetagameCache() = default;
  MetagameCache(const MetagameCache&) = delete;
  MetagameCache& operator=(const MetagameCache&) = delete;
  ~MetagameCache() override { state_->alive.store(false); }

  EventToken AddCacheObserverCallback(EventKey key, Observer callback) final {
    return AddCacheObserverCallback(key, std::move(callback), false);
  }
  EventToken AddCacheObserverCallback(EventKey key, Observer callback, bool addOnly) final {
    auto shared = std::make_shared<const Observer>(std::move(callback));
    EventToken token;
    {
      std::lock_guard lock(state_->mutex);
      token = ++state_->lastToken;
      auto next = std::make_shared<List>(*state_->observers);
      next->push_back({token, key, shared, std::make_shared<std::atomic<bool>>(true)});
      state_->observers = std::move(next);
    }
    if (!addOnly) (*shared)(Self());
    return token;
  }
  void RemoveObserverCallback(const EventKey& key) final {
    RemoveWhere([&key](const Entry& e) { return e.key == key; });
  }
  // Removes the subscription the token names; nothing when it is gone.
  void RemoveObserverCallback(EventToken token) {
    RemoveWhere([token](const Entry& e) { return e.token == token; });
  }
  std::size_t ObserverCount() const { return Snapshot()->size(); }

  // Call after each change observers should see.
  void NotifyObservers() {
    if (inTransaction_ || Snapshot()->empty()) return;
    std::weak_ptr<State> weak = state_;
    const TCache* self = &Self();
    MainThreadDispatcher::Dispatch([weak, self] {
      auto state = weak.lock();
      if (!state) return;
      // Taken now: observers that left since the change are not called.
      auto observers = Snapshot(*state);
      for (const Entry& e : *observers) {
        // An earlier observer may have removed this one, or dropped the cache.
        if (!state->alive.load()) return;
        if (e.live->load()) (*e.callback)(*self);
      }
    });
  }

  void StartTransaction() { inTransaction_ = true; }
  bool InTransaction() const { return inTransaction_; }
  void CommitAndNotify() {
    inTransaction_ = false;
    NotifyObservers();
  }

 private:
  struct Entry {
    EventToken token;
    EventKey key;
    std::shared_ptr<const Observer> callback;
    // Cleared on removal, so a run holding an older list skips it.
    std::shared_ptr<std::atomic<bool>> live;
  };
  using List = std::vector<Entry>;
  struct State {
    mutable std::mutex mutex;
    std::shared_ptr<const List> observers = std::make_shared<List>();
    EventToken lastToken = 0;
    std::atomic<bool> alive{true};
  };

  const TCache& Self() const { return static_cast<const TCache&>(*this); }
  static std::shared_ptr<const List> Snapshot(const State& state) {
    std::lock_guard lock(state.mutex);
    return state.observers;
  }
  std::shared_ptr<const List> Snapshot() const { return Snapshot(*state_); }

  template <typename Match>
  void RemoveWhere(Match match) {
    std::lock_guard lock(state_->mutex);
    const List& list = *state_->observers;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (!match(*it)) continue;
      it->live->store(false);
      auto next = std::make_shared<List>(list);
      next->erase(next->begin() + (std::distance(it, list.rend()) - 1));
      state_->observers = std::move(next);
      return;
    }
  }

  bool inTransaction_ = false;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace cv
