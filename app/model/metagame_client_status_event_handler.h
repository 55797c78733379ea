#pragma once
// A status handler that re-raises each connection callback as an event, so
// the session can subscribe to the five outcomes one by one.
#include "app/model/metagame_client.h"
#include "platform/core/event.h"

namespace cv {

class MetagameClientStatusEventHandler final : public IMetagameClientStatusHandler {
 public:
  Event<IMetagameClient&> OnConnectedEvent;
  Event<IMetagameClient&, const NetworkError&> OnFailedToConnectEvent;
  Event<IMetagameClient&> OnReconnectedEvent;
  Event<IMetagameClient&, const NetworkError&> OnDisconnectedEvent;
  Event<IMetagameClient&> OnKickedEvent;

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
