#pragma once
// Counts every consumable a jet used in the match (missile launches, flare
// releases, applied enhancements) under its consumable id, for the
// end-of-match report.
#include <map>
#include <string>

#include "combat/jets/jet_system.h"
#include "platform/core/event.h"

namespace cv {

class FlareComponent;
class JetEnhancementSystem;
class MissileReloadComponent;

class ConsumableSystem : public JetSystem {
 public:
  Ref<MissileReloadComponent> missileReloadComponent;
  Ref<FlareComponent> flareComponent;
  Ref<JetEnhancementSystem> enhancementSystem;

  // Looks the three parts up; listens to them while enabled.
  void SystemSetup() override;

  const std::map<std::string, int>& UsedConsumables() const { return usedConsumables_; }
  // What the end-of-match report carries: the used consumables without the
  // built-in items (ids containing "default"), which no inventory counts.
  static std::map<std::string, int> ReportedConsumables(const std::map<std::string, int>& used);

 protected:
  // The parts are siblings, freed with the object: let go of their events
  // before that, not in the destructor.
  void OnEnable() override { Subscribe(); }
  void OnDisable() override;

 private:
  void Subscribe();
  void Count(const std::string& id);

  std::map<std::string, int> usedConsumables_;
  EventSubscription<const std::string&> missileShot_;
  EventSubscription<const std::string&> flareShot_;
  EventSubscription<const std::string&> enhancementApplied_;
};

}  // namespace cv
