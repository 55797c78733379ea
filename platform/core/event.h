#pragma once
// Multicast callbacks. Add returns a token; Remove takes it back.
// Raising works on a snapshot of the handler list, so a handler may add or
// remove handlers (itself included) while the event is being raised; a handler
// removed during a raise is not called afterwards in that raise.
#include <cstdint>
#include <iterator>
#include <functional>
#include <memory>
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

  EventToken Add(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{++lastToken_, std::move(handler), true, {}, false});
    entries_.push_back(entry);
    return entry->token;
  }

  // Adds a handler under a key; the key can later remove it.
  EventToken Add(EventKey key, Handler handler) {
    EventToken token = Add(std::move(handler));
    entries_.back()->key = key;
    entries_.back()->keyed = true;
    return token;
  }

  // Removes the most recently added handler with an equal key, like removing
  // an equal delegate; returns false when none has it.
  bool Remove(const EventKey& key) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if ((*it)->keyed && (*it)->key == key) {
        (*it)->alive = false;
        entries_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  bool Contains(const EventKey& key) const {
    for (const auto& e : entries_)
      if (e->keyed && e->key == key) return true;
    return false;
  }

  // Removes by token; returns false when nothing had that token.
  bool Remove(EventToken token) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->token == token) {
        (*it)->alive = false;
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  void Clear() {
    for (auto& e : entries_) e->alive = false;
    entries_.clear();
  }

  std::size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

  void Raise(Args... args) const {
    if (entries_.empty()) return;
    auto snapshot = entries_;
    for (auto& e : snapshot) {
      if (e->alive) e->handler(args...);
    }
  }
  void operator()(Args... args) const { Raise(args...); }

 private:
  struct Entry {
    EventToken token;
    Handler handler;
    bool alive;
    EventKey key;
    bool keyed;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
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
