#include "metagame/requestors/closest_game_server_region_finder.h"

#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

#include "shell/log/logger.h"
#include "platform/net/host_resolver.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"

namespace cv {

std::string MatchmakingRegion::GetRegionName(GameplayRegion region) {
  return region == GameplayRegion::NorthAmerica ? "na" : "ap";
}

GameplayRegion MatchmakingRegion::GetGameplayRegion(const std::string& regionName) {
  return regionName == "na" ? GameplayRegion::NorthAmerica : GameplayRegion::AsiaPacific;
}

ClosestGameServerRegionFinder::ClosestGameServerRegionFinder() : pingService_(std::make_shared<IcmpPingService>()) {}

// A copy starts afresh: it has measured nothing and may be initialised.
ClosestGameServerRegionFinder::ClosestGameServerRegionFinder(const ClosestGameServerRegionFinder& other)
    : Component(other), pingService_(other.pingService_) {}

Ref<ClosestGameServerRegionFinder>& ClosestGameServerRegionFinder::StoredInstance() {
  static Ref<ClosestGameServerRegionFinder> instance;
  return instance;
}

ClosestGameServerRegionFinder* ClosestGameServerRegionFinder::Instance() {
  Ref<ClosestGameServerRegionFinder>& stored = StoredInstance();
  if (!stored) stored = FindObjectOfType<ClosestGameServerRegionFinder>();
  return stored.Get();
}

void ClosestGameServerRegionFinder::Initialize(MetagameMatchmakingRequestor& requestor) {
  if (initialized_) return;
  initialized_ = true;
  closestRegion_ = GameplayRegion::AsiaPacific;
  std::weak_ptr<int> life = life_;
  requestor.GetIPsPerRegion(
      [this, life](IPsPerRegion ipsPerRegion) {
        if (!life.lock()) return;
        StartRoutine(FindClosestRegion(std::move(ipsPerRegion)));
      },
      [](const std::string& code, const MetagameMetadata& metadata) {
        Logger::Error("ClosestGameServerFinder :: Initialize :: IPsPerRegion :: [code: {0}] [metadata: {1}]", code,
                      MetadataText(metadata));
      });
}

Routine ClosestGameServerRegionFinder::FindClosestRegion(IPsPerRegion ipsPerRegion) {
  pingPerRegion_.clear();
  // One region after the other: each ping is awaited before the next address is resolved.
  for (std::size_t i = 0; i < ipsPerRegion.size(); ++i) {
    if (ipsPerRegion[i].second.empty()) continue;
    co_await MeasureRegion(ipsPerRegion[i].first, ipsPerRegion[i].second.front());
  }
  ChooseClosestRegion();
}

Routine ClosestGameServerRegionFinder::MeasureRegion(std::string region, std::string host) {
  // Held by the resolver's answer too, which may come after this routine ended.
  auto answer = std::make_shared<std::optional<HostAddresses>>();
  ResolveHostAsync(host, AddressFamily::Any, [answer](HostAddresses a) { *answer = std::move(a); });
  // Plain pointers in the predicates: the frame's own handles keep them
  // alive, and GCC mishandles captures with destructors in co_await operands.
  // Named std::functions: a closure type in the frame is a
  // -Wsubobject-linkage warning in unity batches.
  const std::optional<HostAddresses>* slot = answer.get();
  const std::function<bool()> resolved = [slot] { return slot->has_value(); };
  co_await WaitUntil(resolved);

  std::unique_ptr<IPing> ping = StartPing(host, **answer);
  if (!ping) co_return;
  // No limit of our own: the service's time limit ends an unanswered ping.
  const IPing* pending = ping.get();
  const std::function<bool()> pinged = [pending] { return pending->IsDone(); };
  co_await WaitUntil(pinged);
  // A failed ping reports a negative time and gives the region none.
  if (ping->Time() >= 0.0) pingPerRegion_.emplace_back(region, ping->Time());
}

std::unique_ptr<IPing> ClosestGameServerRegionFinder::StartPing(const std::string& host,
                                                                const HostAddresses& resolved) {
  try {
    if (!resolved.error.empty()) throw std::runtime_error(resolved.error);
    if (resolved.addresses.empty()) throw std::runtime_error("no address for " + host);
    return pingService_->StartPing(resolved.addresses.front(), IPingService::DefaultTimeLimit);
  } catch (const std::exception& e) {
    Logger::Error("ClosestGameServerFinder :: FindClosestRegion :: [error: {0}]", std::string(e.what()));
    return nullptr;
  }
}

// Strictly smaller wins, so the first of equal times keeps its place.
void ClosestGameServerRegionFinder::ChooseClosestRegion() {
  double best = std::numeric_limits<double>::max();
  std::string chosen;
  for (const auto& [region, time] : pingPerRegion_) {
    if (time < best) {
      best = time;
      chosen = region;
    }
  }
  closestRegion_ = MatchmakingRegion::GetGameplayRegion(chosen);
}

}  // namespace cv
