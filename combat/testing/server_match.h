#pragma once
// A whole server match of computer-flown jets for tests and benchmarks: its
// own runtime on a manual clock and its own physics, the router on a wire
// that only counts bytes, and a backend that accepts every result. Jets of
// even index attack.
#include <cstdint>
#include <memory>
#include <string>

#include "combat/match/match_controller_server.h"
#include "combat/match/server_match_scene.h"
#include "match/net/router.h"
#include "match/net/transport.h"
#include "match/server/velmora_server.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace cv::testing {

struct ServerMatchSetup {
  std::int32_t jets = 8;
  std::uint32_t seed = 1;  // the pilots' draws
  // Every seat takes the default missiles and flares at their per-match
  // maximum; otherwise only the guns.
  bool defaultLoadouts = false;
  float convoyEta = 400.0f;  // long enough to go on sailing through a run
  std::int32_t lives = 1000;  // nobody runs out: the match lasts the run
};

class ServerMatch {
 public:
  static constexpr double kFrame = 0.025;  // one frame per tick

  explicit ServerMatch(const ServerMatchSetup& setup);
  ~ServerMatch();
  ServerMatch(const ServerMatch&) = delete;
  ServerMatch& operator=(const ServerMatch&) = delete;

  // One frame, then the physics step.
  void Step();

  MatchControllerServer* controller() const { return controller_; }
  // What the server would have sent so far to each device.
  std::uint64_t SentBytes() const { return wire_.bytes; }

 private:
  class CountingWire final : public Transport {
   public:
    void Send(std::span<const std::uint8_t> data, DeliveryMode) override { bytes += data.size(); }
    std::uint64_t bytes = 0;
  };
  class AcceptingBackend final : public IVelmoraServer {
   public:
    Task<std::string> RpcBytes(const std::string&, const std::string&, std::string) override;
  };

  CountingWire wire_;
  Router router_;
  AcceptingBackend backend_;
  RandomSource random_;
  ServerMatchSceneOptions options_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<Physics> physics_;
  MatchControllerServer* controller_ = nullptr;
};

}  // namespace cv::testing
