#pragma once
// The records a cluster member is started with. Field names, order and
// defaults follow the backend framework's cluster library, so a caller that
// fills them from the process environment maps one to one.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace cv::velmora {

// The failure every cluster operation reports: the text is the whole message
// ("Initialization failed", "RPC call failed: (TIMEOUT: ...)").
class ClusterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NatsConfig {
  std::string endpoint = "nats://localhost:4222";
  std::int64_t connectionTimeoutMs = 1000;
  std::int32_t requestTimeoutMs = 5000;
  // How long Terminate waits for remote calls this member is still serving.
  std::int32_t serverShutdownDeadlineMs = 10000;
  // Remote calls served at once; more are refused with "TOO_MANY_RPCS".
  std::int32_t serverMaxNumberOfRpcs = std::numeric_limits<std::int32_t>::max();
  // Connection attempts at start and reconnections after a loss.
  std::int32_t maxConnectionRetries = 3;
  // Incoming requests buffered before the server drops them.
  std::int32_t maxPendingMessages = 100;
};

struct GrpcConfig {
  std::string host = "localhost";
  std::int32_t port = 3434;
  std::int32_t serverShutdownDeadlineMs = 10000;
  std::int32_t serverMaxNumberOfRpcs = std::numeric_limits<std::int32_t>::max();
  std::int32_t clientRpcTimeoutMs = 5000;
};

struct SDConfig {
  // One or more etcd client URLs, separated by commas.
  std::string endpoints = "http://localhost:2379";
  std::string etcdPrefix = "cor-vantis/";
  // JSON array of the server types this member wants to know about.
  std::string serverTypeFiltersStr = "[\"metagame\"]";
  std::int32_t heartbeatTTLSec = 30;
  std::int32_t logHeartbeat = 0;
  std::int32_t logServerSync = 0;
  std::int32_t logServerDetails = 0;
  std::int32_t syncServersIntervalSec = 60;
  // Attempts to reach etcd when joining.
  std::int32_t maxNumberOfRetries = 20;
};

// Throws ClusterError("Failed to serialize serverTypeFilters: ...") when a
// type is not valid UTF-8.
std::string SerializeServerTypeFilters(const std::vector<std::string>& types);

struct Server {
  std::string id;
  std::string type;
  // JSON object text; discovery filters read "stack" from it.
  std::string metadata = "{}";
  std::string hostname;
  std::int32_t frontend = 0;

  friend bool operator==(const Server&, const Server&) = default;
};

struct Route {
  std::string svType;
  std::string service;
  std::string method;

  // "svType.service.method", the name a remote call travels under.
  std::string Text() const { return svType + "." + service + "." + method; }
};

enum class NativeLogLevel : std::int32_t { Debug = 0, Info = 1, Warn = 2, Error = 3, Critical = 4 };

enum class ServiceDiscoveryAction : std::int32_t { ServerAdded = 0, ServerRemoved = 1 };

}  // namespace cv::velmora
