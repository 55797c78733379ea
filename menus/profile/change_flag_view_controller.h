#pragma once
// The flag picker: a region, then one of its flags. The chosen flag is sent
// without callbacks (the player cache changes at once and keeps the flag if
// the backend refuses), and the popup fades out; choosing the flag already
// shown still sends it.
#include <memory>

#include "app/data/flag_collection.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/view_controller_implementation.h"
#include "menus/profile/change_flag_view.h"

namespace cv {

class ChangeFlagViewController : public ViewControllerImplementation<ChangeFlagView> {
 public:
  ChangeFlagViewController(const ChangeFlagView* viewTemplate, MetagameCacheCollection cacheCollection,
                           MetagameRequestorCollection requestorCollection, FlagCollection& flags);

  void HandleFlagSelected(const FlagData& flag);
  void HandleCloseClicked();

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void Close();

  MetagameCacheCollection caches_;
  MetagameRequestorCollection requestors_;
  FlagCollection& flags_;
  bool closing_ = false;
  EventToken flagToken_ = 0, closeToken_ = 0;
};

}  // namespace cv
