/*
 * Carries the match server's calls to a metagame server, or answers them in process when there is
 * no cluster. Joining the cluster registers a listener that fills the peer list, and each remote
 * call goes through that list and comes back as a task. Results that must arrive are queued as
 * records; the frame update sends each one when its delay runs out, and drops it on success,
 * refusal or the time limit. The same update retries a failed join, with the same doubling delay.
 */
#include "match/server/velmora_server.h"

#include <unistd.h>

#include <algorithm>

#include "shell/log/logger.h"
#include "base.pb.h"
#include "end_match.pb.h"
#include "get_match_info.pb.h"
#include "instant_respawn.pb.h"
#include "match/server/environment.h"
#include "platform/scene/time.h"

namespace cv {
namespace {

// The array starts zeroed and gethostname may not write its last byte, so a name cut short still
// ends in a null.
std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return "localhost";
  return name;
}

}  // namespace

VelmoraServerSettings VelmoraServerSettings::FromEnvironment() {
  VelmoraServerSettings s;
  s.grpcEnabled = Environment::GrpcEnabled();
  s.nats.endpoint = Environment::NatsUrl();
  s.nats.connectionTimeoutMs = 1000;
  s.nats.requestTimeoutMs = 5000;
  s.nats.serverShutdownDeadlineMs = 10000;
  s.nats.serverMaxNumberOfRpcs = 2147483647;
  s.nats.maxConnectionRetries = 3;
  s.nats.maxPendingMessages = 100;
  s.grpc.host = Environment::GrpcHost();
  s.grpc.port = Environment::GrpcPort();
  s.grpc.serverShutdownDeadlineMs = 10000;
  s.grpc.serverMaxNumberOfRpcs = 2147483647;
  s.grpc.clientRpcTimeoutMs = 5000;
  s.sd.endpoints = Environment::EtcdUrl();
  s.sd.etcdPrefix = Environment::EtcdPrefix();
  s.sd.serverTypeFiltersStr = velmora::SerializeServerTypeFilters({"metagame"});
  s.sd.heartbeatTTLSec = 30;
  s.sd.logHeartbeat = 0;
  s.sd.logServerSync = 0;
  s.sd.logServerDetails = 0;
  s.sd.syncServersIntervalSec = 60;
  s.sd.maxNumberOfRetries = 20;
  s.server = {Environment::ServerId(), "game", "{}", HostName(), 0};
  s.stack = Environment::Stack();
  s.logLevel = velmora::NativeLogLevel::Info;
  s.deliveryLimitSeconds = Environment::EndMatchRetrySeconds();
  return s;
}

// The payload is dropped here and only `what` is logged, so `what` must say enough to redo the
// call by hand.
void IVelmoraServer::Deliver(const std::string& remote, const std::string& method, std::string,
                             std::string what) {
  Logger::Error("[VelmoraServer] No metagame server to take metagame.{0}.{1}; for an operator to book: {2}", remote,
                method, what);
}

// settings_ is declared before peers_ and so is built first; the stack must be read from it, as
// the argument has been moved from.
VelmoraServer::VelmoraServer(VelmoraServerSettings settings)
    : settings_(std::move(settings)), peers_("metagame", settings_.stack) {}

// Terminates the cluster while peers_, which the join listener writes to, still exists. After
// OnDestroy this is a second call.
VelmoraServer::~VelmoraServer() { Leave(); }

// Doubles one second failures - 1 times: 5 gives 16, while 6 gives 32 and is cut to 30. The loop
// stops at 30, so a large count cannot overflow the delay; 0 gives 1.
float VelmoraServer::RetryDelay(int failures) {
  float delay = 1.0f;
  for (int i = 1; i < failures && delay < 30.0f; ++i) delay *= 2.0f;
  return std::min(delay, 30.0f);
}

// A delivery ages even while its call is in flight, but its limit is checked only when the next
// attempt falls due, so the closing log line can come later than deliveryLimitSeconds.
void VelmoraServer::Update() {
  const float dt = Time::unscaledDeltaTime();
  for (const auto& delivery : deliveries_) {
    delivery->elapsed += dt;
    if (delivery->inFlight || delivery->done) continue;
    delivery->retryIn -= dt;
    if (delivery->retryIn > 0.0f) continue;
    if (delivery->elapsed >= settings_.deliveryLimitSeconds) {
      Logger::Error("[VelmoraServer] No metagame server took metagame.{0}.{1} within {2} s; for an operator to book: {3}",
                    delivery->remote, delivery->method, settings_.deliveryLimitSeconds, delivery->what);
      delivery->done = true;
      continue;
    }
    // The continuation in Attempt changes the record but not deliveries_, so this loop's iterators
    // stay valid; finished records are erased after it.
    Attempt(delivery);
  }
  std::erase_if(deliveries_, [](const auto& d) { return d->done; });
  // failures_ is 0 before the first Join and after a successful one, so frames retry a failed join
  // but never make the first attempt.
  if (failures_ == 0 || Joined()) return;
  retryIn_ -= dt;
  if (retryIn_ <= 0.0f) Join();
}

