#pragma once
// One missile in flight: its type, speed, damage factor, who fired it and
// what it homes on. The target's missile list holds it while it homes (the
// HUD's warnings and the target's flares use that list); a miss or the
// missile's end takes it out again. A missile never picks a new target.
#include <cstdint>
#include <string>

#include "combat/data/jet_tuning_data.h"
#include "platform/core/event.h"
#include "platform/scene/game_object.h"

namespace cv {

class FlareComponent;
class TargetableComponent;

class MissileComponent : public Component {
 public:
  MissileComponent() = default;
  // A copy (from the template) has the settings, not the target.
  MissileComponent(const MissileComponent& other);

  Missile config;
  float speed = 0.0f;
  float damageMultiplier = 1.0f;
  // Ticks ahead that a replayed missile of another jet is shown (0 otherwise).
  std::int32_t predictDelay = 0;

  Event<> OnExploded;
  Event<> OnFlare;
  Event<> OnHit;
  Event<bool> OnMissed;  // deflected: a flare caused the miss

  Ref<GameObject> Shooter;
  TargetableComponent* Target() const;

  // Where it will be predictDelay ticks ahead.
  Vector3 PredictedPosition() const;
  // Leaves the old target's missile list and flares, joins the new one's.
  void SetTarget(TargetableComponent* value);
  void Explode();
  void Hit() { OnHit.Raise(); }
  void Miss(bool deflected);
  void HandleFlareShot(const std::string& flareId);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  Ref<TargetableComponent> target_;
  Ref<FlareComponent> targetFlares_;
  EventToken flareToken_ = 0;
};

}  // namespace cv
