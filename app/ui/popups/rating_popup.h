#pragma once
// The rate-the-game popup. The hangar screen asks CanShowRatingPopup each
// time it is presented and, when it holds, presents the popup on itself.
// OK opens the store page and closes; cancel, close and the backdrop close.
// Every dismissal counts one display.
#include "app/model/game_data.h"
#include "app/model/metagame_caches.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/event.h"
#include "platform/ui/selectable.h"

namespace cv {

class RatingView : public RegularView {
 public:
  Ref<Button> okButton;
  Ref<Button> cancelButton;
  Ref<Button> closeButton;
  Ref<Button> backdrop;

  Event<> confirmAction;
  Event<> cancelAction;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::pair<Button*, EventToken>> tokens_;
};

class RatingViewController : public ViewControllerImplementation<RatingView> {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;

  // With n the dismissals so far: n < MaxDisplayAmount, the last battle won,
  // and total battles >= FirstDisplayBattleAmount + n * BattleAmountIncrement.
  static bool CanShowRatingPopup(const IMetagamePlayerCache& playerCache, const RatingData& ratingConfig);

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void OnRatingAccepted();
  void OnRatingRejected();
  static void GoToAppPage();

  EventToken confirmToken_ = 0;
  EventToken cancelToken_ = 0;
};

// Registers "RatingView".
void RegisterRatingViewTemplate();

}  // namespace cv
