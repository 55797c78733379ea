/*
 * Keeps this member's record in etcd under a lease and mirrors the other members' records, telling
 * listeners what changed. Start registers and syncs once on the calling thread, then starts the
 * thread on which Run renews the lease, registers again after an expiry and syncs periodically.
 * Stop joins that thread before it gives up the lease. emitMutex_ covers the listeners and the
 * order of reports, serversMutex_ the server map; where both are needed, emitMutex_ is taken
 * first.
 */
#include "platform/cluster/service_discovery.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

namespace cv::velmora {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kRetryDelay = std::chrono::milliseconds(100);
// After a failed keep-alive, try again well before the lease can run out.
constexpr auto kKeepAliveRetry = std::chrono::milliseconds(250);

std::string ServersPrefix(const std::string& prefix) { return prefix + "servers/"; }

}  // namespace

// The prefix is used as it stands: "p/" with type "game" and id "g1" gives "p/servers/game/g1".
std::string ServerRecordKey(const std::string& prefix, const Server& server) {
  return ServersPrefix(prefix) + server.type + "/" + server.id;
}

std::string ServerRecordJson(const Server& server, const std::string& grpcAddress) {
  Json json{{"id", server.id},
            {"type", server.type},
            {"metadata", server.metadata},
            {"hostname", server.hostname},
            {"frontend", server.frontend}};
  // Left out when empty; ParseServerRecord reads a missing address back as empty.
  if (!grpcAddress.empty()) json["grpcAddress"] = grpcAddress;
  // Compact output. Invalid UTF-8 is replaced by the replacement character, where the default
  // would throw.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Only id and type are required. Other fields that are missing keep their defaults, so records
// from members that write fewer fields still count.
std::optional<Server> ParseServerRecord(const std::string& text, std::string* grpcAddress) {
  Json json = Json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  auto id = json.find("id");
  auto type = json.find("type");
  if (id == json.end() || !id->is_string() || type == json.end() || !type->is_string()) {
    return std::nullopt;
  }
  Server server;
  server.id = id->get<std::string>();
  server.type = type->get<std::string>();
  if (auto it = json.find("metadata"); it != json.end()) {
    // Written as JSON text; a member that wrote an object is read the same.
    server.metadata = it->is_string() ? it->get<std::string>() : it->dump();
  }
  if (auto it = json.find("hostname"); it != json.end() && it->is_string()) {
    server.hostname = it->get<std::string>();
  }
  if (auto it = json.find("frontend"); it != json.end()) {
    // Booleans and integers both end up as 0 or 1; 7 is read as 1.
    if (it->is_boolean()) server.frontend = it->get<bool>() ? 1 : 0;
    if (it->is_number_integer()) server.frontend = it->get<std::int32_t>() != 0 ? 1 : 0;
  }
  if (grpcAddress != nullptr) {
    auto it = json.find("grpcAddress");
    *grpcAddress = it != json.end() && it->is_string() ? it->get<std::string>() : "";
  }
  return server;
}

ServiceDiscovery::ServiceDiscovery(SDConfig config, Server self, const ClusterLog& log, std::string grpcAddress)
    : config_(std::move(config)),
      self_(std::move(self)),
      log_(log),
      grpcAddress_(std::move(grpcAddress)),
      etcd_(config_.endpoints) {}

ServiceDiscovery::~ServiceDiscovery() { Stop(true); }

bool ServiceDiscovery::Start(std::string* error) {
  Json filters = Json::parse(config_.serverTypeFiltersStr, nullptr, false);
  // An empty array passes and means that every type is wanted.
  if (!filters.is_array() ||
      !std::all_of(filters.begin(), filters.end(), [](const Json& f) { return f.is_string(); })) {
    *error = "serverTypeFilters is not a JSON array of strings";
    return false;
  }
  typeFilters_.clear();
  for (const Json& f : filters) typeFilters_.push_back(f.get<std::string>());
  if (config_.heartbeatTTLSec < 1) {
    *error = "heartbeatTTLSec must be at least 1";
    return false;
  }

  int attempts = std::max(1, config_.maxNumberOfRetries);
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    // If only Sync failed, the next attempt finds leaseId_ set and writes the record again under
    // the same lease.
    if (Register() && Sync()) {
      // Started last: from here until Stop has joined it, the lease fields belong to this thread,
      // which is why they have no lock.
      thread_ = std::thread([this] { Run(); });
      return true;
    }
    log_.Write(NativeLogLevel::Warn, "[Cluster] etcd not ready (attempt " + std::to_string(attempt) +
                                         "): " + etcd_.LastError());
    if (attempt < attempts) std::this_thread::sleep_for(kRetryDelay);
  }
  *error = "could not join service discovery: " + etcd_.LastError();
  registered_ = false;
  // Takes back a record that was written before a later step failed, so peers do not see a member
  // that never joined.
  if (leaseId_ != 0) etcd_.RevokeLease(leaseId_);
  leaseId_ = 0;
  return false;
}

