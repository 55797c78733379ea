#pragma once
// The server side of one jet's input: takes the owning player's messages and
// schedules them RemoteDelay (16) ticks after the tick they were stamped
// with. Repeated sync copies are skipped by `nextTick`; a gap left by lost
// datagrams is filled from the next one, which carries the last 4 flushes
// oldest first.
//
// A device's tick and values are not trusted: a message stamped more than a
// second past the server's tick is dropped (it would otherwise shut out the
// player's real input until the match reached it), and every input value is
// clamped to its range before any system sees it.
#include <cstdint>
#include <string>

#include "match/net/input_component.h"
#include "match/net/match_routes.h"
#include "match/net/router.h"
#include "platform/scene/object.h"

namespace cv {

class InputRemoteSystem : public Component {
 public:
  static constexpr std::int32_t RemoteDelay = netcode::ServerInputDelay;
  static constexpr std::int32_t MissileRush = netcode::MissileRush;
  static constexpr std::int32_t MaxTicksAhead = netcode::InputWindow;

  InputRemoteSystem() = default;
  InputRemoteSystem(const InputRemoteSystem& other) : Component(other), id(other.id) {}

  std::int32_t id = 0;
  Router* router = nullptr;
  std::int32_t peerId = -1;
  std::int32_t nextTick = 0;

  void Initialize(Router* router, std::int32_t peerId);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // True when the message is the owner's and not stamped too far ahead.
  bool Accept(const Peer& peer, std::int32_t tick, const char* route);

  Ref<InputComponent> component_;
  // One line a second at most: a device may stamp thousands of messages a
  // datagram ahead.
  std::int64_t aheadLoggedAt_ = -1;  // the server's tick of the last line
  std::int32_t aheadLeftOut_ = 0;
  Router* registeredRouter_ = nullptr;
  std::string routeSync_, routeAutoDestruct_, routeShootMissile_, routeUseFlare_, routeUseEnhancement_;
};

}  // namespace cv
