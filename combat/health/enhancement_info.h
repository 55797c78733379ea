#pragma once
// What a jet knows about one enhancement it carries: uses left, the two
// whole-second timers and the state the HUD shows.
#include <cstdint>
#include <memory>
#include <string>

#include "combat/data/enhancement_data.h"

namespace cv {

class IGameplayEnhancement;

enum class EnhancementState : std::int32_t { Unknown = 0, Ready = 1, Ongoing = 2, OnCooldown = 3, Unavailable = 4 };

struct EnhancementStateExtensions {
  // Ongoing and OnCooldown: the entry's timers are running.
  static bool IsAnActiveState(EnhancementState state) {
    return state == EnhancementState::Ongoing || state == EnhancementState::OnCooldown;
  }
};

struct EnhancementInfo {
  std::string Id;
  std::int64_t CurrentBlockedTimer = 0;  // seconds until usable again (effect + cool-down)
  std::int64_t CurrentEffectTimer = 0;   // seconds of effect left
  EnhancementState State = EnhancementState::Unknown;
  std::int64_t RemainingUses = 0;
  std::int64_t TotalEffectTime = 0;
  EnhancementType Type = EnhancementType::Attack;
  // Shared by every activation of this id; null when the kind has no effect.
  std::shared_ptr<IGameplayEnhancement> Effect;
};

}  // namespace cv
