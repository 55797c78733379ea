/*
 * Decides whether to ask for a rating, and turns the popup's buttons into a visit to the store
 * page or a plain dismissal. The view funnels four buttons into two events, confirm and cancel,
 * which the controller listens to while presented. Both answers end in Dismiss, which raises the
 * stored display count that CanShowRatingPopup reads the next time.
 */
#include "app/ui/popups/rating_popup.h"

#include "shell/settings/env_player_prefs.h"
#include "app/ui/popups/store_page.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"

namespace cv {

void RatingView::OnEnable() {
  RegularView::OnEnable();
  // The listener keeps a reference to the event passed in, which works because both events are
  // members of this view. Each token is stored with its button, since it can be removed only from
  // the event that issued it. A missing button is skipped.
  auto listen = [this](Button* button, Event<>& action) {
    if (button) tokens_.emplace_back(button, button->onClick.AddListener([&action] { action.Raise(); }));
  };
  listen(okButton.Get(), confirmAction);
  listen(cancelButton.Get(), cancelAction);
  listen(closeButton.Get(), cancelAction);
  listen(backdrop.Get(), cancelAction);
}

void RatingView::OnDisable() {
  RegularView::OnDisable();
  for (auto& [button, token] : tokens_) button->onClick.RemoveListener(token);
  tokens_.clear();
}

bool RatingViewController::CanShowRatingPopup(const IMetagamePlayerCache& playerCache,
                                              const RatingData& ratingConfig) {
  // Held in 64 bits so that the multiplication below is done in 64 bits too and large settings do
  // not overflow.
  const std::int64_t shown = EnvPlayerPrefs::TimesDisplayedRatingView();
  if (shown >= ratingConfig.MaxDisplayAmount()) return false;
  if (!EnvPlayerPrefs::WonLastBattle()) return false;
  // Each earlier display raises the bar: with a first amount of 5 and an increment of 10, one
  // display so far asks for 5 + 1 * 10 = 15 battles.
  return playerCache.TotalBattles() >=
         ratingConfig.FirstDisplayBattleAmount() + shown * ratingConfig.BattleAmountIncrement();
}

void RatingViewController::Present() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<RatingViewController>(weak.lock()); };
  confirmToken_ = TView()->confirmAction.Add([self] {
    if (auto vc = self()) vc->OnRatingAccepted();
  });
  cancelToken_ = TView()->cancelAction.Add([self] {
    if (auto vc = self()) vc->OnRatingRejected();
  });
}

void RatingViewController::Dismiss() {
  if (TView()) {
    TView()->confirmAction.Remove(confirmToken_);
    TView()->cancelAction.Remove(cancelToken_);
  }
  confirmToken_ = cancelToken_ = 0;
  // Counted here and not in the button handlers, so a dismissal by the parent screen counts as
  // well.
  EnvPlayerPrefs::SetTimesDisplayedRatingView(EnvPlayerPrefs::TimesDisplayedRatingView() + 1);
}

void RatingViewController::OnRatingAccepted() {
  // The page is requested before the dismissal, which then counts this display just as it does for
  // a refusal.
  GoToAppPage();
  SelfDismiss();
}

void RatingViewController::OnRatingRejected() { SelfDismiss(); }

void RatingViewController::GoToAppPage() { StorePage::Open(); }

void RegisterRatingViewTemplate() {
  RegisterViewTemplate<RatingView>("RatingView", [](GameObject& root, RatingView& view) {
    // Added before the panel, so the panel and its buttons come later among the root's children
    // and lie over it.
    view.backdrop = ViewTemplate::AddBackdrop("Backdrop", root.transform());
    Transform* panel = ViewTemplate::Node("Panel", root.transform(), {0.0f, 0.0f}, {900.0f, 560.0f})->transform();
    ViewTemplate::AddText("Title", panel, "ENJOYING THE GAME?", {0.0f, 180.0f}, {800.0f, 80.0f});
    view.closeButton = DarkButtons::AddClose("CloseButton", panel, {400.0f, 230.0f}, {80.0f, 80.0f});
    view.okButton = ViewTemplate::AddButton("OkButton", panel, "RATE", {180.0f, -180.0f}, {300.0f, 110.0f});
    view.cancelButton = ViewTemplate::AddButton("CancelButton", panel, "LATER", {-180.0f, -180.0f}, {300.0f, 110.0f});
  });
}

}  // namespace cv
