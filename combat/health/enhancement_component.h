#pragma once
// The enhancements a jet brought into the match: per id its uses, timers and
// state (Ready -> Ongoing -> OnCooldown -> Ready, or Unavailable once the
// last use has cooled down). The match controllers fill it from the loadout;
// JetEnhancementSystem runs the timers; the HUD reads GetCurrentState.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "combat/health/enhancement_info.h"
#include "combat/health/gameplay_enhancements.h"
#include "combat/jets/components_container.h"

namespace cv {

class EnhancementComponent : public GameComponent<EnhancementComponent> {
 public:
  // The catalogue (authored); must outlive the component.
  const EnhancementData* enhancementData = nullptr;

  // Drops every entry and makes the effects builder over these parts of the jet.
  void Setup(JetMissileSystem* missileSystem, HealthComponent* healthComponent, IEnhancementEffects* effects);

  // Ids the catalogue does not know are ignored.
  void AddConsumable(const std::string& id, int amount);
  bool IsEnhancementValidToApply(const std::string& id) const;
  // The entry's effect once the entry is Ongoing; null when it could not be
  // activated (or when its kind has no effect, in which case it still is).
  std::shared_ptr<IGameplayEnhancement> ActivateEnhancement(const std::string& id);
  void UpdateCurrentEnhancementStateInfo(EnhancementInfo info);
  // The entry, or an all-zero record (Unknown) for an id the jet does not carry.
  EnhancementInfo GetCurrentState(const std::string& id) const;
  std::shared_ptr<IGameplayEnhancement> GetGameplayEnhancementById(const std::string& id) const;
  std::shared_ptr<IGameplayEnhancement> GetGameplayEnhancementEffectDirectly(const std::string& id) const;

  // Carried ids in the order they were first added.
  std::vector<std::string> EnhancementIds() const;
  const std::vector<EnhancementInfo>& Enhancements() const { return enhancementsById_; }
  int TotalEnhancementsAmount() const { return totalEnhancementsAmount_; }
  int ActiveEnhancementsAmount() const { return activeEnhancementsAmount_; }
  bool HasActiveEnhancement() const { return activeEnhancementsAmount_ > 0; }

 private:
  EnhancementInfo* Find(const std::string& id);
  const EnhancementInfo* Find(const std::string& id) const;
  const Enhancement* Record(const std::string& id) const {
    return enhancementData ? enhancementData->GetEnhancementById(id) : nullptr;
  }

  // A handful of entries: a vector keeps the order they were added in.
  std::vector<EnhancementInfo> enhancementsById_;
  int totalEnhancementsAmount_ = 0;
  int activeEnhancementsAmount_ = 0;
  std::optional<GameplayEnhancementsBuilder> gameplayEnhancementsBuilder_;
};

}  // namespace cv
