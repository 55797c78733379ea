#pragma once
// Remote calls over gRPC. Every member serves the one service of
// proto/cluster_rpc.proto on GrpcConfig host:port and announces where it
// listens in its discovery record; a call finds the callee's address there
// by server id. The route and payload travel in the request message, the
// answer or the framework error (code and message) in the reply, so routes,
// codes and texts are those of the NATS transport. gRPC itself stays in the
// .cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/cluster/cluster_config.h"
#include "platform/cluster/cluster_log.h"
#include "platform/cluster/rpc_transport.h"

namespace cv::velmora {

class GrpcTransport final : public RpcTransport {
 public:
  // The address ("host:port") a server id announced, or none.
  using Resolve = std::function<std::optional<std::string>(const std::string& serverId)>;

  GrpcTransport(const ClusterLog& log, GrpcConfig config);
  ~GrpcTransport() override;
  GrpcTransport(const GrpcTransport&) = delete;
  GrpcTransport& operator=(const GrpcTransport&) = delete;

  // Where Request looks callees up; set it before the first call.
  void SetResolver(Resolve resolve);

  // Binds host:port (port 0: one the kernel picks) and starts serving.
  bool Serve(RequestHandler handler, std::string* error) override;
  // Calls arriving from now on are answered UNAVAILABLE at once.
  void StopServing() override;
  RpcReply Request(const std::string& serverId, const std::string& route, const Bytes& payload) override;
  // Answers the served calls still open with UNAVAILABLE, ends the server
  // and cancels this member's calls in progress.
  void Close() override;

  // What peers dial after Serve: host and the bound port; a wildcard host
  // ("0.0.0.0", "::") is announced as `hostname`.
  std::string AnnouncedAddress(const std::string& hostname) const;
  int BoundPort() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cv::velmora
