/*
 * Serves remote calls from other members and sends this member's own calls to them, both through
 * Impl. An incoming call is entered in ServedCalls, handed to the handler and answered once, by
 * the handler's callback or by Close. An outgoing Request resolves the server id to an address,
 * takes the cached stub for it and blocks until the reply, the deadline or a cancel. Set the
 * resolver before the first Request, and call Serve before AnnouncedAddress, which needs the bound
 * port. Close ends both directions.
 */
#include "platform/cluster/grpc_transport.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "cluster_rpc.grpc.pb.h"

namespace cv::velmora {
// Named, not anonymous: the transport's Impl holds these types.
namespace grpc_detail {

namespace wire = corvantis::cluster;

// A peer that went away is dialled again soon after it is back.
constexpr int kMaxReconnectBackoffMs = 1000;
// The wait before redialling starts near this value and grows with repeated failures up to the
// maximum above.
constexpr int kMinReconnectBackoffMs = 100;

RpcReply GrpcFailure(std::string_view code, std::string message) {
  RpcReply reply;
  reply.code = std::string(code);
  reply.message = std::move(message);
  return reply;
}

const char* StatusName(grpc::StatusCode code) {
  switch (code) {
    case grpc::StatusCode::CANCELLED: return "CANCELLED";
    case grpc::StatusCode::UNKNOWN: return "UNKNOWN";
    case grpc::StatusCode::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
    case grpc::StatusCode::DEADLINE_EXCEEDED: return "DEADLINE_EXCEEDED";
    case grpc::StatusCode::NOT_FOUND: return "NOT_FOUND";
    case grpc::StatusCode::ALREADY_EXISTS: return "ALREADY_EXISTS";
    case grpc::StatusCode::PERMISSION_DENIED: return "PERMISSION_DENIED";
    case grpc::StatusCode::RESOURCE_EXHAUSTED: return "RESOURCE_EXHAUSTED";
    case grpc::StatusCode::FAILED_PRECONDITION: return "FAILED_PRECONDITION";
    case grpc::StatusCode::ABORTED: return "ABORTED";
    case grpc::StatusCode::OUT_OF_RANGE: return "OUT_OF_RANGE";
    case grpc::StatusCode::UNIMPLEMENTED: return "UNIMPLEMENTED";
    case grpc::StatusCode::INTERNAL: return "INTERNAL";
    case grpc::StatusCode::UNAVAILABLE: return "UNAVAILABLE";
    case grpc::StatusCode::DATA_LOSS: return "DATA_LOSS";
    case grpc::StatusCode::UNAUTHENTICATED: return "UNAUTHENTICATED";
    default: return "OK";
  }
}

// Hosts that can be listened on but that a peer cannot dial.
bool WildcardHost(const std::string& host) {
  return host.empty() || host == "0.0.0.0" || host == "::" || host == "[::]";
}

// "host:port", an IPv6 literal in brackets.
std::string JoinHostPort(const std::string& host, int port) {
  // "::1" with port 3434 becomes "[::1]:3434"; without brackets the port could not be told from
  // the address. front() is reached only after a colon was found, so host is not empty there.
  bool bareIpv6 = host.find(':') != std::string::npos && host.front() != '[';
  return (bareIpv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// One served call, open until answered once: by the handler's Respond, or
// with UNAVAILABLE when the transport closes first. The reactor and reply
// belong to gRPC and are touched only before that one answer.
struct ServedCall {
  std::mutex mutex;
  grpc::ServerUnaryReactor* reactor = nullptr;
  wire::CallReply* reply = nullptr;
  bool answered = false;
};

// Tracks the calls awaiting an answer. Handler callbacks share ownership, so one that responds
// after the transport is gone still finds valid state. The set's mutex and a call's mutex are
// never held together, which rules out a deadlock between Finish and FinishAll.
struct ServedCalls {
  std::mutex mutex;
  bool refusing = false;
  std::set<std::shared_ptr<ServedCall>> open;

  // False once serving stopped.
  bool Open(const std::shared_ptr<ServedCall>& call) {
    std::lock_guard lock(mutex);
    // Checked under the same lock as the insert: once FinishAll has taken the set, no call can
    // slip in and stay unanswered.
    if (refusing) return false;
    open.insert(call);
    return true;
  }

  void Refuse() {
    std::lock_guard lock(mutex);
    refusing = true;
  }

  static void Answer(ServedCall& call, const RpcReply& reply) {
    std::lock_guard lock(call.mutex);
    if (call.answered) return;
    call.answered = true;
    if (reply.ok) {
      // Setting the payload also selects it in the reply, so an empty payload still arrives as a
      // success and not as a malformed reply.
      call.reply->set_payload(reply.payload.data(), reply.payload.size());
    } else {
      call.reply->mutable_failure()->set_code(reply.code);
      call.reply->mutable_failure()->set_message(reply.message);
    }
    // The reply must be filled before this, because gRPC may release it once the call is finished.
    // Failures also travel with status OK: their code and message are in the reply.
    call.reactor->Finish(grpc::Status::OK);
  }

  void Finish(const std::shared_ptr<ServedCall>& call, const RpcReply& reply) {
    // FinishAll may take the same call between these two steps; the answered flag then makes the
    // second answer a no-op, and so is the erase.
    Answer(*call, reply);
    std::lock_guard lock(mutex);
    open.erase(call);
  }

  // How many were still open.
  std::size_t FinishAll(const RpcReply& reply) {
    std::set<std::shared_ptr<ServedCall>> left;
    {
      std::lock_guard lock(mutex);
      refusing = true;
      // The calls are moved out so that they are answered without holding the set's lock.
      left.swap(open);
    }
    for (const auto& call : left) Answer(*call, reply);
    return left.size();
  }
};

class MemberService final : public wire::ClusterMember::CallbackService {
 public:
  MemberService(std::shared_ptr<ServedCalls> calls, RpcTransport::RequestHandler handler)
      : calls_(std::move(calls)), handler_(std::move(handler)) {}

  grpc::ServerUnaryReactor* Call(grpc::CallbackServerContext* context, const wire::CallRequest* request,
                                 wire::CallReply* reply) override {
    auto call = std::make_shared<ServedCall>();
    call->reactor = context->DefaultReactor();
    call->reply = reply;
    if (!calls_->Open(call)) {
      // This call never entered the open set, so it is answered directly and not through Finish.
      ServedCalls::Answer(*call, GrpcFailure(RpcCode::Unavailable, "server is shutting down"));
      return call->reactor;
    }
    if (request->route().empty()) {
      calls_->Finish(call, GrpcFailure(RpcCode::BadRequest, "malformed request: no route"));
      return call->reactor;
    }
    // Route and payload are copied because the request belongs to gRPC and may be gone once the
    // call is answered, while the handler's work can run longer.
    RpcRequest served;
    served.route = request->route();
    served.payload.assign(request->payload().begin(), request->payload().end());
    // The handler only hands the work on: this thread is gRPC's.
    handler_(std::move(served), [calls = calls_, call](const RpcReply& answer) { calls->Finish(call, answer); });
    return call->reactor;
  }

 private:
  std::shared_ptr<ServedCalls> calls_;
  RpcTransport::RequestHandler handler_;
};

}  // namespace grpc_detail
using namespace grpc_detail;

struct GrpcTransport::Impl {
  Impl(const ClusterLog& l, GrpcConfig c) : log(l), config(std::move(c)) {}

  // Held by reference, so the log must outlive the transport; Close, which the destructor also
  // runs, may write to it.
  const ClusterLog& log;
  GrpcConfig config;

  std::shared_ptr<ServedCalls> calls = std::make_shared<ServedCalls>();
  std::unique_ptr<MemberService> service;
  // Declared after service so that it is destroyed first: a running server still uses the service
  // registered with it.
  std::unique_ptr<grpc::Server> server;
  int boundPort = 0;

  // Read and replaced under the mutex as well. Request runs it with that lock held, so it must not
  // call Request, SetResolver or Close on this transport.
  Resolve resolve;
  std::mutex mutex;  // guards what follows
  bool closed = false;
  std::map<std::string, std::shared_ptr<wire::ClusterMember::Stub>> stubs;  // by address
  // These point to contexts on the stacks of running Request calls. Each is removed under the
  // mutex before its Request returns, so Close never cancels a dead one.
  std::set<grpc::ClientContext*> inFlight;

  // The caller must hold the mutex. There is one stub per address, kept until Close, so later
  // calls to a peer reuse its channel.
  std::shared_ptr<wire::ClusterMember::Stub> StubFor(const std::string& address) {
    auto& stub = stubs[address];
    if (!stub) {
      grpc::ChannelArguments args;
      // Members talk inside the cluster's network, never through a proxy.
      args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
      args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, kMaxReconnectBackoffMs);
      args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, kMinReconnectBackoffMs);
      args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, kMinReconnectBackoffMs);
      stub = wire::ClusterMember::NewStub(
          grpc::CreateCustomChannel(address, grpc::InsecureChannelCredentials(), args));
    }
    return stub;
  }
};

