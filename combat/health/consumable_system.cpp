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
  auto count = [this](const std::string& id) { Count(id); };
  if (missileReloadComponent)
    missileShot_ = EventSubscription<const std::string&>(missileReloadComponent->OnShot, count);
  if (flareComponent) flareShot_ = EventSubscription<const std::string&>(flareComponent->OnShot, count);
  if (enhancementSystem)
    enhancementApplied_ = EventSubscription<const std::string&>(enhancementSystem->OnEnhancementApplied, count);
}

void ConsumableSystem::Count(const std::string& id) {
  if (id.empty()) return;
  usedConsumables_[id] += 1;
}

std::map<std::string, int> ConsumableSystem::ReportedConsumables(const std::map<std::string, int>& used) {
  std::map<std::string, int> out;
  for (const auto& [id, count] : used)
    if (id.find("default") == std::string::npos) out.emplace(id, count);
  return out;
}

}  // namespace cv
