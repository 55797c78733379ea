#pragma once
// The automatic gameplay region: once per run, the round trip to the first
// game server of every region the backend lists, and the region with the
// shortest.
//
//   not initialised (NorthAmerica) ── Initialize ──> waiting for the list (AsiaPacific)
//     ── list ──> measuring, one region after the other (AsiaPacific)
//     ── done ──> the measured region (AsiaPacific when none answered)
// A failed list request leaves it waiting for good, with AsiaPacific.
//
// Addresses are resolved off the main thread, so a slow name server holds up
// no frame. The finder sets no ping time limit of its own: a ping ends when
// the ping service says it is done (its own time limit).
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/settings/settings.h"
#include "metagame/requestors/metagame_matchmaking_requestor.h"
#include "platform/net/host_resolver.h"
#include "platform/net/icmp_ping.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

// Between the settings' regions and the backend's region names.
struct MatchmakingRegion {
  // "na" for NorthAmerica, "ap" for every other value.
  static std::string GetRegionName(GameplayRegion region);
  // NorthAmerica for "na", AsiaPacific for every other name.
  static GameplayRegion GetGameplayRegion(const std::string& regionName);
};

class ClosestGameServerRegionFinder final : public Component {
 public:
  ClosestGameServerRegionFinder();
  ClosestGameServerRegionFinder(const ClosestGameServerRegionFinder& other);

  // The finder found last while it exists; else the one in the loaded
  // scenes, none when there is none.
  static ClosestGameServerRegionFinder* Instance();

  GameplayRegion ClosestRegion() const { return closestRegion_; }
  // Measured round trips in milliseconds by region name, in measuring order.
  const std::vector<std::pair<std::string, double>>& PingPerRegion() const { return pingPerRegion_; }

  // Once per finder: asks the requestor for the addresses and measures them.
  void Initialize(MetagameMatchmakingRequestor& requestor);

  // The platform's ICMP echo unless replaced (tests).
  void SetPingService(std::shared_ptr<IPingService> service) { pingService_ = std::move(service); }

 private:
  Routine FindClosestRegion(IPsPerRegion ipsPerRegion);
  Routine MeasureRegion(std::string region, std::string host);
  // Null, with the error logged, when the host did not resolve or the ping did not start.
  std::unique_ptr<IPing> StartPing(const std::string& host, const HostAddresses& resolved);
  void ChooseClosestRegion();

  static Ref<ClosestGameServerRegionFinder>& StoredInstance();

  bool initialized_ = false;
  GameplayRegion closestRegion_ = GameplayRegion::NorthAmerica;
  std::vector<std::pair<std::string, double>> pingPerRegion_;
  std::shared_ptr<IPingService> pingService_;
  // Answers of this finder's requests check it before they touch it.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace cv
