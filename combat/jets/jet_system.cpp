/*
 * Builds a jet's visual model and runs the systems attached to it. Setup must come first: it makes
 * the model, gives each system the visuals and data, and only then sets the flag that Update waits
 * for. Pausing stops the stepping and is passed on to the systems and the model's particles.
 */
#include "combat/jets/jet_system.h"

#include "shell/log/logger.h"
#include "combat/health/health_component.h"
#include "platform/scene/templates.h"

namespace cv {

void SystemsController::Update() {
  if (!initialized || isPaused) return;
  for (JetSystem* system : jetSystems)
    if (system->isActiveAndEnabled()) system->SystemUpdate();
}

void JetSystemsController::Awake() {
  SystemsController::Awake();
  healthComponent_ = GetComponent<HealthComponent>();
  teamComponent_ = GetComponent<TeamComponent>();
}

void JetSystemsController::Setup(std::shared_ptr<GameplayJetData> gameplayJetData) {
  gameplayJetData_ = gameplayJetData;
  // Set up again (a loadout known only after the scene built the jet): the
  // new data's model replaces the earlier one.
  if (GameplayAircraftVisualsController* earlier = aircraftVisualsController_.Get()) {
    // The reference is emptied before the model is destroyed, and it stays empty when the new data
    // has no prefab.
    aircraftVisualsController_ = Ref<GameplayAircraftVisualsController>();
    DestroyImmediate(earlier->gameObject());
  }
  IGameplayAircraftVisuals* visuals = nullptr;
  if (gameplayJetData && gameplayJetData->HasPrefabData()) {
    Transform* parent = jetDisplacement ? jetDisplacement.Get() : transform();
    GameObject* model = Templates::Instantiate(gameplayJetData->aircraftPrefabData->gameplayPrefab, parent);
    GameplayAircraftVisualsController* controller = model ? model->GetComponent<GameplayAircraftVisualsController>() : nullptr;
    if (controller) {
      controller->Setup(gameObject());
      visuals = controller;
    } else {
      Logger::Error("[JetSystemsController] Aircraft template {0} has no visuals controller",
                    gameplayJetData->aircraftPrefabData->gameplayPrefab);
    }
    aircraftVisualsController_ = controller;
  }
  jetSystems = gameObject()->GetComponents<JetSystem>();
  for (JetSystem* system : jetSystems) {
    // Without a usable model visuals is null here, so a SystemSetup has to check it before use.
    system->Initialize(visuals, gameplayJetData);
    system->SystemSetup();
  }
  initialized = true;
}

void JetSystemsController::SetPause(bool pause) {
  isPaused = pause;
  if (aircraftVisualsController_) aircraftVisualsController_->SetPauseParticles(pause);
  // Disabled systems are told too, though Update skips them, so one enabled during a pause has
  // already heard of it.
  for (JetSystem* system : jetSystems) system->OnPause(pause);
}

HealthComponent* JetSystemsController::GetHealthComponent() const { return healthComponent_.Get(); }

}  // namespace cv
