#pragma once
// How a member's remote calls travel: over NATS request/reply
// (nats_transport.h) or over gRPC (grpc_transport.h). The cluster picks one
// when it joins; routes, payloads and error codes are the same on both.
#include <functional>
#include <string>

#include "platform/cluster/rpc_envelope.h"

namespace cv::velmora {

class RpcTransport {
 public:
  // Answers a served request; call it once, from any thread, even after the
  // transport is gone (the answer is then dropped).
  using Respond = std::function<void(const RpcReply&)>;
  using RequestHandler = std::function<void(RpcRequest request, Respond respond)>;

  virtual ~RpcTransport() = default;

  // Starts taking this member's requests; malformed ones are answered with
  // BAD_REQUEST without reaching the handler.
  virtual bool Serve(RequestHandler handler, std::string* error) = 0;
  // Stops taking requests; answers to those in progress still go out.
  virtual void StopServing() = 0;
  // Calls serverId under the route, blocking up to the transport's timeout.
  // Transport failures come back as error replies (TIMEOUT, NO_RESPONDERS,
  // UNAVAILABLE, BAD_REPLY).
  virtual RpcReply Request(const std::string& serverId, const std::string& route, const Bytes& payload) = 0;
  // Ends serving and calling; blocked requests return UNAVAILABLE at once.
  virtual void Close() = 0;
};

}  // namespace cv::velmora
