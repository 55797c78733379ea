#pragma once
// The match server's calls to the game backend: remote "matchRemote" methods
// of a "metagame" server of the own stack. IVelmoraServer is what the match
// server and its match scene call; VelmoraServer makes the calls as a member
// of the backend cluster, EmbeddedVelmoraServer answers them in process for
// a server that runs alone.
#include <functional>
#include <memory>
#include <string>

#include "platform/cluster/peer_list.h"
#include "platform/cluster/velmora_cluster.h"
#include "platform/core/task.h"
#include "platform/scene/component.h"
#include "protocol/wire/message_io.h"

namespace cv {

// Every call fails with a velmora::ClusterError holding the text callers log
// ("No metagame servers available", "RPC call failed: (TIMEOUT: ...)").
class IVelmoraServer {
 public:
  virtual ~IVelmoraServer() = default;

  // Whether calls can be made: a cluster member that has not joined yet
  // could only fail them.
  virtual bool Joined() const { return true; }

  // The serialised answer of "metagame.<remote>.<method>"; continuations run
  // on the main thread.
  virtual Task<std::string> RpcBytes(const std::string& remote, const std::string& method, std::string payload) = 0;

  // A call that must reach a metagame server though nobody waits for its
  // answer (a match's results): retried with back-off while none answers,
  // up to a limit, then logged whole with `what` (a readable account of the
  // payload) so that an operator can make it. Without a cluster it is only logged.
  virtual void Deliver(const std::string& remote, const std::string& method, std::string payload, std::string what);

  // The answer parsed as T; an answer that does not parse fails the task.
  template <typename T>
  Task<T> Rpc(std::string remote, std::string method, const google::protobuf::MessageLite& msg) {
    return ParseAs<T>(RpcBytes(remote, method, msg.SerializeAsString()), remote + "." + method);
  }

 private:
  template <typename T>
  static Task<T> ParseAs(Task<std::string> call, std::string name) {
    TaskCompletionSource<T> parsed;
    call.ContinueWith([parsed, name](const Task<std::string>& done) mutable {
      if (auto error = done.Exception()) {
        parsed.TrySetException(error);
        return;
      }
      T response;
      if (response.ParseFromString(done.Result())) {
        parsed.TrySetResult(std::move(response));
      } else {
        parsed.TrySetException(std::make_exception_ptr(velmora::ClusterError("Could not parse the answer of " + name)));
      }
    });
    return parsed.GetTask();
  }
};

// What VelmoraServer joins the cluster with; FromEnvironment gives the
// match server's values.
struct VelmoraServerSettings {
  bool grpcEnabled = false;
  velmora::NatsConfig nats;
  velmora::GrpcConfig grpc;
  velmora::SDConfig sd;
  velmora::Server server;
  std::string stack = "default";
  velmora::NativeLogLevel logLevel = velmora::NativeLogLevel::Info;
  // How long Deliver keeps trying.
  float deliveryLimitSeconds = 600.0f;

  static VelmoraServerSettings FromEnvironment();
};

class VelmoraServer final : public Component, public IVelmoraServer {
 public:
  VelmoraServer() : VelmoraServer(VelmoraServerSettings::FromEnvironment()) {}
  explicit VelmoraServer(VelmoraServerSettings settings);
  ~VelmoraServer() override;

  // Fails at once with "No metagame servers available" when none is known;
  // else calls one chosen at random, with no retry elsewhere.
  Task<std::string> RpcBytes(const std::string& remote, const std::string& method, std::string payload) override;

  // Forwards to the cluster; the match server serves no remote itself.
  void RegisterRemote(const std::string& remote, const std::string& method, velmora::RemoteHandler handler);

  // Joins the cluster (also done by Start). A failure is logged and the
  // frames retry with back-off (RetryDelay) until it succeeds; meanwhile the
  // server knows no members. Returns whether it is a member now.
  bool Join();
  // Seconds before the next attempt after `failures` failed ones: 1, 2, 4,
  // ... up to 30.
  static float RetryDelay(int failures);
  void Deliver(const std::string& remote, const std::string& method, std::string payload, std::string what) override;
  std::size_t PendingDeliveries() const { return deliveries_.size(); }
  // Whether a failed call's error says nobody answered (worth another try),
  // rather than that a metagame server refused it.
  static bool Unanswered(const std::string& error);
  void Leave();
  bool Joined() const override { return cluster_.Initialized(); }
  std::vector<std::string> Peers() const { return peers_.Peers(); }
  velmora::PeerList& PeerList() { return peers_; }

 protected:
  void Start() override { Join(); }
  void Update() override;
  void OnDestroy() override { Leave(); }

 private:
  VelmoraServerSettings settings_;
  velmora::VelmoraCluster cluster_;
  velmora::PeerList peers_;
  int failures_ = 0;
  float retryIn_ = 0.0f;
  struct Delivery {
    std::string remote, method, payload, what;
    int failures = 0;
    float retryIn = 0.0f;
    float elapsed = 0.0f;
    bool inFlight = false;
    bool done = false;
  };
  void Attempt(const std::shared_ptr<Delivery>& delivery);
  std::vector<std::shared_ptr<Delivery>> deliveries_;
};

// The backend of a server started without NATS_URL and ETCD_URL.
//
// "getMatchInfo": the roster has six seats, or one per human when there are
// more; teams alternate, attacker first. The match id names the humans: a
// comma-separated list of player ids, who take the first seats in that order
// ("alice,bob" gives two human seats and four computer ones; any other
// seat's id is empty). A match id that names more players than can connect
// (maxHumans, the transport's peer limit) is refused. The config is "{}".
// "endMatch": no lootboxes. "instantRespawn": the empty answer.
// Anything else fails with "RPC call failed: (NOT_FOUND: ...)".
class EmbeddedVelmoraServer final : public Component, public IVelmoraServer {
 public:
  Task<std::string> RpcBytes(const std::string& remote, const std::string& method, std::string payload) override;
  static std::string Answer(const std::string& remote, const std::string& method, const std::string& payload,
                            std::size_t maxHumans = kDefaultMaxHumans);

  static constexpr std::size_t kDefaultMaxHumans = 10;
  std::size_t maxHumans = kDefaultMaxHumans;
};

}  // namespace cv
