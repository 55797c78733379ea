#pragma once
// A jet's input. Producers (the HUD's controls, the computer pilot, the
// auto-aim, the network on the server) write the live `buffer`; nothing reads
// it directly. Every 2 ticks the buffer is flushed into `snapshots` at the
// tick from which it is in force, and on each tick event the component
// replays the snapshot in force for every tick passed, one tick behind the
// clock, raising OnSnapshot for the flight, targeting and gun systems.
// One-off actions (missile, flare, enhancement, self-destruct) wait on
// `events` and run just before their tick is replayed.
//
// The device applies its own input LocalDelay (4) ticks after the flush; the
// server applies the same input netcode::ServerInputDelay (16) ticks after
// the flush tick it is stamped with, so packets up to that late change
// nothing (match/net/match_routes.h).
#include <cstdint>
#include <functional>
#include <string>

#include "match/net/clock.h"
#include "match/net/match_routes.h"
#include "match/timeline/timeline.h"
#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/scene/game_object.h"

namespace cv {

enum class InputScheme : std::int32_t { Disabled = 0, Basic = 1, Hybrid = 2 };

class InputComponent : public Component {
 public:
  // Ticks between a local flush (or local action) and the tick it takes effect.
  static constexpr std::int32_t LocalDelay = netcode::LocalInputDelay;

  struct Snapshot {
    InputScheme inputScheme = InputScheme::Disabled;
    bool invertAxisY = false;
    Vector3 rotation;        // tilt steering; z rolls (-1..1)
    Vector2 steerDirection;  // virtual stick, each axis -1..1
    bool steerActive = false;
    bool braking = false;
    float propulsion = 0.0f;  // throttle 0..1
    Vector3 targetPosition;   // where the guns aim
    std::int32_t targetId = -1;
    bool shooting = false;

    // The same input with every value brought into its range: an unknown
    // scheme is Disabled, non-finite numbers are 0, the throttle lies in
    // 0..1 and the stick and tilt axes in -1..1. Input from the network and
    // every local flush go through this before any system sees it.
    Snapshot Clamped() const;
  };

  using Action = std::function<void()>;

  InputComponent() = default;
  InputComponent(const InputComponent& other);

  Snapshot buffer;
  std::int32_t rollbackLimit = 60;
  Timeline<Snapshot> snapshots;
  Timeline<Action> events;
  std::int32_t shootMissileCount = 0;

  // The match clock; the component follows its tick event while enabled.
  Clock* GetClock() const { return clock_; }
  void SetClock(Clock* clock);

  void Flush();
  void Push(std::int32_t tick, const Snapshot& snapshot);
  // Replays ticks tick .. NetTime::tick - 1 (snapshots only, no actions).
  void Rollback(std::int32_t tick);

  void ShootMissile(std::int32_t slotIndex);
  void ShootMissile(std::int32_t slotIndex, std::int32_t shotIndex, std::int32_t tick, std::int32_t rush);
  void AutoDestruct();
  void AutoDestruct(std::int32_t tick);
  void UseFlare();
  void UseFlare(std::int32_t tick);
  void UseEnhancement(const std::string& enhancementId);
  void UseEnhancement(const std::string& enhancementId, std::int32_t tick);

  // The tick handler (public so that tests and replays can drive it).
  void OnTick(std::int32_t deltaTick);

  Event<const Snapshot&> OnFlush;
  Event<const Snapshot&> OnSnapshot;
  Event<> OnLateSnapshot;
  Event<> OnAutoDestruct;
  Event<> OnAutoDestructPushed;
  // slotIndex, shotIndex, tick, rush
  Event<std::int32_t, std::int32_t, std::int32_t, std::int32_t> OnShootMissile;
  Event<std::int32_t, std::int32_t> OnShootMissilePushed;
  Event<> OnUseFlare;
  Event<> OnUseFlarePushed;
  Event<const std::string&> OnUseEnhancement;
  Event<const std::string&> OnUseEnhancementPushed;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Replay(std::int32_t from, std::int32_t to);
  void Subscribe();

  Clock* clock_ = nullptr;
  EventSubscription<std::int32_t> tickSubscription_;
  std::vector<Timeline<Action>::Point> due_;  // reused each tick
};

}  // namespace cv
