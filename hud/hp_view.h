#pragma once
// The health bar: eases a tenth of the way to the jet's health every frame.
#include "combat/health/health_component.h"
#include "hud/player_hud_sub_view.h"
#include "platform/ui/graphic.h"

namespace cv {

class HpView : public PlayerHudSubView {
 public:
  Ref<Image> progressBar;
  Ref<HealthComponent> _healthComponent;

  void Setup(HealthComponent* health) { _healthComponent = health; }

 protected:
  void Update() override {
    HealthComponent* health = _healthComponent.Get();
    Image* bar = progressBar.Get();
    if (!health || !bar || health->MaxHealth() <= 0.0f) return;
    const float target = health->Health() / health->MaxHealth();
    bar->SetFillAmount(bar->fillAmount() + (target - bar->fillAmount()) * 0.1f);
  }
};

}  // namespace cv
