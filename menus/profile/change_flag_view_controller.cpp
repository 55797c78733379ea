/*
 * Connects the flag picker's view to the player requestor. Present starts the view and subscribes
 * to its two events; a chosen flag is sent and then closes the popup, a close click only closes
 * it, and Dismiss ends the subscriptions.
 */
#include "menus/profile/change_flag_view_controller.h"

#include "shell/log/logger.h"

namespace cv {

ChangeFlagViewController::ChangeFlagViewController(const ChangeFlagView* viewTemplate,
                                                   MetagameCacheCollection cacheCollection,
                                                   MetagameRequestorCollection requestorCollection,
                                                   FlagCollection& flags)
    : ViewControllerImplementation(viewTemplate),
      caches_(std::move(cacheCollection)),
      requestors_(std::move(requestorCollection)),
      flags_(flags) {}

void ChangeFlagViewController::HandleFlagSelected(const FlagData& flag) {
  // Drops further clicks during the fade out, so one opening sends at most one flag.
  if (closing_) return;
  if (requestors_.Player)
    requestors_.Player->ChangeFlag(flag.CountryCode(), nullptr, nullptr);
  else
    Logger::Error("[ChangeFlagViewController] No player requestor");
  Close();
}

void ChangeFlagViewController::HandleCloseClicked() { Close(); }

void ChangeFlagViewController::Close() {
  if (closing_ || !TView()) return;
  closing_ = true;
  // The fade can outlast this controller, so its completion holds a weak pointer and dismisses
  // only if the controller still exists.
  std::weak_ptr<ViewController> weak = weak_from_this();
  TView()->Hide([weak] {
    if (auto self = std::static_pointer_cast<ChangeFlagViewController>(weak.lock())) self->SelfDismiss();
  });
}

void ChangeFlagViewController::Present() {
  ChangeFlagView* view = TView();
  if (!view) return;
  // Without this reset a second presentation would ignore every click.
  closing_ = false;
  view->Show(flags_);
  flagToken_ = view->FlagSelected.Add([this](const FlagData& flag) { HandleFlagSelected(flag); });
  closeToken_ = view->CloseClicked.Add([this] { HandleCloseClicked(); });
}

void ChangeFlagViewController::Dismiss() {
  if (ChangeFlagView* view = TView()) {
    view->FlagSelected.Remove(flagToken_);
    view->CloseClicked.Remove(closeToken_);
  }
  flagToken_ = closeToken_ = 0;
}

}  // namespace cv
