#pragma once
// The device side of the start handshake: connect, say "ready" with the
// player's and the match's ids, and hand on the server's start time.
// Driven by its owner: OnEnable/OnDisable as the component is.
#include <cstdint>
#include <functional>
#include <string>

#include "match/net/client.h"
#include "match/net/router.h"
#include "platform/core/event.h"

namespace cv {

class MatchClient {
 public:
  MatchClient(Client* client = nullptr, Router* router = nullptr) : client_(client), router_(router) {}
  ~MatchClient() { OnDisable(); }
  MatchClient(const MatchClient&) = delete;
  MatchClient& operator=(const MatchClient&) = delete;

  void SetClient(Client* client) { client_ = client; }
  void SetRouter(Router* router) { router_ = router; }
  Client* client() const { return client_; }

  void OnEnable();
  void OnDisable();

  // Client::Connect: throws ClientAlreadyConnected when connected.
  void Connect(const std::string& address, std::int32_t port, Client::ConnectCallback done);
  void Disconnect();
  // Sends "ready"; `done` gets the start time of the next "start" (server
  // clock, Unix ms).
  void Ready(const std::string& playerId, const std::string& matchId, std::function<void(std::int64_t)> done);

  Event<> OnDisconnected;
  Event<std::int64_t> OnStarted;

 private:
  Client* client_;
  Router* router_;
  bool enabled_ = false;
  EventSubscription<const UdpConnection&> disconnected_;
};

}  // namespace cv
