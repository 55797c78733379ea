#pragma once
// The own jet's input, sent to the server: every flushed snapshot goes out
// in one unreliable datagram with the 3 before it (stamped with the flush
// tick, not the tick + 4 the device applies it at), so one datagram in four
// arriving is enough. Actions go reliable, once.
#include <cstdint>
#include <deque>
#include <string>

#include "match/net/input_component.h"
#include "match/net/router.h"
#include "platform/scene/object.h"

namespace cv {

class InputSyncSystem : public Component {
 public:
  static constexpr std::size_t BufferSize = 4;

  InputSyncSystem() = default;
  InputSyncSystem(const InputSyncSystem& other)
      : Component(other), router(other.router), routeSync(other.routeSync), routeAutoDestruct(other.routeAutoDestruct),
        routeShootMissile(other.routeShootMissile), routeUseFlare(other.routeUseFlare),
        routeUseEnhancement(other.routeUseEnhancement) {}

  Router* router = nullptr;
  std::deque<Rpc> buffer;
  std::string routeSync, routeAutoDestruct, routeShootMissile, routeUseFlare, routeUseEnhancement;

  // Routes of the jet with this roster index.
  void Initialize(std::int32_t id);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void HandleFlush(const InputComponent::Snapshot& snapshot);

  Ref<InputComponent> component_;
  EventSubscription<const InputComponent::Snapshot&> flush_;
  EventSubscription<> autoDestruct_;
  EventSubscription<std::int32_t, std::int32_t> shootMissile_;
  EventSubscription<> useFlare_;
  EventSubscription<const std::string&> useEnhancement_;
};

}  // namespace cv
