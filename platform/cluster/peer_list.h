#pragma once
// The servers of one type and one stack, as discovery reports them, for
// callers that send each call to any one of them. Feed it from a discovery
// listener (discovery thread); pick and call from any thread.
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/cluster/velmora_cluster.h"

namespace cv::velmora {

// The "stack" a server announces in its metadata; empty when the metadata is
// not a JSON object with a string "stack".
std::optional<std::string> MetadataStack(const std::string& metadataJson);

class PeerList {
 public:
  PeerList(std::string serverType, std::string stack);

  // Added servers are appended and removed ones drop their first entry, so a
  // server reported twice stays twice (and is picked twice as often) until
  // removed twice. Servers of another type or stack, or with unreadable
  // metadata, are ignored.
  void HandleServiceDiscovered(ServiceDiscoveryAction action, const Server& server);

  // One id chosen uniformly at random among the entries; empty when none.
  std::optional<std::string> Pick();
  std::vector<std::string> Peers() const;

  // Calls service.method on a random peer under route
  // "<serverType>.<service>.<method>". With no peer the callback gets, at
  // once and before anything is sent, "No <serverType> servers available".
  void Rpc(VelmoraCluster& cluster, const std::string& service, const std::string& method, Bytes payload,
           RpcCallback callback);
  std::string NoServersError() const { return "No " + serverType_ + " servers available"; }

 private:
  std::string serverType_;
  std::string stack_;
  mutable std::mutex mutex_;
  std::vector<std::string> peers_;
  std::mt19937 random_;
};

}  // namespace cv::velmora
