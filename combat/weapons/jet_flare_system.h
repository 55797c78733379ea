#pragma once
// Releases a flare when the jet's input asks for one: dropped (not queued)
// while the cool-down runs or when none are left. The cool-down counts down
// with the frame time.
#include "combat/jets/jet_system.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/weapons/flare_component.h"
#include "match/net/input_component.h"

namespace cv {

class JetFlareSystem : public JetSystem {
 public:
  const FlareData* flareData = nullptr;  // authored
  Ref<InputComponent> inputComponent;
  Ref<FlareComponent> flareComponent;

  void Shoot();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { useFlare_.Reset(); }
  void Update() override;

 private:
  EventSubscription<> useFlare_;
};

}  // namespace cv
