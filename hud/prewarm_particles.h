#pragma once
// Authored in match scenes beside the HUD: when its scene starts it plays
// each child's aerial explosion once, in child order, so that the first
// real explosion of the match does not stall.
#include "combat/visuals/explosion_effects.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace cv {

class PrewarmParticles final : public Component {
 protected:
  void Start() override {
    Transform* children = transform();
    for (int i = 0; i < children->childCount(); ++i)
      if (auto* explosion = children->GetChild(i)->GetComponent<AerialExplosion>()) explosion->Warmup();
  }
};

}  // namespace cv
