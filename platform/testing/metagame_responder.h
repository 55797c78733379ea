#pragma once
// A scripted backend member for tests: joins the cluster as a server of type
// "metagame" announcing a stack, and answers routes with fixed bytes, a fixed
// error, a handler of the test's, or never (stalled until it stops).
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/cluster/velmora_cluster.h"
#include "platform/testing/cluster_process.h"

namespace cv::cluster_testing {

// The two ways members call each other; tests run over both.
enum class ClusterTransport { Nats, Grpc };
const char* TransportName(ClusterTransport transport);

struct ResponderOptions {
  ClusterTransport transport = ClusterTransport::Nats;
  std::string natsUrl;
  // Where a gRPC responder serves; port 0 takes one the kernel picks.
  std::string grpcHost = "127.0.0.1";
  int grpcPort = 0;
  std::string etcdUrl;
  std::string etcdPrefix = "cor-vantis/";
  std::string id;
  std::string type = "metagame";
  std::string stack = "default";
  int heartbeatTTLSec = 30;
  std::int32_t serverMaxNumberOfRpcs = velmora::NatsConfig{}.serverMaxNumberOfRpcs;
};

class MetagameResponder {
 public:
  explicit MetagameResponder(ResponderOptions options);
  ~MetagameResponder();

  // Routes are the full route text, "metagame.matchRemote.getMatchInfo".
  void Reply(const std::string& route, velmora::Bytes payload);
  void Fail(const std::string& route, std::string code, std::string message);
  void Stall(const std::string& route);
  void Handle(const std::string& route, velmora::RemoteHandler handler);

  // Throws ClusterError when it cannot join.
  void Start();
  // Leaves the cluster cleanly (lease revoked); stalled calls are let go unanswered.
  void Stop();
  // Leaves without revoking the lease, as a crashed member would.
  void Abandon();

  // Requests that reached the route so far, and the last payload received.
  int Calls(const std::string& route) const;
  velmora::Bytes LastPayload(const std::string& route) const;
  const ResponderOptions& Options() const { return options_; }
  velmora::VelmoraCluster& Cluster() { return cluster_; }

 private:
  void Count(const std::string& route, std::span<const std::uint8_t> payload);
  void Release();

  ResponderOptions options_;
  velmora::VelmoraCluster cluster_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool releasing_ = false;
  std::map<std::string, int> calls_;
  std::map<std::string, velmora::Bytes> lastPayloads_;
};

// The same responder as a process of its own (the metagame_responder
// program), for tests that kill it.
class ResponderProcess {
 public:
  explicit ResponderProcess(ResponderOptions options) : options_(std::move(options)) {}
  void Reply(const std::string& route, const velmora::Bytes& payload);
  void Stall(const std::string& route);

  // Starts the program and waits (bounded) until it has joined.
  bool Start(std::string* error);
  void Stop() { process_.Stop(); }
  void Kill() { process_.Kill(); }
  ChildProcess& Process() { return process_; }

 private:
  ResponderOptions options_;
  std::vector<std::string> scripts_;
  std::unique_ptr<TempFolder> folder_;
  ChildProcess process_;
};

}  // namespace cv::cluster_testing
