#pragma once
// The rank-up popup: the old and the new rank side by side after a match
// that raised the rank, with a line for the aircraft tier the new rank
// unlocks. The match-end screen attaches it and calls Show; its close button
// dismisses and destroys it.
#include "app/model/game_data.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/event.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class RankUpView : public RegularView {
 public:
  // Held hidden by the template until Show.
  Ref<GameObject> container;
  Ref<Button> closeButton;
  Ref<Text> oldRankText;
  Ref<Image> oldRankIcon;
  Ref<Text> newRankText;
  Ref<Image> newRankIcon;
  // Held hidden by the template; shown only for a rank that unlocks a tier.
  Ref<GameObject> tierUnlock;
  Ref<Text> tierUnlockText;

  Event<> OnClose;

  void Show(const Rank& oldRank, const Rank& newRank);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken closeToken_ = 0;
};

class RankUpViewController : public ViewControllerImplementation<RankUpView> {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;
  void Show(const Rank& oldRank, const Rank& newRank);

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  EventToken closeToken_ = 0;
};

// Registers "RankUpView".
void RegisterRankUpViewTemplate();

}  // namespace cv
