#include "match/server/server_network.h"

namespace cv {

ServerNetwork::ServerNetwork(ServerSettings settings)
    : server_(std::make_unique<Server>(std::move(settings))),
      router_(std::make_unique<Router>(server_.get())),
      ping_(std::make_unique<PingServer>(router_.get())) {}

void ServerNetwork::OnEnable() {
  server_->OnEnable();
  router_->OnEnable();
  ping_->OnEnable();
}

void ServerNetwork::Update() { server_->Update(); }
void ServerNetwork::LateUpdate() { server_->LateUpdate(); }

void ServerNetwork::OnDisable() {
  ping_->OnDisable();
  router_->OnDisable();
  server_->OnDisable();
}

}  // namespace cv
