/*
 * Fills in the rank-up popup, reveals it and closes it on request. A click on the close button
 * raises the view's OnClose, and the controller, which listens from Present to Dismiss, answers by
 * dismissing itself. The template builds the container and the tier line hidden, so nothing is
 * seen until Show has run.
 */
#include "app/ui/popups/rank_up_popup.h"

#include <string>

#include "shell/text/localization.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"

namespace cv {

// Listening starts on enable and ends on disable, so switching the view off and on again does not
// leave two listeners raising OnClose twice per click.
void RankUpView::OnEnable() {
  RegularView::OnEnable();
  if (closeButton) closeToken_ = closeButton->onClick.AddListener([this] { OnClose.Raise(); });
}

void RankUpView::OnDisable() {
  RegularView::OnDisable();
  if (closeButton) closeButton->onClick.RemoveListener(closeToken_);
  closeToken_ = 0;
}

void RankUpView::Show(const Rank& oldRank, const Rank& newRank) {
  if (oldRankText) oldRankText->SetText(oldRank.AbbreviationDisplay());
  if (oldRankIcon) oldRankIcon->SetSprite(oldRank.Sprite());
  if (newRankText) newRankText->SetText(newRank.AbbreviationDisplay());
  if (newRankIcon) newRankIcon->SetSprite(newRank.Sprite());
  // Zero stands for a rank that unlocks no tier; the line then stays as it was and no text is
  // looked up.
  if (newRank.TierUnlock != 0) {
    const FormatArg args[] = {FormatArg(std::to_string(newRank.TierUnlock))};
    if (tierUnlockText)
      tierUnlockText->SetText(
          LocalizationService::Localize("tierXUnlocked", LocalizationPreprocess::AllUpperCase, args));
    if (tierUnlock) tierUnlock->SetActive(true);
  }
  // Revealed last, once the texts and icons are in place, so the empty template is not shown.
  if (container) container->SetActive(true);
}

void RankUpViewController::Show(const Rank& oldRank, const Rank& newRank) {
  if (TView()) TView()->Show(oldRank, newRank);
}

void RankUpViewController::Present() {
  // The view's event keeps this callback, so it holds the controller weakly: a strong pointer
  // would keep the controller alive through its own view. If the controller is gone, the lock
  // gives null and the click does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  closeToken_ = TView()->OnClose.Add([weak] {
    if (auto self = std::static_pointer_cast<RankUpViewController>(weak.lock())) self->SelfDismiss();
  });
}

void RankUpViewController::Dismiss() {
  // The view may already be gone at dismissal, and its event with it, so there is then nothing to
  // remove.
  if (TView()) TView()->OnClose.Remove(closeToken_);
  closeToken_ = 0;
}

void RegisterRankUpViewTemplate() {
  RegisterViewTemplate<RankUpView>("RankUpView", [](GameObject& root, RankUpView& view) {
    Transform* panel = ViewTemplate::Node("Container", root.transform(), {0.0f, 0.0f}, {900.0f, 600.0f})->transform();
    view.container = panel->gameObject();
    view.closeButton = DarkButtons::AddClose("CloseButton", panel, {400.0f, 250.0f}, {80.0f, 80.0f});
    view.oldRankIcon = ViewTemplate::AddImage("OldRankIcon", panel, {-250.0f, 60.0f}, {200.0f, 200.0f});
    view.oldRankText = ViewTemplate::AddText("OldRankText", panel, "", {-250.0f, -90.0f}, {300.0f, 60.0f});
    view.newRankIcon = ViewTemplate::AddImage("NewRankIcon", panel, {250.0f, 60.0f}, {200.0f, 200.0f});
    view.newRankText = ViewTemplate::AddText("NewRankText", panel, "", {250.0f, -90.0f}, {300.0f, 60.0f});
    Transform* tier = ViewTemplate::Node("TierUnlock", panel, {0.0f, -220.0f}, {800.0f, 80.0f})->transform();
    view.tierUnlock = tier->gameObject();
    view.tierUnlockText = ViewTemplate::AddText("Text", tier, "", {0.0f, 0.0f}, {800.0f, 80.0f});
    view.tierUnlock->SetActive(false);
    view.container->SetActive(false);
  });
}

}  // namespace cv
