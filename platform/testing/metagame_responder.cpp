/*
 * Answers cluster routes with scripted replies, either inside the test process or through a child
 * program. In process, each form of script goes through Handle, which registers a wrapper that
 * records the call and then runs the scripted handler; Start joins the cluster and Stop or Abandon
 * leaves it. One mutex covers the counters, the last payloads and the flag that frees stalled
 * handlers. For the child, Reply and Stall only gather command-line arguments, so they must come
 * before Start, which launches the program and watches its log for the ready line.
 */
#include "platform/testing/metagame_responder.h"

#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace cv::cluster_testing {
namespace {

// Two digits a byte, high nibble first: 0x3a becomes "3a", so any payload fits in a command-line
// argument.
std::string Hex(const velmora::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xf]);
  }
  return out;
}

std::string HostName() {
  // The zero-filled buffer and the length one short of it keep the name terminated even when it is
  // cut off.
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return "localhost";
  return name;
}

}  // namespace

const char* TransportName(ClusterTransport transport) {
  return transport == ClusterTransport::Grpc ? "Grpc" : "Nats";
}

MetagameResponder::MetagameResponder(ResponderOptions options) : options_(std::move(options)) {}

MetagameResponder::~MetagameResponder() { Stop(); }

void MetagameResponder::Count(const std::string& route, std::span<const std::uint8_t> payload) {
  std::lock_guard lock(mutex_);
  ++calls_[route];
  lastPayloads_[route].assign(payload.begin(), payload.end());
}

void MetagameResponder::Reply(const std::string& route, velmora::Bytes payload) {
  Handle(route, [payload](std::span<const std::uint8_t>) { return velmora::ReplyWith(payload); });
}

void MetagameResponder::Fail(const std::string& route, std::string code, std::string message) {
  Handle(route, [code, message](std::span<const std::uint8_t>) { return velmora::ReplyError(code, message); });
}

void MetagameResponder::Stall(const std::string& route) {
  Handle(route, [this](std::span<const std::uint8_t>) -> velmora::RemoteReply {
    // The wait gives the mutex up while it sleeps, so calls can still be counted and Release can
    // set the flag. The flag is not cleared again, so a stalled route called after Release answers
    // at once.
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return releasing_; });
    // The caller has long given up; this answer only ends the handler.
    return velmora::ReplyError("STALLED", "released at shutdown");
  });
}

void MetagameResponder::Handle(const std::string& route, velmora::RemoteHandler handler) {
  cluster_.RegisterRemote(route, [this, route, handler](std::span<const std::uint8_t> payload) {
    // Counted before the handler runs, so Calls includes requests still stalled. Count has dropped
    // the mutex by then, which Stall's handler needs to take itself.
    Count(route, payload);
    return handler(payload);
  });
}

void MetagameResponder::Start() {
  velmora::SDConfig sd;
  sd.endpoints = options_.etcdUrl;
  sd.etcdPrefix = options_.etcdPrefix;
  sd.heartbeatTTLSec = options_.heartbeatTTLSec;
  sd.maxNumberOfRetries = 3;
  velmora::Server server;
  server.id = options_.id;
  server.type = options_.type;
  // Metadata is JSON text; the default stack gives {"stack":"default"}.
  server.metadata = nlohmann::json{{"stack", options_.stack}}.dump();
  server.hostname = HostName();
  if (options_.transport == ClusterTransport::Grpc) {
    velmora::GrpcConfig grpc;
    grpc.host = options_.grpcHost;
    grpc.port = options_.grpcPort;
    grpc.serverShutdownDeadlineMs = 2000;
    grpc.serverMaxNumberOfRpcs = options_.serverMaxNumberOfRpcs;
    cluster_.Initialize(grpc, sd, server, velmora::NativeLogLevel::Warn, nullptr);
    return;
  }
  velmora::NatsConfig nats;
  nats.endpoint = options_.natsUrl;
  nats.serverShutdownDeadlineMs = 2000;
  nats.serverMaxNumberOfRpcs = options_.serverMaxNumberOfRpcs;
  cluster_.Initialize(nats, sd, server, velmora::NativeLogLevel::Warn, nullptr);
}

void MetagameResponder::Release() {
  std::lock_guard lock(mutex_);
  // Set under the mutex, so a handler between its check of the flag and its sleep cannot miss the
  // wake-up.
  releasing_ = true;
  released_.notify_all();
}

void MetagameResponder::Stop() {
  // Stalled handlers are freed first, so that the shutdown does not have to wait for handlers that
  // are themselves waiting for it.
  Release();
  cluster_.Terminate();
}

void MetagameResponder::Abandon() {
  Release();
  cluster_.TerminateWithoutDeregistering();
}

int MetagameResponder::Calls(const std::string& route) const {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(route);
  // A route that was not called reads as 0 and gains no entry in the map.
  return it == calls_.end() ? 0 : it->second;
}

velmora::Bytes MetagameResponder::LastPayload(const std::string& route) const {
  std::lock_guard lock(mutex_);
  auto it = lastPayloads_.find(route);
  return it == lastPayloads_.end() ? velmora::Bytes{} : it->second;
}

void ResponderProcess::Reply(const std::string& route, const velmora::Bytes& payload) {
  // Adds two arguments: route r with the bytes 01 ff gives "--reply" and "r=01ff".
  scripts_.insert(scripts_.end(), {"--reply", route + "=" + Hex(payload)});
}

void ResponderProcess::Stall(const std::string& route) { scripts_.insert(scripts_.end(), {"--stall", route}); }

bool ResponderProcess::Start(std::string* error) {
  folder_ = std::make_unique<TempFolder>("corvantis-responder");
  std::vector<std::string> argv = {CORVANTIS_METAGAME_RESPONDER,
                                   "--etcd", options_.etcdUrl,
                                   "--prefix", options_.etcdPrefix,
                                   "--id", options_.id,
                                   "--type", options_.type,
                                   "--stack", options_.stack,
                                   "--ttl", std::to_string(options_.heartbeatTTLSec)};
  if (options_.transport == ClusterTransport::Grpc) {
    argv.insert(argv.end(), {"--grpc", options_.grpcHost + ":" + std::to_string(options_.grpcPort)});
  } else {
    argv.insert(argv.end(), {"--nats", options_.natsUrl});
  }
  argv.insert(argv.end(), scripts_.begin(), scripts_.end());
  if (!process_.Start(argv, folder_->Path() + "/responder.log", error)) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // The log is the only sign of the join that is looked at; a child that exits early ends the
    // wait without using up the ten seconds.
    if (process_.Log().find("responder ready") != std::string::npos) return true;
    if (!process_.Running()) {
      *error = "metagame_responder exited: " + process_.Log();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *error = "metagame_responder did not join: " + process_.Log();
  process_.Kill();
  return false;
}

}  // namespace cv::cluster_testing
