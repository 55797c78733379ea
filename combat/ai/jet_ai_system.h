#pragma once
// The computer pilot of a jet: writes the jet's stick and throttle and asks
// for missiles where a player's controls would, so the input pipeline turns
// its decisions into ticks like any other input. It steps once per tick of
// frame time, as the server's frames do: a slow frame runs the steps it
// spans (the throttle eases in per step), a fast one that spans none runs
// none. The state machine and the arithmetic are in jet_ai_logic.h.
#include "combat/ai/jet_ai_logic.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/jets/targeting.h"
#include "match/net/input_component.h"

namespace cv {

class JetMissileSystem;
class MissileComponent;

// The pilot's state on the jet; its timer grows by the frame time.
class JetAIStateComponent : public Component {
 public:
  JetAIStateMachine machine;

  JetAIStateType CurrentState() const { return machine.CurrentState(); }
  float StateTimer() const { return machine.StateTimer(); }
  Event<JetAIStateType>& CurrentStateChanged() { return machine.CurrentStateChanged; }

 protected:
  void Update() override;
};

class JetAISystem : public JetSystem, private IJetAITargetChooser {
 public:
  // Authored.
  const JetWeaponData* jetWeaponData = nullptr;
  const EnemyBehaviourData* enemyBehaviourData = nullptr;
  RandomSource* random = nullptr;  // the process-wide source when unset

  TargetableComponent* CurrentTarget() const { return currentTarget_.Get(); }
  JetAIStateComponent* StateComponent() const { return state_.Get(); }

  // Looks the components up; attackers start pursuing the convoy, the others
  // tailing (without entry actions: no variance, idle point at the origin).
  void SystemSetup() override;
  void SystemUpdate() override;
  void SetEndedMatchBehavior();

  // Layers the look-ahead ray tests.
  static std::int32_t CollisionMask();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Step();
  void UpdateMovement();
  void CheckState();
  void CheckWeaponTarget();
  bool ChooseClosestConvoyTarget() override;
  bool ChooseClosestEnemy() override;
  // A target whose targetable is gone or switched off (a dead jet, a fallen
  // ship part) is dropped so the pilot does not chase it.
  void DropDisabledTarget();
  const EnemyBehaviourConfig& Config() const;
  bool IsAttacker() const;

  Ref<InputComponent> input_;
  Ref<PhysicsComponent> physics_;
  Ref<TargetComponent> target_;
  Ref<JetMissileSystem> missiles_;
  Ref<JetAIStateComponent> state_;
  Ref<TeamComponent> team_;
  Ref<TargetableComponent> currentTarget_;
  EventSubscription<MissileComponent*, std::int32_t> shot_;
  double pending_ = 0.0;  // frame time not yet stepped
};

// Gives an assembled jet a computer pilot, switched off: adds the state
// component and the system, joins it to the jet's systems and sets it up.
JetAISystem* AttachJetAI(GameObject& jet, const JetWeaponData* jetWeaponData,
                         const EnemyBehaviourData* enemyBehaviourData, RandomSource* random = nullptr);

}  // namespace cv
