#pragma once
// Service discovery over etcd. The member holds a lease of heartbeatTTLSec
// seconds, kept alive every third of it, and writes its record under
//   <etcdPrefix>servers/<type>/<id>
// bound to that lease, so the record vanishes when the member stops (lease
// revoked) or dies (lease expires). Every syncServersIntervalSec the members
// under the prefix are listed by one range read; servers of the filtered
// types that appeared, vanished or changed are reported to the listeners on
// the discovery thread. The member never lists itself.
//
// Record value, JSON:
//   {"id": "...", "type": "...", "metadata": "<JSON text>", "hostname": "...", "frontend": 0,
//    "grpcAddress": "host:port"}
// "grpcAddress" is there only for a member that serves over gRPC: where the
// others call it.
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cluster/cluster_config.h"
#include "platform/cluster/cluster_log.h"
#include "platform/cluster/etcd_client.h"

namespace cv::velmora {

using ServiceDiscoveryListener = std::function<void(ServiceDiscoveryAction, const Server&)>;

std::string ServerRecordKey(const std::string& prefix, const Server& server);
std::string ServerRecordJson(const Server& server, const std::string& grpcAddress = "");
// The record's server; its gRPC address, or empty, into *grpcAddress.
std::optional<Server> ParseServerRecord(const std::string& json, std::string* grpcAddress = nullptr);

class ServiceDiscovery {
 public:
  // grpcAddress: what the own record announces, empty for a NATS member.
  ServiceDiscovery(SDConfig config, Server self, const ClusterLog& log, std::string grpcAddress = "");
  ~ServiceDiscovery();
  ServiceDiscovery(const ServiceDiscovery&) = delete;
  ServiceDiscovery& operator=(const ServiceDiscovery&) = delete;

  // Registers the own record and lists the servers once, retrying up to
  // maxNumberOfRetries times; then starts the discovery thread. On failure
  // returns false with the reason in *error.
  bool Start(std::string* error);
  // Ends the thread; a clean stop revokes the lease, which removes the record
  // at once. Without revoking, the record lives until the lease expires.
  void Stop(bool revokeLease = true);

  // The listener first hears of every server already known, then of changes.
  // Listeners are called with an internal lock held: they must not add or
  // remove listeners themselves.
  int AddListener(ServiceDiscoveryListener listener);
  void RemoveListener(int token);

  std::vector<Server> Servers() const;
  // The gRPC address a listed server announced; empty when none is known.
  std::optional<std::string> GrpcAddressOf(const std::string& serverId) const;

 private:
  struct Listed {
    Server server;
    std::string grpcAddress;
    friend bool operator==(const Listed&, const Listed&) = default;
  };

  bool Register();
  bool Sync();
  void Run();
  bool Wanted(const Server& server) const;

  SDConfig config_;
  Server self_;
  const ClusterLog& log_;
  std::string grpcAddress_;
  std::vector<std::string> typeFilters_;
  EtcdClient etcd_;  // used by Start, then only by the discovery thread
  std::int64_t leaseId_ = 0;
  bool registered_ = false;  // the own record is written under leaseId_

  std::mutex emitMutex_;  // held while the list changes and listeners run
  std::map<int, ServiceDiscoveryListener> listeners_;
  int nextToken_ = 1;
  mutable std::mutex serversMutex_;
  std::map<std::string, Listed> servers_;  // by etcd key

  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace cv::velmora
