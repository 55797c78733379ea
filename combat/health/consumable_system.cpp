/*
 * Tallies by id what three sibling components report as used. SystemSetup finds the siblings and
 * clears the tally, Subscribe routes their events into Count, and OnDisable drops the
 * subscriptions but keeps the tally.
 */
#include "combat/health/consumable_system.h"

#include "combat/health/jet_enhancement_system.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/missile_reload_component.h"

namespace cv {

void ConsumableSystem::SystemSetup() {
  missileReloadComponent = GetComponent<MissileReloadComponent>();
  flareComponent = GetComponent<FlareComponent>();
  enhancementSystem = GetComponent<JetEnhancementSystem>();
  usedConsumables_.clear();
  // An OnEnable that ran before setup found empty references and subscribed to nothing, so an
  // enabled system subscribes here; a disabled one waits for OnEnable.
  if (isActiveAndEnabled()) Subscribe();
}

void ConsumableSystem::Subscribe() {
  OnDisable();
  auto count = [this](const std::string& id) { Count(id); };
  if (MissileReloadComponent* reload = missileReloadComponent.Get())
    missileShot_ = EventSubscription<const std::string&>(reload->OnShot, count);
  if (FlareComponent* flares = flareComponent.Get())
    flareShot_ = EventSubscription<const std::string&>(flares->OnShot, count);
  if (JetEnhancementSystem* enhancements = enhancementSystem.Get())
    enhancementApplied_ = EventSubscription<const std::string&>(enhancements->OnEnhancementApplied, count);
}

void ConsumableSystem::OnDisable() {
  missileShot_.Reset();
  flareShot_.Reset();
  enhancementApplied_.Reset();
}

void ConsumableSystem::Count(const std::string& id) {
  if (id.empty()) return;
  usedConsumables_[id] += 1;
}

// Matches the text anywhere in the id: from missile_default 4 and flare 2, only flare 2 remains.
std::map<std::string, int> ConsumableSystem::ReportedConsumables(const std::map<std::string, int>& used) {
  std::map<std::string, int> out;
  for (const auto& [id, count] : used)
    if (id.find("default") == std::string::npos) out.emplace(id, count);
  return out;
}

}  // namespace cv
