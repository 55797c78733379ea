#pragma once
// Remote calls as NATS request/reply (subject and envelope in
// rpc_envelope.h). One connection per member, used by callers from any thread;
// requests served here arrive on the client library's subscription thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/cluster/cluster_config.h"
#include "platform/cluster/cluster_log.h"
#include "platform/cluster/rpc_envelope.h"

namespace cv::velmora {

class NatsTransport {
 public:
  // Answers a served request; call it once, from any thread, even after the
  // transport is gone (the answer is then dropped).
  using Respond = std::function<void(const RpcReply&)>;
  using RequestHandler = std::function<void(RpcRequest request, Respond respond)>;

  explicit NatsTransport(const ClusterLog& log);
  ~NatsTransport();
  NatsTransport(const NatsTransport&) = delete;
  NatsTransport& operator=(const NatsTransport&) = delete;

  bool Connect(const NatsConfig& config, std::string* error);
  // Listens on subject; undecodable requests are answered with BAD_REQUEST
  // without reaching the handler.
  bool Serve(const std::string& subject, RequestHandler handler, std::string* error);
  // Stops taking requests and waits (bounded) until the subscription thread
  // no longer runs the handler.
  void StopServing();
  // Blocks up to timeoutMs. Transport failures come back as error replies
  // (TIMEOUT, NO_RESPONDERS, UNAVAILABLE, BAD_REPLY).
  RpcReply Request(const std::string& subject, const Bytes& envelope, std::int64_t timeoutMs);
  // Ends the connection; blocked requests return UNAVAILABLE at once.
  void Close();

  struct Connection;
  struct Subscription;

 private:
  const ClusterLog& log_;
  std::shared_ptr<Connection> connection_;
  std::unique_ptr<Subscription> subscription_;
};

}  // namespace cv::velmora
