#pragma once
// Multicast callbacks. Add returns a token; Remove takes it back.
// A handler may add or remove handlers (itself included) while the event is
// being raised: one removed during a raise is not called afterwards in that
// raise, one added during a raise is first called by the next raise.
#include <cstdint>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace cv {

using EventToken = std::uint64_t;

// Identifies a handler by who added it and which of its callbacks it is, for
// callers that remove "the same callback" instead of keeping a token
// (e.g. {this, "OnScoreChanged"}). Equal keys name the same callback.
struct EventKey {
  const void* owner = nullptr;
  const void* callback = nullptr;
  bool operator==(const EventKey& o) const { return owner == o.owner && callback == o.callback; }
};

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  // A copy (a cloned component) takes the live handlers, not the raise state.
  Event(const Event& o) { CopyFrom(o); }
  Event& operator=(const Event& o) {
    if (this != &o) {
      Clear();
      CopyFrom(o);
    }
    return *this;
  }

  EventToken Add(Handler handler) { return Add(EventKey{}, false, std::move(handler)); }

  // Adds a handler under a key; the key can later remove it.
  EventToken Add(EventKey key, Handler handler) { return Add(key, true, std::move(handler)); }

  // Removes the most recently added live handler with an equal key, like
  // removing an equal delegate; returns false when none has it.
  bool Remove(const EventKey& key) {
    for (auto it = added_.rbegin(); it != added_.rend(); ++it)
      if (it->keyed && it->key == key) return Remove(it->token);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->token != 0 && it->keyed && it->key == key) return Remove(it->token);
    return false;
  }
  bool Contains(const EventKey& key) const {
    for (const auto& e : added_)
      if (e.keyed && e.key == key) return true;
    for (const auto& e : entries_)
      if (e.token != 0 && e.keyed && e.key == key) return true;
    return false;
  }

  // Removes by token; returns false when nothing had that token.
  bool Remove(EventToken token) {
    if (token == 0) return false;
    for (auto it = added_.begin(); it != added_.end(); ++it) {
      if (it->token == token) {
        added_.erase(it);
        return true;
      }
    }
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->token == token) {
        if (raising_ > 0) {
          // Compacted after the outermost raise, so indices stay valid.
          it->token = 0;
          dirty_ = true;
        } else {
          entries_.erase(it);
        }
        return true;
      }
    }
    return false;
  }

  void Clear() {
    added_.clear();
    if (raising_ > 0) {
      for (auto& e : entries_) e.token = 0;
      dirty_ = true;
    } else {
      entries_.clear();
    }
  }

  std::size_t Count() const {
    std::size_t n = 0;
    for (auto& e : entries_) n += e.token != 0;
    return n + added_.size();
  }
  bool Empty() const { return Count() == 0; }

  // No allocation: handlers added during a raise wait for the next one, and
  // removed ones are skipped and compacted afterwards.
  void Raise(Args... args) const {
    if (entries_.empty()) return;
    const std::size_t n = entries_.size();
    ++raising_;
    try {
      for (std::size_t i = 0; i < n; ++i) {
        // A removed handler is only marked, so the callable stays alive
        // while it runs even when it removes itself.
        if (entries_[i].token != 0) entries_[i].handler(args...);
      }
    } catch (...) {
      EndRaise();
      throw;
    }
    EndRaise();
  }
  void operator()(Args... args) const { Raise(args...); }

 private:
  struct Entry {
    EventToken token;  // 0 once removed
    Handler handler;
    EventKey key;
    bool keyed;
  };

  EventToken Add(EventKey key, bool keyed, Handler handler) {
    // During a raise, new handlers wait aside so the list never reallocates
    // under a running handler; they join after the outermost raise.
    (raising_ > 0 ? added_ : entries_).push_back(Entry{++lastToken_, std::move(handler), key, keyed});
    return lastToken_;
  }

  void CopyFrom(const Event& o) {
    for (auto& e : o.entries_)
      if (e.token != 0) (raising_ > 0 ? added_ : entries_).push_back(e);
    for (auto& e : o.added_) (raising_ > 0 ? added_ : entries_).push_back(e);
    lastToken_ = std::max(lastToken_, o.lastToken_);
  }

  void EndRaise() const {
    if (--raising_ != 0) return;
    if (dirty_) {
      std::erase_if(entries_, [](const Entry& e) { return e.token == 0; });
      dirty_ = false;
    }
    if (!added_.empty()) {
      for (auto& e : added_) entries_.push_back(std::move(e));
      added_.clear();
    }
  }

  mutable std::vector<Entry> entries_;
  mutable std::vector<Entry> added_;
  mutable int raising_ = 0;
  mutable bool dirty_ = false;
  EventToken lastToken_ = 0;
};

// Removes its handler when it goes out of scope: for components that subscribe
// on enable and must unsubscribe on disable.
template <typename... Args>
class EventSubscription {
 public:
  EventSubscription() = default;
  EventSubscription(Event<Args...>& ev, typename Event<Args...>::Handler h)
      : event_(&ev), token_(ev.Add(std::move(h))) {}
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;
  EventSubscription(EventSubscription&& o) noexcept { *this = std::move(o); }
  EventSubscription& operator=(EventSubscription&& o) noexcept {
    if (this != &o) {
      Reset();
      event_ = std::exchange(o.event_, nullptr);
      token_ = std::exchange(o.token_, 0);
    }
    return *this;
  }
  ~EventSubscription() { Reset(); }
  void Reset() {
    if (event_) event_->Remove(token_);
    event_ = nullptr;
    token_ = 0;
  }
  bool Active() const { return event_ != nullptr; }

 private:
  Event<Args...>* event_ = nullptr;
  EventToken token_ = 0;
};

}  // namespace cv
