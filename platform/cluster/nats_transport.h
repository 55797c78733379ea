#pragma once
// Remote calls as NATS request/reply (subject and envelope in
// rpc_envelope.h). One connection per member, used by callers from any thread;
// requests served here arrive on the client library's subscription thread.
#include <memory>
#include <string>

#include "platform/cluster/cluster_config.h"
#include "platform/cluster/cluster_log.h"
#include "platform/cluster/rpc_transport.h"

namespace cv::velmora {

class NatsTransport final : public RpcTransport {
 public:
  // Serves on RpcSubject(selfId); requests wait up to requestTimeoutMs.
  NatsTransport(const ClusterLog& log, std::string selfId, std::int64_t requestTimeoutMs);
  ~NatsTransport() override;
  NatsTransport(const NatsTransport&) = delete;
  NatsTransport& operator=(const NatsTransport&) = delete;

  bool Connect(const NatsConfig& config, std::string* error);
  bool Serve(RequestHandler handler, std::string* error) override;
  // Also waits (bounded) until the subscription thread no longer runs the handler.
  void StopServing() override;
  RpcReply Request(const std::string& serverId, const std::string& route, const Bytes& payload) override;
  void Close() override;

  struct Connection;
  struct Subscription;

 private:
  const ClusterLog& log_;
  std::string selfId_;
  std::int64_t requestTimeoutMs_;
  std::shared_ptr<Connection> connection_;
  std::unique_ptr<Subscription> subscription_;
};

}  // namespace cv::velmora