// An error without the prefix, such as "No metagame servers available", counts as unanswered. "RPC
// call failed: (CV-CURR-000: ...)" yields the code CV-CURR-000, a refusal. A time-out does not
// prove that the server did nothing, so a retried payload may arrive twice.
bool VelmoraServer::Unanswered(const std::string& error) {
  // A server's refusal reads "RPC call failed: (CODE: message)"; a time-out or an unavailable server is worth a retry.
  const std::string refused = "RPC call failed: (";
  if (error.rfind(refused, 0) != 0) return true;
  const std::string code = error.substr(refused.size(), error.find(':', refused.size()) - refused.size());
  return code == "TIMEOUT" || code == "UNAVAILABLE";
}

// Sends nothing itself: the record starts as if one attempt had failed, so Update makes the first
// try after 1 s and waits 2, 4, 8 s after later failures.
void VelmoraServer::Deliver(const std::string& remote, const std::string& method, std::string payload,
                            std::string what) {
  auto delivery = std::make_shared<Delivery>();
  delivery->remote = remote;
  delivery->method = method;
  delivery->payload = std::move(payload);
  delivery->what = std::move(what);
  delivery->failures = 1;
  delivery->retryIn = RetryDelay(1);
  deliveries_.push_back(std::move(delivery));
}

// The continuation shares ownership of the record and does not touch the server, so the record
// outlives its place in deliveries_. inFlight keeps Update from sending a second copy meanwhile.
void VelmoraServer::Attempt(const std::shared_ptr<Delivery>& delivery) {
  delivery->inFlight = true;
  RpcBytes(delivery->remote, delivery->method, delivery->payload)
      .ContinueWith([delivery](const Task<std::string>& call) {
        delivery->inFlight = false;
        const auto error = call.Exception();
        if (!error) {
          Logger::Get()->Debug("[VelmoraServer] metagame.{0}.{1} went through after {2} failed attempts",
                               delivery->remote, delivery->method, delivery->failures);
          delivery->done = true;
          return;
        }
        std::string why = "unknown error";
        // An exception_ptr has to be rethrown to read its text. One not derived from
        // std::exception keeps "unknown error", which Unanswered treats as worth a retry.
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          why = e.what();
        } catch (...) {
        }
        if (!Unanswered(why)) {
          Logger::Error("[VelmoraServer] A metagame server refused metagame.{0}.{1}: {2}; for an operator: {3}",
                        delivery->remote, delivery->method, why, delivery->what);
          delivery->done = true;
          return;
        }
        ++delivery->failures;
        delivery->retryIn = RetryDelay(delivery->failures);
      });
}

bool VelmoraServer::Join() {
  if (Joined()) return true;
  auto listener = [this](velmora::ServiceDiscoveryAction action, const velmora::Server& server) {
    peers_.HandleServiceDiscovered(action, server);
  };
  try {
    if (settings_.grpcEnabled) {
      cluster_.Initialize(settings_.grpc, settings_.sd, settings_.server, settings_.logLevel, listener, "");
    } else {
      cluster_.Initialize(settings_.nats, settings_.sd, settings_.server, settings_.logLevel, listener, "");
    }
  } catch (const velmora::ClusterError& e) {
    // Until a retry succeeds every call finds no member.
    ++failures_;
    retryIn_ = RetryDelay(failures_);
    Logger::Error("[VelmoraServer] Could not join the cluster: {0}; retrying in {1} s", e.what(), retryIn_);
    return false;
  }
  if (failures_ > 0) Logger::Get()->Debug("[VelmoraServer] Joined the cluster after {0} failed attempts", failures_);
  failures_ = 0;
  return true;
}

void VelmoraServer::Leave() { cluster_.Terminate(); }

void VelmoraServer::RegisterRemote(const std::string& remote, const std::string& method,
                                   velmora::RemoteHandler handler) {
  cluster_.RegisterRemote(settings_.server.type + "." + remote + "." + method, std::move(handler));
}

