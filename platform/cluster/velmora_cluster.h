#pragma once
// Membership in the backend's server cluster: a member joins over NATS or
// gRPC with etcd discovery (service_discovery.h), serves remote calls by
// route and calls other members by server id and route (nats_transport.h,
// grpc_transport.h). Both transports give the same routes, codes and texts.
//
// Threads: discovery listeners run on the discovery thread; Rpc callbacks on
// one of at most as many call workers as the machine has processors; remote
// handlers on the serve workers. Nothing here touches the main thread: a
// caller on it hands results over through MainThreadQueue.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/cluster/cluster_config.h"
#include "platform/cluster/cluster_log.h"
#include "platform/cluster/rpc_envelope.h"
#include "platform/cluster/service_discovery.h"

namespace cv::velmora {

class RpcTransport;
class WorkerPool;

struct RpcResult {
  bool ok = false;
  Bytes payload;
  // On failure: the code and message of the remote side or of the transport,
  // and the whole text callers report, "RPC call failed: (code: message)".
  std::string code;
  std::string message;
  std::string error;

  static RpcResult Success(Bytes payload);
  static RpcResult Failed(std::string code, std::string message);
  // A failure that never reached the cluster ("No metagame servers available").
  static RpcResult Refused(std::string error);
};

// What a served route answers: RpcReply with ok and payload, or code and message.
using RemoteReply = RpcReply;
using RemoteHandler = std::function<RemoteReply(std::span<const std::uint8_t> payload)>;
using RpcCallback = std::function<void(RpcResult)>;

RemoteReply ReplyWith(Bytes payload);
RemoteReply ReplyError(std::string code, std::string message);

class VelmoraCluster {
 public:
  VelmoraCluster();
  ~VelmoraCluster();
  VelmoraCluster(const VelmoraCluster&) = delete;
  VelmoraCluster& operator=(const VelmoraCluster&) = delete;

  // Connects, starts serving the registered routes, registers in discovery
  // and lists the servers once before returning; the listener (may be empty)
  // hears of every server found. Throws ClusterError("Initialization failed")
  // after logging the reason.
  void Initialize(const NatsConfig& nats, const SDConfig& sd, const Server& server, NativeLogLevel logLevel,
                  ServiceDiscoveryListener listener, const std::string& logFile = "");
  // The same over gRPC: serves on grpc.host:port (port 0: one the kernel
  // picks) and announces that address in the discovery record; calls find
  // the callee's address there.
  void Initialize(const GrpcConfig& grpc, const SDConfig& sd, const Server& server, NativeLogLevel logLevel,
                  ServiceDiscoveryListener listener, const std::string& logFile = "");
  bool Initialized() const { return running_; }

  // Serves route text "svType.service.method"; before or after Initialize.
  void RegisterRemote(const std::string& route, RemoteHandler handler);

  // Calls serverId under route.Text(). The callback runs once on a call
  // worker, or at once on the calling thread when the cluster is not running.
  void Rpc(const std::string& serverId, const Route& route, Bytes payload, RpcCallback callback);
  // Blocks until the callback's result is there.
  RpcResult RpcBlocking(const std::string& serverId, const Route& route, Bytes payload);

  // Only while a member (else 0 / no-op / empty). Initialize and Terminate
  // belong to one thread; every other call may come from any thread.
  int AddServiceDiscoveryListener(ServiceDiscoveryListener listener);
  void RemoveServiceDiscoveryListener(int token);
  std::vector<Server> Servers() const;

  // Leaves the cluster: stops serving (in-progress handlers get up to
  // serverShutdownDeadlineMs), revokes the discovery lease, closes the
  // transport and fails calls still queued. Safe to call more than once.
  void Terminate();
  // As Terminate, but leaves the discovery record to expire with its lease,
  // as a crashed member would (tests).
  void TerminateWithoutDeregistering();

 private:
  void Shutdown(bool revokeLease);
  void Fail(const std::string& reason);
  // Serving as both transports do it: at most maxServing calls at once, run
  // on the serve workers.
  bool Serve(RpcTransport& transport, WorkerPool& workers, std::int32_t maxServing, std::string* error);
  // Joins discovery and becomes a member; on failure undoes the transport.
  // Called with the lifecycle lock held.
  void Join(std::shared_ptr<RpcTransport> transport, std::unique_ptr<WorkerPool> serveWorkers,
            std::shared_ptr<ServiceDiscovery> discovery, const Server& server, std::int32_t shutdownDeadlineMs,
            ServiceDiscoveryListener listener);

  // Shared with the workers, which may outlive a shutdown deadline.
  struct Remotes;

  std::int32_t shutdownDeadlineMs_ = 0;
  std::unique_ptr<ClusterLog> log_;
  std::shared_ptr<RpcTransport> transport_;
  // Shared with the gRPC transport, which looks callees' addresses up in it.
  std::shared_ptr<ServiceDiscovery> discovery_;
  std::unique_ptr<WorkerPool> callWorkers_;
  std::unique_ptr<WorkerPool> serveWorkers_;
  std::shared_ptr<Remotes> remotes_;
  std::atomic<bool> running_{false};
  std::mutex lifecycleMutex_;
};

}  // namespace cv::velmora