// Must not run in a listener called on the discovery thread, which would then join itself. A
// second call finds no thread and no lease and does nothing more.
void ServiceDiscovery::Stop(bool revokeLease) {
  {
    // Set under the lock, so that Run cannot miss the signal between testing the flag and going to
    // sleep.
    std::lock_guard lock(stopMutex_);
    stop_ = true;
  }
  stopSignal_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Revoking deletes the record at once; without it, peers keep seeing this member until the lease
  // runs out.
  if (leaseId_ != 0 && revokeLease) {
    if (!etcd_.RevokeLease(leaseId_)) {
      log_.Write(NativeLogLevel::Warn, "[Cluster] Could not revoke the discovery lease: " + etcd_.LastError());
    }
  }
  leaseId_ = 0;
  registered_ = false;
}

// The record is tied to the lease, so etcd removes it by itself if this process dies and stops
// renewing.
bool ServiceDiscovery::Register() {
  if (leaseId_ == 0) {
    auto lease = etcd_.GrantLease(config_.heartbeatTTLSec);
    if (!lease) return false;
    leaseId_ = *lease;
  }
  registered_ =
      etcd_.Put(ServerRecordKey(config_.etcdPrefix, self_), ServerRecordJson(self_, grpcAddress_), leaseId_);
  return registered_;
}

bool ServiceDiscovery::Wanted(const Server& server) const {
  if (server.id == self_.id) return false;
  if (typeFilters_.empty()) return true;
  return std::find(typeFilters_.begin(), typeFilters_.end(), server.type) != typeFilters_.end();
}

bool ServiceDiscovery::Sync() {
  auto records = etcd_.RangePrefix(ServersPrefix(config_.etcdPrefix));
  // Returns before servers_ is touched, so an etcd outage does not report every member as removed.
  if (!records) return false;
  std::map<std::string, Listed> listed;
  for (auto& kv : *records) {
    std::string grpcAddress;
    auto server = ParseServerRecord(kv.value, &grpcAddress);
    if (!server) {
      log_.Write(NativeLogLevel::Warn, "[Cluster] Ignoring a malformed server record at " + kv.key);
      continue;
    }
    if (Wanted(*server)) listed.emplace(kv.key, Listed{std::move(*server), std::move(grpcAddress)});
  }

  // Held from the comparison to the last report, so a listener added meanwhile sees a change
  // either in its replay or as an event, not both.
  std::lock_guard emit(emitMutex_);
  std::vector<Server> removed;
  std::vector<Server> added;
  {
    // Released before the listeners run, which lets them call Servers or GrpcAddressOf.
    std::lock_guard lock(serversMutex_);
    // A member that came back at another address is reported removed and added.
    for (auto& [key, entry] : servers_) {
      auto it = listed.find(key);
      if (it == listed.end() || !(it->second == entry)) removed.push_back(entry.server);
    }
    for (auto& [key, entry] : listed) {
      auto it = servers_.find(key);
      if (it == servers_.end() || !(it->second == entry)) added.push_back(entry.server);
    }
    servers_ = std::move(listed);
  }
  if (config_.logServerSync) {
    log_.Write(NativeLogLevel::Info, "[Cluster] Synced servers: " + std::to_string(added.size()) +
                                         " added, " + std::to_string(removed.size()) + " removed");
  }
  auto report = [&](ServiceDiscoveryAction action, const Server& server) {
    if (config_.logServerDetails) {
      log_.Write(NativeLogLevel::Info,
                 std::string("[Cluster] Server ") +
                     (action == ServiceDiscoveryAction::ServerAdded ? "added: " : "removed: ") +
                     ServerRecordJson(server));
    }
    for (auto& [token, listener] : listeners_) {
      // One failing listener must not keep the event from the others.
      try {
        listener(action, server);
      } catch (const std::exception& e) {
        log_.Write(NativeLogLevel::Error, std::string("[Cluster] Discovery listener failed: ") + e.what());
      }
    }
  };
  // Removals go first: for a changed record, the reverse order would make a listener that tracks
  // ids drop the new entry.
  for (const Server& server : removed) report(ServiceDiscoveryAction::ServerRemoved, server);
  for (const Server& server : added) report(ServiceDiscoveryAction::ServerAdded, server);
  return true;
}