// The callback's copy of `done` shares its state with the original, so the callback may run before
// this returns, as it does when no peer is known.
Task<std::string> VelmoraServer::RpcBytes(const std::string& remote, const std::string& method, std::string payload) {
  TaskCompletionSource<std::string> done;
  peers_.Rpc(cluster_, remote, method, velmora::Bytes(payload.begin(), payload.end()),
             [done](velmora::RpcResult result) mutable {
               if (result.ok) {
                 done.TrySetResult(std::string(result.payload.begin(), result.payload.end()));
               } else {
                 done.TrySetException(std::make_exception_ptr(velmora::ClusterError(result.error)));
               }
             });
  return done.GetTask();
}

std::string EmbeddedVelmoraServer::Answer(const std::string& remote, const std::string& method,
                                          const std::string& payload, std::size_t maxHumans) {
  if (remote == "matchRemote" && method == "getMatchInfo") {
    protos::GetMatchInfoArgs args;
    if (!args.ParseFromString(payload)) throw velmora::ClusterError("RPC call failed: (BAD_REQUEST: unreadable arguments)");
    std::vector<std::string> humans;
    const std::string& id = args.matchid();
    // Empty names are skipped, so "alice,,bob" gives two humans and an empty id gives none. The
    // end of the string acts as a last comma, which puts start past the size and ends the loop.
    for (std::size_t start = 0; start <= id.size();) {
      std::size_t comma = id.find(',', start);
      if (comma == std::string::npos) comma = id.size();
      if (comma > start) humans.push_back(id.substr(start, comma - start));
      start = comma + 1;
      // Stops at the first name over the limit and counts the rest by commas instead of storing
      // them. With a limit of 10 and 2000 names, 11 are held and the rest has 1988 commas: 11 + 1
      // + 1988 = 2000. start may be one past the end, hence the min.
      if (humans.size() > maxHumans) {
        const auto rest = id.begin() + static_cast<std::ptrdiff_t>(std::min(start, id.size()));
        const std::size_t named =
            humans.size() + (rest == id.end() ? 0 : 1 + static_cast<std::size_t>(std::count(rest, id.end(), ',')));
        throw velmora::ClusterError("RPC call failed: (BAD_REQUEST: the match id names " + std::to_string(named) +
                           " players; at most " + std::to_string(maxHumans) + " can connect)");
      }
    }
    protos::GetMatchInfoResponse response;
    const std::size_t seats = std::max<std::size_t>(6, humans.size());
    for (std::size_t i = 0; i < seats; ++i) {
      protos::MatchPlayer* player = response.mutable_matchinfo()->add_players();
      if (i < humans.size()) {
        player->set_id(humans[i]);
        player->set_name(humans[i]);
      } else {
        // Bots are numbered from 1 after the humans: with two humans, seat index 2 becomes Bot1.
        player->set_name("Bot" + std::to_string(i + 1 - humans.size()));
      }
      player->set_attacker(i % 2 == 0);
      // The default loadout every seat brings: three missile kinds and flares.
      for (const char* missile : {"missile_fast", "missile_strong", "missile_tracking"}) {
        protos::Consumable* item = player->add_missiles();
        item->set_itemid(missile);
        item->set_amount(3);
      }
      protos::Consumable* flares = player->add_countermeasures();
      flares->set_itemid("flare");
      flares->set_amount(5);
    }
    // The scoring a real backend configures; without it every result is 0.
    response.set_config(
        R"({"Scores": {"AttackerScorePerKill": 100, "AttackerScorePerFirstKill": 50, "AttackerScorePerStreak": 25, )"
        R"("AttackerScorePerAssist": 50, "AttackerScorePerTarget": 75, "AttackerScorePerObjective": 250, )"
        R"("DefenderScorePerKill": 100, "DefenderScorePerFirstKill": 50, "DefenderScorePerStreak": 25, )"
        R"("DefenderScorePerAssist": 50, "DefenderScorePerTargetSecured": 25, "DefenderScorePerObjectiveSecured": 150, )"
        R"("MatchFinishedSoftCurrencyReward": 100}})");
    return response.SerializeAsString();
  }
  if (remote == "matchRemote" && method == "endMatch") return protos::EndMatchResponse().SerializeAsString();
  if (remote == "matchRemote" && method == "instantRespawn") return protos::Response().SerializeAsString();
  throw velmora::ClusterError("RPC call failed: (NOT_FOUND: no route metagame." + remote + "." + method + ")");
}

// Turns what Answer throws into a failed task, so callers handle errors just as they do with the
// cluster.
Task<std::string> EmbeddedVelmoraServer::RpcBytes(const std::string& remote, const std::string& method,
                                                  std::string payload) {
  try {
    return Task<std::string>::FromResult(Answer(remote, method, payload, maxHumans));
  } catch (...) {
    return Task<std::string>::FromException(std::current_exception());
  }
}

}  // namespace cv