GrpcTransport::GrpcTransport(const ClusterLog& log, GrpcConfig config)
    : impl_(std::make_unique<Impl>(log, std::move(config))) {}

GrpcTransport::~GrpcTransport() { Close(); }

void GrpcTransport::SetResolver(Resolve resolve) {
  std::lock_guard lock(impl_->mutex);
  impl_->resolve = std::move(resolve);
}

// Nothing is stored in Impl until the server is up, so a failed attempt leaves the transport as it
// was. The handler must be ready beforehand, since calls can arrive before this returns.
bool GrpcTransport::Serve(RequestHandler handler, std::string* error) {
  const GrpcConfig& config = impl_->config;
  if (config.port < 0 || config.port > 65535) {
    *error = "the gRPC port " + std::to_string(config.port) + " is not a port";
    return false;
  }
  const std::string listen = JoinHostPort(config.host.empty() ? "0.0.0.0" : config.host, config.port);
  auto service = std::make_unique<MemberService>(impl_->calls, std::move(handler));
  grpc::ServerBuilder builder;
  int bound = 0;
  // BuildAndStart fills bound with the real port, which matters when config.port is 0; it stays 0
  // if the address could not be bound.
  builder.AddListeningPort(listen, grpc::InsecureServerCredentials(), &bound);
  // Two members on one port would share its calls: a taken port fails.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  builder.RegisterService(service.get());
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  if (!server || bound == 0) {
    if (server) server->Shutdown(std::chrono::system_clock::now());
    *error = "could not serve gRPC on " + listen + " (address in use or not local)";
    return false;
  }
  impl_->service = std::move(service);
  impl_->server = std::move(server);
  impl_->boundPort = bound;
  return true;
}

