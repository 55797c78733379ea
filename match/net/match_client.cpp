/*
 * Relays transport disconnects and the "start" message as OnDisconnected and OnStarted, and sends
 * the device's "ready". OnEnable must run with the router set before Ready can get its answer,
 * since it registers the start route.
 */
#include "match/net/match_client.h"

#include <memory>

#include "match/net/match_routes.h"
#include "match/net/models.h"

namespace cv {

void MatchClient::OnEnable() {
  if (enabled_) return;
  enabled_ = true;
  if (client_) {
    disconnected_ = EventSubscription<const UdpConnection&>(client_->OnPeerDisconnected,
                                                               [this](const UdpConnection&) { OnDisconnected.Raise(); });
  }
  if (router_) {
    router_->RegisterRoute<Models::Long>(routes::Start,
                                         [this](const Peer&, std::int32_t, Models::Long start) { OnStarted.Raise(start); });
  }
}

void MatchClient::OnDisable() {
  if (!enabled_) return;
  enabled_ = false;
  disconnected_.Reset();
  if (router_) router_->UnregisterRoute(routes::Start);
}

void MatchClient::Connect(const std::string& address, std::int32_t port, Client::ConnectCallback done) {
  if (!client_) {
    // The failure is reported through the callback, before Connect returns.
    if (done) done(ConnectResult{UdpConnection(), false, "No client transport"});
    return;
  }
  client_->Connect(address, port, std::move(done));
}

void MatchClient::Disconnect() {
  if (client_) client_->Disconnect();
}

void MatchClient::Ready(const std::string& playerId, const std::string& matchId,
                        std::function<void(std::int64_t)> done) {
  // The handler needs its own token to remove itself, but Add returns the token only after the
  // handler is built, so both share it.
  auto token = std::make_shared<EventToken>(0);
  *token = OnStarted.Add([this, token, done = std::move(done)](std::int64_t start) {
    OnStarted.Remove(*token);
    if (done) done(start);
  });
  // Sent after subscribing, so that even an immediate "start" reaches `done`.
  if (router_) router_->SendEvent(routes::Ready, ReadyArgs{playerId, matchId});
}

}  // namespace cv