void ServiceDiscovery::Run() {
  // A third of the TTL leaves room for failed renewals: 10 seconds gives 3333 ms.
  const auto keepAlivePeriod =
      std::max(std::chrono::milliseconds(100), std::chrono::milliseconds(config_.heartbeatTTLSec * 1000 / 3));
  const auto syncPeriod = std::chrono::seconds(std::max(1, config_.syncServersIntervalSec));
  auto nextKeepAlive = Clock::now() + keepAlivePeriod;
  auto nextSync = Clock::now() + syncPeriod;

  std::unique_lock lock(stopMutex_);
  while (!stop_) {
    // True only when stopping; otherwise the earlier of the two deadlines has come.
    if (stopSignal_.wait_until(lock, std::min(nextKeepAlive, nextSync), [&] { return stop_; })) break;
    // Unlocked during the etcd calls, so Stop can set its flag at once, though its join still
    // waits for them.
    lock.unlock();
    auto now = Clock::now();
    if (now >= nextKeepAlive) {
      if (registered_) {
        auto ttl = etcd_.KeepAlive(leaseId_);
        // No value means the call failed, and the lease is kept and tried again soon; a TTL of 0
        // means the lease is gone.
        if (!ttl) {
          log_.Write(NativeLogLevel::Warn, "[Cluster] Lease keep-alive failed: " + etcd_.LastError());
        } else {
          if (config_.logHeartbeat) {
            log_.Write(NativeLogLevel::Info, "[Cluster] Lease keep-alive, TTL " + std::to_string(*ttl));
          }
          if (*ttl == 0) {
            // The lease ran out (etcd was out of reach too long): join again.
            log_.Write(NativeLogLevel::Warn, "[Cluster] Discovery lease expired; registering again");
            leaseId_ = 0;
            registered_ = false;
          }
        }
        nextKeepAlive = now + (ttl && registered_ ? keepAlivePeriod : kKeepAliveRetry);
      }
      // Reached right after an expiry and again on later rounds while registering keeps failing.
      if (!registered_) {
        if (!Register()) log_.Write(NativeLogLevel::Warn, "[Cluster] Registering failed: " + etcd_.LastError());
        nextKeepAlive = now + (registered_ ? keepAlivePeriod : kKeepAliveRetry);
      }
    }
    if (now >= nextSync) {
      if (!Sync()) log_.Write(NativeLogLevel::Warn, "[Cluster] Server sync failed: " + etcd_.LastError());
      nextSync = now + syncPeriod;
    }
    lock.lock();
  }
}

// Replays the known servers as added, on the calling thread, before the listener is stored. If the
// listener throws here, the exception reaches the caller and nothing is stored.
int ServiceDiscovery::AddListener(ServiceDiscoveryListener listener) {
  std::lock_guard emit(emitMutex_);
  for (const Server& server : Servers()) listener(ServiceDiscoveryAction::ServerAdded, server);
  int token = nextToken_++;
  listeners_.emplace(token, std::move(listener));
  return token;
}

// Waits for a report in progress on another thread, so the listener is not called once this
// returns.
void ServiceDiscovery::RemoveListener(int token) {
  std::lock_guard emit(emitMutex_);
  listeners_.erase(token);
}

std::vector<Server> ServiceDiscovery::Servers() const {
  std::lock_guard lock(serversMutex_);
  std::vector<Server> result;
  result.reserve(servers_.size());
  for (auto& [key, entry] : servers_) result.push_back(entry.server);
  return result;
}

// Searches by id because the map's keys also contain the type. A member without an address counts
// as not found.
std::optional<std::string> ServiceDiscovery::GrpcAddressOf(const std::string& serverId) const {
  std::lock_guard lock(serversMutex_);
  for (auto& [key, entry] : servers_) {
    if (entry.server.id == serverId && !entry.grpcAddress.empty()) return entry.grpcAddress;
  }
  return std::nullopt;
}

}  // namespace cv::velmora
