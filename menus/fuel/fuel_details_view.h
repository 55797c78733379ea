#pragma once
// The fuel popup's view: a full tank, or the charges with the time until the
// next free one and an offer to refill at once.
#include <functional>
#include <string>

#include "app/ui/view.h"
#include "app/widgets/fuel_tank_view.h"
#include "platform/core/event.h"
#include "platform/text/time_span.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class FuelDetailsView : public RegularView {
 public:
  static constexpr float FadeSeconds = 0.5f;

  Ref<CanvasGroup> canvasGroup;
  Ref<Button> closeButton;
  Ref<Button> okButton;
  Ref<Button> backdrop;
  Ref<GameObject> fullTankView;
  Ref<Text> fullTankText;  // what the full tank means
  Ref<GameObject> nonFullTankView;
  Ref<FuelTankView> playerTankView;
  Ref<Text> timeUntilFreeFuelText;
  Ref<FuelTankView> playerRefillTankView;
  Ref<Text> buyRefillAmount;
  Ref<Button> buyRefillButton;

  Event<> OnClose;
  Event<> OnBuyRefill;
  // Every frame while shown.
  Event<> OnTimePassed;

  void SetupFullTank();
  // `refillPrice` below zero hides the refill offer.
  void SetupNonFullTank(int charges, int maxCharges, TimeSpan freeRechargeTimeRemaining, long long refillPrice);
  void UpdateFreeFuelTimeRemaining(TimeSpan remaining);
  void Show();
  void Hide(std::function<void()> onCompletion);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override { OnTimePassed.Raise(); }

 private:
  EventToken closeToken_ = 0, okToken_ = 0, backdropToken_ = 0, buyToken_ = 0;
};

void RegisterFuelDetailsViewTemplate();

}  // namespace cv
