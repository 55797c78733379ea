#pragma once
// The respawn screen: who destroyed the own jet, the seconds until it
// returns and, online, the instant-respawn button with its price (free in a
// practice match). The match screen shows, hides and fills it.
#include <cstdint>
#include <string>

#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/event.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

struct Product;

class RespawnView : public RegularView {
 public:
  Ref<GameObject> respawnViewContainer;
  Ref<Text> timerText, deathCause;
  Ref<Button> instantRespawn;
  Ref<Image> instantRespawnCurrency;
  Ref<Text> instantRespawnPrice;
  Ref<GameObject> onlineText, offlineText;
  std::string hardIcon = "icon_hard", softIcon = "icon_soft";
  float timer = 0.0f;
  std::int32_t lastValue = -1;
  Event<> OnInstantRespawnClick;

  void Setup(const Product& instantRespawnPurchase, std::int32_t tier);
  void SetupPractice();
  void Show(bool instantRespawnEnabled);
  void Hide();
  void SetTimer(float seconds) { timer = seconds; }
  void SetDeathCause(const std::string& value);
  bool Shown() const { return respawnViewContainer.Get() && respawnViewContainer->activeSelf(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  EventToken clickToken_ = 0;
};

class RespawnViewController : public ViewControllerImplementation<RespawnView> {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;

 protected:
  void Present() override {}
  void Dismiss() override {}
};

}  // namespace cv
