#pragma once
// A status handler that re-raises each connection callback as an event, so
// the session can subscribe to the five outcomes one by one.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/model/metagame_client.h"
#include "platform/core/event.h"

namespace cv {

// Subscribing and unsubscribing replace the subscriber list as a whole, so
// they are safe from any thread while the main thread raises; a raise calls
// the list as it was when the raise began.
template <typename... Args>
class ConcurrentEvent {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler handler) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    EventToken token = ++lastToken_;
    next->emplace_back(token, std::move(handler));
    list_ = std::move(next);
    return token;
  }

  bool Remove(EventToken token) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>();
    for (const auto& entry : *list_)
      if (entry.first != token) next->push_back(entry);
    if (next->size() == list_->size()) return false;
    list_ = std::move(next);
    return true;
  }

  // No subscriber: nothing happens.
  void Raise(Args... args) const {
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = list_;
    }
    for (const auto& entry : *snapshot)
      if (entry.second) entry.second(args...);
  }

  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return list_->size();
  }

 private:
  using List = std::vector<std::pair<EventToken, Handler>>;
  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_ = std::make_shared<const List>();
  EventToken lastToken_ = 0;
};

class MetagameClientStatusEventHandler final : public IMetagameClientStatusHandler {
 public:
  ConcurrentEvent<IMetagameClient&> OnConnectedEvent;
  ConcurrentEvent<IMetagameClient&, const NetworkError&> OnFailedToConnectEvent;
  ConcurrentEvent<IMetagameClient&> OnReconnectedEvent;
  ConcurrentEvent<IMetagameClient&, const NetworkError&> OnDisconnectedEvent;
  ConcurrentEvent<IMetagameClient&> OnKickedEvent;

  void OnConnected(IMetagameClient& client) override { OnConnectedEvent.Raise(client); }
  void OnFailedToConnect(IMetagameClient& client, const NetworkError& error) override {
    OnFailedToConnectEvent.Raise(client, error);
  }
  void OnReconnected(IMetagameClient& client) override { OnReconnectedEvent.Raise(client); }
  void OnDisconnected(IMetagameClient& client, const NetworkError& error) override {
    OnDisconnectedEvent.Raise(client, error);
  }
  void OnKicked(IMetagameClient& client) override { OnKickedEvent.Raise(client); }
};

}  // namespace cv
