/*
 * Runs one server's membership in the cluster. Initialize builds a transport and starts serving on
 * it, then Join starts discovery and makes the object a member as its last step. Incoming requests
 * pass a cap on running calls, then a worker pool, then the handler table; outgoing ones go from
 * Rpc to a second pool whose threads wait for the answers. running_ gates outgoing calls and
 * access to discovery, and Shutdown takes the parts down in an order that lets running handlers
 * still answer.
 */
#include "platform/cluster/velmora_cluster.h"

#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/cluster/grpc_transport.h"
#include "platform/cluster/nats_transport.h"
#include "platform/cluster/worker_pool.h"

namespace cv::velmora {
namespace {

constexpr char kInitializationFailed[] = "Initialization failed";

// hardware_concurrency may return 0 when the count is unknown; 1 is used then, so a pool is never
// asked for zero threads.
std::size_t Processors() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace

// mutex guards handlers only; serving is atomic and changes without it.
struct VelmoraCluster::Remotes {
  std::mutex mutex;
  std::map<std::string, RemoteHandler, std::less<>> handlers;
  std::atomic<std::int64_t> serving{0};

  // The handler is copied under the lock and run outside it, so a slow handler blocks neither
  // registration nor other calls, and may register routes itself. Exceptions become INTERNAL
  // replies and do not reach the worker thread.
  RemoteReply Dispatch(const RpcRequest& request) {
    RemoteHandler handler;
    {
      std::lock_guard lock(mutex);
      auto it = handlers.find(request.route);
      if (it != handlers.end()) handler = it->second;
    }
    // A route registered with an empty function is answered like an unknown one.
    if (!handler) return ReplyError(std::string(RpcCode::NotFound), "no handler for route " + request.route);
    try {
      return handler(request.payload);
    } catch (const std::exception& e) {
      return ReplyError(std::string(RpcCode::Internal), e.what());
    } catch (...) {
      return ReplyError(std::string(RpcCode::Internal), "handler failed");
    }
  }
};

// The types "game" and "metagame" give ["game","metagame"], no types give []. dump throws on text
// that is not valid UTF-8, which surfaces as a ClusterError.
std::string SerializeServerTypeFilters(const std::vector<std::string>& types) {
  try {
    return nlohmann::json(types).dump();
  } catch (const std::exception& e) {
    throw ClusterError(std::string("Failed to serialize serverTypeFilters: ") + e.what());
  }
}

RpcResult RpcResult::Success(Bytes payload) {
  RpcResult result;
  result.ok = true;
  result.payload = std::move(payload);
  return result;
}

RpcResult RpcResult::Failed(std::string code, std::string message) {
  RpcResult result;
  // Built before code and message are moved from below. TIMEOUT with "no answer within 300 ms"
  // gives "RPC call failed: (TIMEOUT: no answer within 300 ms)".
  result.error = "RPC call failed: (" + code + ": " + message + ")";
  result.code = std::move(code);
  result.message = std::move(message);
  return result;
}

// code and message stay empty, and the error text has no "RPC call failed" prefix.
RpcResult RpcResult::Refused(std::string error) {
  RpcResult result;
  result.error = std::move(error);
  return result;
}

RemoteReply ReplyWith(Bytes payload) {
  RemoteReply reply;
  reply.ok = true;
  reply.payload = std::move(payload);
  return reply;
}

RemoteReply ReplyError(std::string code, std::string message) {
  RemoteReply reply;
  reply.code = std::move(code);
  reply.message = std::move(message);
  return reply;
}

VelmoraCluster::VelmoraCluster() : log_(std::make_unique<ClusterLog>()), remotes_(std::make_shared<Remotes>()) {}

VelmoraCluster::~VelmoraCluster() { Terminate(); }

// Never returns. The detailed reason goes to the log alone; the exception carries the same fixed
// text for every cause.
void VelmoraCluster::Fail(const std::string& reason) {
  log_->Write(NativeLogLevel::Error, "[Cluster] " + std::string(kInitializationFailed) + ": " + reason);
  throw ClusterError(kInitializationFailed);
}

void VelmoraCluster::Initialize(const NatsConfig& nats, const SDConfig& sd, const Server& server,
                                NativeLogLevel logLevel, ServiceDiscoveryListener listener,
                                const std::string& logFile) {
  std::lock_guard lock(lifecycleMutex_);
  if (running_) Fail("already a member of the cluster");
  // Replaced only after the membership check, because a running discovery keeps a reference to the
  // current log. The checks below then already report to the new one.
  log_ = std::make_unique<ClusterLog>(logLevel, logFile);
  if (server.id.empty()) Fail("the server id is empty");
  if (nats.requestTimeoutMs <= 0) Fail("requestTimeoutMs must be positive");

  auto transport = std::make_shared<NatsTransport>(*log_, server.id, nats.requestTimeoutMs);
  std::string error;
  if (!transport->Connect(nats, &error)) Fail(error);
  auto serveWorkers = std::make_unique<WorkerPool>(Processors());
  if (!Serve(*transport, *serveWorkers, nats.serverMaxNumberOfRpcs, &error)) {
    // The serving callback holds a plain pointer to the pool, so the transport is closed before
    // unwinding destroys the pool.
    transport->Close();
    Fail(error);
  }
  Join(std::move(transport), std::move(serveWorkers), std::make_shared<ServiceDiscovery>(sd, server, *log_), server,
       nats.serverShutdownDeadlineMs, std::move(listener));
}

void VelmoraCluster::Initialize(const GrpcConfig& grpc, const SDConfig& sd, const Server& server,
                                NativeLogLevel logLevel, ServiceDiscoveryListener listener,
                                const std::string& logFile) {
  std::lock_guard lock(lifecycleMutex_);
  if (running_) Fail("already a member of the cluster");
  log_ = std::make_unique<ClusterLog>(logLevel, logFile);
  if (server.id.empty()) Fail("the server id is empty");
  if (grpc.clientRpcTimeoutMs <= 0) Fail("clientRpcTimeoutMs must be positive");

  auto transport = std::make_shared<GrpcTransport>(*log_, grpc);
  auto serveWorkers = std::make_unique<WorkerPool>(Processors());
  std::string error;
  if (!Serve(*transport, *serveWorkers, grpc.serverMaxNumberOfRpcs, &error)) {
    transport->Close();
    Fail(error);
  }
  // The record announces the address only once it is bound (port 0 picks one).
  auto discovery =
      std::make_shared<ServiceDiscovery>(sd, server, *log_, transport->AnnouncedAddress(server.hostname));
  // The weak pointer keeps the transport from prolonging discovery's life; once discovery is gone,
  // a lookup yields no address.
  transport->SetResolver([known = std::weak_ptr<ServiceDiscovery>(discovery)](const std::string& serverId) {
    auto alive = known.lock();
    return alive ? alive->GrpcAddressOf(serverId) : std::nullopt;
  });
  Join(std::move(transport), std::move(serveWorkers), std::move(discovery), server, grpc.serverShutdownDeadlineMs,
       std::move(listener));
}

bool VelmoraCluster::Serve(RpcTransport& transport, WorkerPool& workers, std::int32_t maxNumberOfRpcs,
                           std::string* error) {
  const std::int64_t maxServing = maxNumberOfRpcs;
  return transport.Serve(
      [remotes = remotes_, pool = &workers, maxServing](RpcRequest request, RpcTransport::Respond respond) {
        // fetch_add returns the count before this call. With a limit of 1 the first call sees 0
        // and runs; a second one meanwhile sees 1, takes its increment back and is refused. A
        // limit of 0 refuses every call.
        if (remotes->serving.fetch_add(1) >= maxServing) {
          remotes->serving.fetch_sub(1);
          respond(ReplyError(std::string(RpcCode::TooManyRpcs), "too many remote calls in progress"));
          return;
        }
        // respond is copied, not moved, because the refusal below needs it if the pool takes no
        // more work.
        bool posted = pool->Post([remotes, request = std::move(request), respond] {
          respond(remotes->Dispatch(request));
          remotes->serving.fetch_sub(1);
        });
        if (!posted) {
          remotes->serving.fetch_sub(1);
          respond(ReplyError(std::string(RpcCode::Unavailable), "server is shutting down"));
        }
      },
      error);
}

void VelmoraCluster::Join(std::shared_ptr<RpcTransport> transport, std::unique_ptr<WorkerPool> serveWorkers,
                          std::shared_ptr<ServiceDiscovery> discovery, const Server& server,
                          std::int32_t shutdownDeadlineMs, ServiceDiscoveryListener listener) {
  // Added before Start, so that the listener hears of the servers found by the first listing.
  if (listener) discovery->AddListener(std::move(listener));
  std::string error;
  if (!discovery->Start(&error)) {
    transport->Close();
    serveWorkers->Stop(std::chrono::milliseconds(shutdownDeadlineMs));
    Fail(error);
  }
  shutdownDeadlineMs_ = shutdownDeadlineMs;
  transport_ = std::move(transport);
  serveWorkers_ = std::move(serveWorkers);
  callWorkers_ = std::make_unique<WorkerPool>(Processors());
  discovery_ = std::move(discovery);
  // Set last: other threads test this flag, without the lifecycle lock, before they use the
  // pointers assigned above.
  running_ = true;
  log_->Write(NativeLogLevel::Info, "[Cluster] Joined as " + server.type + " " + server.id);
}

// Registering a route again replaces its handler; a call already dispatched finishes with the old
// one.
void VelmoraCluster::RegisterRemote(const std::string& route, RemoteHandler handler) {
  std::lock_guard lock(remotes_->mutex);
  remotes_->handlers[route] = std::move(handler);
}

void VelmoraCluster::Rpc(const std::string& serverId, const Route& route, Bytes payload, RpcCallback callback) {
  std::string routeText = route.Text();
  // The longest route the NATS envelope carries holds on both transports.
  if (routeText.empty() || routeText.size() > 0xffff) {
    callback(RpcResult::Failed(std::string(RpcCode::BadRequest), "route text is empty or too long"));
    return;
  }
  // No lifecycle lock here: discovery listeners call in while Terminate
  // waits for the discovery thread. A stopping pool refuses the work.
  if (running_) {
    // The task shares ownership of the transport, so a queued call keeps it alive. callback is
    // copied because the failure path below still needs it when the pool refuses.
    bool posted = callWorkers_->Post([transport = transport_, serverId, routeText = std::move(routeText),
                                      payload = std::move(payload), callback] {
      RpcReply reply = transport->Request(serverId, routeText, payload);
      callback(reply.ok ? RpcResult::Success(std::move(reply.payload))
                        : RpcResult::Failed(std::move(reply.code), std::move(reply.message)));
    });
    if (posted) return;
  }
  callback(RpcResult::Failed(std::string(RpcCode::Unavailable), "not a member of the cluster"));
}

RpcResult VelmoraCluster::RpcBlocking(const std::string& serverId, const Route& route, Bytes payload) {
  // Shared because std::function requires a copyable callable and a promise can only be moved.
  auto promise = std::make_shared<std::promise<RpcResult>>();
  auto future = promise->get_future();
  Rpc(serverId, route, std::move(payload), [promise](RpcResult result) { promise->set_value(std::move(result)); });
  return future.get();
}

// 0 cannot be mistaken for a listener's token, as discovery counts tokens from 1.
int VelmoraCluster::AddServiceDiscoveryListener(ServiceDiscoveryListener listener) {
  return running_ ? discovery_->AddListener(std::move(listener)) : 0;
}

void VelmoraCluster::RemoveServiceDiscoveryListener(int token) {
  if (running_) discovery_->RemoveListener(token);
}

std::vector<Server> VelmoraCluster::Servers() const {
  return running_ ? discovery_->Servers() : std::vector<Server>{};
}

void VelmoraCluster::Terminate() { Shutdown(true); }

void VelmoraCluster::TerminateWithoutDeregistering() { Shutdown(false); }

void VelmoraCluster::Shutdown(bool revokeLease) {
  std::lock_guard lock(lifecycleMutex_);
  if (!running_) return;
  // Cleared first, so that new outgoing calls fail at once and a repeated Shutdown returns early.
  running_ = false;
  const auto deadline = std::chrono::milliseconds(shutdownDeadlineMs_);
  // New requests stop before the pool does, while the transport stays open so that handlers still
  // running can send their answers.
  transport_->StopServing();
  if (!serveWorkers_->Stop(deadline)) {
    log_->Write(NativeLogLevel::Warn, "[Cluster] Remote calls still running at the shutdown deadline");
  }
  discovery_->Stop(revokeLease);
  // Closing wakes calls waiting for answers; the queued ones then fail at once.
  transport_->Close();
  callWorkers_->Stop(deadline);
  log_->Write(NativeLogLevel::Info, "[Cluster] Left the cluster");
}

}  // namespace cv::velmora