int GrpcTransport::BoundPort() const { return impl_->boundPort; }

std::string GrpcTransport::AnnouncedAddress(const std::string& hostname) const {
  const std::string& host = impl_->config.host;
  return JoinHostPort(WildcardHost(host) ? hostname : host, impl_->boundPort);
}

// The server keeps listening and calls already open can still be answered; it is Close that shuts
// it down.
void GrpcTransport::StopServing() { impl_->calls->Refuse(); }

RpcReply GrpcTransport::Request(const std::string& serverId, const std::string& route, const Bytes& payload) {
  grpc::ClientContext context;
  const std::int32_t timeoutMs = impl_->config.clientRpcTimeoutMs;
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs));
  std::shared_ptr<wire::ClusterMember::Stub> stub;
  {
    std::lock_guard lock(impl_->mutex);
    // The closed check and the entry into inFlight share one lock, so a call either sees the
    // transport closed or is there for Close to cancel.
    if (impl_->closed) return GrpcFailure(RpcCode::Unavailable, "not connected to the cluster");
    std::optional<std::string> address = impl_->resolve ? impl_->resolve(serverId) : std::nullopt;
    if (!address) return GrpcFailure(RpcCode::NoResponders, "no gRPC address known for server " + serverId);
    stub = impl_->StubFor(*address);
    impl_->inFlight.insert(&context);
  }
  wire::CallRequest request;
  request.set_route(route);
  request.set_payload(payload.data(), payload.size());
  wire::CallReply reply;
  // Runs without the lock, so calls do not wait for each other and Close can get in to cancel. The
  // local shared_ptr keeps the stub alive even if Close clears the map meanwhile.
  grpc::Status status = stub->Call(&context, request, &reply);
  {
    std::lock_guard lock(impl_->mutex);
    impl_->inFlight.erase(&context);
  }
  // An OK status says only that the peer replied; the reply itself may still carry a failure,
  // whose code and message are passed on unchanged.
  if (status.ok()) {
    RpcReply result;
    switch (reply.result_case()) {
      case wire::CallReply::kPayload:
        result.ok = true;
        result.payload.assign(reply.payload().begin(), reply.payload().end());
        return result;
      case wire::CallReply::kFailure:
        return GrpcFailure(reply.failure().code(), reply.failure().message());
      default:
        return GrpcFailure(RpcCode::BadReply, "malformed reply: neither payload nor failure");
    }
  }
  // Here the call itself failed. A missed deadline is reported as a timeout and the rest as
  // unavailable, with less common statuses named in the text, such as "gRPC INTERNAL: ...".
  switch (status.error_code()) {
    case grpc::StatusCode::DEADLINE_EXCEEDED:
      return GrpcFailure(RpcCode::Timeout, "no answer within " + std::to_string(timeoutMs) + " ms");
    case grpc::StatusCode::CANCELLED:
      return GrpcFailure(RpcCode::Unavailable, "the cluster connection was closed");
    case grpc::StatusCode::UNAVAILABLE:
      return GrpcFailure(RpcCode::Unavailable, status.error_message());
    default:
      return GrpcFailure(RpcCode::Unavailable,
                         std::string("gRPC ") + StatusName(status.error_code()) + ": " + status.error_message());
  }
}

// Can run twice, as when the destructor follows an explicit call: the second pass finds no open
// calls, no server and no stubs.
void GrpcTransport::Close() {
  // Open calls are answered before the shutdown, so their callers get this message and not a bare
  // gRPC cancellation.
  std::size_t left = impl_->calls->FinishAll(GrpcFailure(RpcCode::Unavailable, "server is shutting down"));
  if (left > 0) {
    impl_->log.Write(NativeLogLevel::Warn, "[Cluster] " + std::to_string(left) +
                                               " remote calls were still unanswered when serving ended");
  }
  if (impl_->server) {
    // Every served call is answered: this returns at once.
    impl_->server->Shutdown(std::chrono::system_clock::now());
    impl_->server->Wait();
    impl_->server.reset();
    impl_->service.reset();
  }
  std::lock_guard lock(impl_->mutex);
  impl_->closed = true;
  // Cancelling does not wait: each blocked Request wakes on its own thread and still locks the
  // mutex, so all of them must have returned before the transport is destroyed.
  for (grpc::ClientContext* context : impl_->inFlight) context->TryCancel();
  impl_->stubs.clear();
}

}  // namespace cv::velmora
