/*
 * Keeps the ids of the servers of one type and stack and sends each call to a random one.
 * Discovery events must pass the type and stack check before they change the list; Rpc draws its
 * target through Pick. One mutex guards both the list and the random generator.
 */
#include "platform/cluster/peer_list.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace cv::velmora {

std::optional<std::string> MetadataStack(const std::string& metadataJson) {
  // With exceptions off, bad text gives a discarded value, which fails the object check below.
  auto json = nlohmann::json::parse(metadataJson, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  auto it = json.find("stack");
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

PeerList::PeerList(std::string serverType, std::string stack)
    : serverType_(std::move(serverType)), stack_(std::move(stack)), random_(std::random_device{}()) {}

void PeerList::HandleServiceDiscovered(ServiceDiscoveryAction action, const Server& server) {
  if (server.type != serverType_) return;
  auto stack = MetadataStack(server.metadata);
  if (!stack || *stack != stack_) return;
  std::lock_guard lock(mutex_);
  if (action == ServiceDiscoveryAction::ServerAdded) {
    peers_.push_back(server.id);
  } else {
    auto it = std::find(peers_.begin(), peers_.end(), server.id);
    if (it != peers_.end()) peers_.erase(it);
  }
}

std::optional<std::string> PeerList::Pick() {
  std::lock_guard lock(mutex_);
  if (peers_.empty()) return std::nullopt;
  // Both bounds are inclusive, and the check above keeps size - 1 from wrapping.
  std::uniform_int_distribution<std::size_t> index(0, peers_.size() - 1);
  return peers_[index(random_)];
}

std::vector<std::string> PeerList::Peers() const {
  std::lock_guard lock(mutex_);
  return peers_;
}

void PeerList::Rpc(VelmoraCluster& cluster, const std::string& service, const std::string& method, Bytes payload,
                   RpcCallback callback) {
  // The lock is free again once Pick returns, so the callback runs without it.
  auto serverId = Pick();
  if (!serverId) {
    callback(RpcResult::Refused(NoServersError()));
    return;
  }
  cluster.Rpc(*serverId, Route{serverType_, service, method}, std::move(payload), std::move(callback));
}

}  // namespace cv::velmora
