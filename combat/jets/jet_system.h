#pragma once
// A jet is one scene object whose behaviour is split into jet systems
// (components deriving from JetSystem) and shared data components. The
// SystemsController on the object sets the systems up once, in attachment
// order, steps the frame-driven ones and pauses them. Which systems are
// enabled decides the jet's role; a disabled system neither steps nor
// listens (event-driven systems subscribe in OnEnable, unsubscribe in
// OnDisable).
#include <memory>
#include <string>
#include <vector>

#include "combat/jets/components_container.h"
#include "combat/jets/gameplay_jet_data.h"
#include "combat/jets/jet_components.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"

namespace cv {

class HealthComponent;

class JetSystem : public Component {
 public:
  IGameplayAircraftVisuals* gameplayAircraftVisuals = nullptr;
  std::shared_ptr<GameplayJetData> gameplayJetData;

  void Initialize(IGameplayAircraftVisuals* visuals, std::shared_ptr<GameplayJetData> data) {
    gameplayAircraftVisuals = visuals;
    gameplayJetData = std::move(data);
  }

  virtual void SystemSetup() {}
  virtual void SystemUpdate() {}
  virtual void OnPause(bool /*pause*/) {}
};

class SystemsController : public GameComponent<SystemsController> {
 public:
  bool isPaused = false;
  std::vector<JetSystem*> jetSystems;
  bool initialized = false;

  virtual void Setup(std::shared_ptr<GameplayJetData> gameplayJetData) = 0;
  virtual void SetPause(bool pause) { isPaused = pause; }

 protected:
  void Update() override;
};

class JetSystemsController : public SystemsController {
 public:
  Ref<Transform> jetDisplacement;  // the model is made under it

  HealthComponent* GetHealthComponent() const;
  TeamComponent* GetTeamComponent() const { return teamComponent_.Get(); }
  const std::shared_ptr<GameplayJetData>& GetGameplayJetData() const { return gameplayJetData_; }
  GameplayAircraftVisualsController* GetAircraftVisualsController() const { return aircraftVisualsController_.Get(); }

  // Makes the model from the data's gameplay template, then sets up every
  // jet system in attachment order: a system's SystemSetup may rely on the
  // model and on the systems before it. A second set-up replaces the model.
  void Setup(std::shared_ptr<GameplayJetData> gameplayJetData) override;
  void SetPause(bool pause) override;

 protected:
  void Awake() override;

 private:
  Ref<HealthComponent> healthComponent_;
  Ref<TeamComponent> teamComponent_;
  std::shared_ptr<GameplayJetData> gameplayJetData_;
  Ref<GameplayAircraftVisualsController> aircraftVisualsController_;
};

}  // namespace cv
