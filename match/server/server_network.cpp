/*
 * Stacks the router on the transport and the ping answerer on the router, then passes the scene's
 * callbacks down to them, with disabling in the reverse order of enabling.
 */
#include "match/server/server_network.h"

namespace cv {

ServerNetwork::ServerNetwork(ServerSettings settings)
    : server_(std::make_unique<Server>(std::move(settings))),
      router_(std::make_unique<Router>(server_.get())),
      ping_(std::make_unique<PingServer>(router_.get())) {
  router_->SetDropHandler(
      [this](const Peer& peer, std::string_view route, std::string_view error) { guard_.OnDropped(peer, route, error); });
}

void ServerNetwork::OnEnable() {
  server_->OnEnable();
  // The token lets OnDisable take this handler off again; without that, enabling twice would leave
  // two handlers.
  forgetToken_ = server_->OnPeerDisconnected.Add([this](const UdpConnection& c) { guard_.Forget(c); });
  router_->OnEnable();
  ping_->OnEnable();
}

void ServerNetwork::Update() { server_->Update(); }
void ServerNetwork::LateUpdate() { server_->LateUpdate(); }

void ServerNetwork::OnDisable() {
  ping_->OnDisable();
  router_->OnDisable();
  server_->OnPeerDisconnected.Remove(forgetToken_);
  server_->OnDisable();
}

}  // namespace cv
