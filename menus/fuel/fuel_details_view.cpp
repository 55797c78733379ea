/*
 * Draws the fuel popup and turns its taps into events. Each of the two setup calls switches one
 * half of the panel on and the other off, so a later call can flip the popup from charging to
 * full. The buttons are wired while the object is enabled and only raise OnClose and OnBuyRefill;
 * a listener has to act on them, for example by calling Hide. The template builder at the end
 * creates the nodes and fills the references, which the other methods check for null before use.
 */
#include "menus/fuel/fuel_details_view.h"

#include <array>

#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/fixed_labels.h"
#include "app/ui/templates/view_template.h"
#include "combat/data/purchase_info.h"
#include "platform/render/sprite.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

void FuelDetailsView::SetupFullTank() {
  if (fullTankView) fullTankView->SetActive(true);
  if (nonFullTankView) nonFullTankView->SetActive(false);
  if (fullTankText) fullTankText->SetText(LocalizationService::Localize("fullFuelNotification"));
}

// Can run again while the popup is open, as the halves, the offer and the countdown are set anew
// from the arguments on each call.
void FuelDetailsView::SetupNonFullTank(int charges, int maxCharges, TimeSpan freeRechargeTimeRemaining,
                                       long long refillPrice) {
  if (fullTankView) fullTankView->SetActive(false);
  if (nonFullTankView) nonFullTankView->SetActive(true);
  if (playerRefillTankView) {
    playerRefillTankView->SetupWithTenCharges();
    playerRefillTankView->ZeroFill();
    playerRefillTankView->SetGlowFillRatio(1.0f);
  }
  // A maxCharges of zero would make the divisions below meaningless, so the player's tank then
  // keeps its last look.
  if (playerTankView && maxCharges > 0) {
    playerTankView->SetupWithTenCharges();
    playerTankView->ZeroFill();
    playerTankView->SetFillRatio(static_cast<float>(charges) / static_cast<float>(maxCharges));
    // The blinking part reaches one charge further than the solid one, to mark the charge that
    // comes next: with 3 of 10 charges the solid fill is 0.3 and the blinking fill 0.4.
    playerTankView->SetBlinkingFillRatio(static_cast<float>(charges + 1) / static_cast<float>(maxCharges));
  }
  // A price of zero still counts as an offer; only a negative one means there is nothing to sell.
  const bool offer = refillPrice >= 0;
  if (buyRefillButton) buyRefillButton->gameObject()->SetActive(offer);
  if (buyRefillAmount) {
    // Stays empty without an offer, so the label does not keep the price of an earlier setup.
    std::string text;
    if (offer) {
      const std::array<FormatArg, 1> args{
          FormatArg(TextUtils::GetCurrencyIcon(CurrencyType::Hard) + " " + std::to_string(refillPrice))};
      text = LocalizationService::Localize("fuelRefillNow", LocalizationPreprocess::None, args);
    }
    buyRefillAmount->SetText(text);
  }
  UpdateFreeFuelTimeRemaining(freeRechargeTimeRemaining);
}

// Sets nothing but the countdown text, which lets it run every frame without resetting the tanks.
void FuelDetailsView::UpdateFreeFuelTimeRemaining(TimeSpan remaining) {
  if (!timeUntilFreeFuelText) return;
  const std::array<FormatArg, 1> args{FormatArg(FormatUtils::TimeSpanLong(remaining))};
  timeUntilFreeFuelText->SetText(LocalizationService::Localize("fuelNextSlotRefill", LocalizationPreprocess::None, args));
}

void FuelDetailsView::Show() {
  if (!canvasGroup) return;
  // The fade starts from the current alpha, so it is set to zero first; a group left opaque would
  // show no fade.
  canvasGroup->SetAlpha(0.0f);
  DOFade(canvasGroup.Get(), 1.0f, FadeSeconds);
}

void FuelDetailsView::Hide(std::function<void()> onCompletion) {
  // With no group to fade, the view goes off at once and onCompletion runs before Hide returns.
  if (!canvasGroup) {
    gameObject()->SetActive(false);
    if (onCompletion) onCompletion();
    return;
  }
  // The view may be destroyed while the fade runs, so the callback holds a Ref to the object
  // instead of `this` and tests it. onCompletion runs in either case.
  Ref<GameObject> self(gameObject());
  DOFade(canvasGroup.Get(), 0.0f, FadeSeconds).OnComplete([self, onCompletion] {
    if (self) self->SetActive(false);
    if (onCompletion) onCompletion();
  });
}

// Listeners are added on each enable and removed on each disable; without that pairing, a view
// switched off and on would raise its events twice per tap. The three ways to close share one
// handler.
void FuelDetailsView::OnEnable() {
  RegularView::OnEnable();
  auto close = [this] { OnClose.Raise(); };
  if (closeButton) closeToken_ = closeButton->onClick.AddListener(close);
  if (okButton) okToken_ = okButton->onClick.AddListener(close);
  if (backdrop) backdropToken_ = backdrop->onClick.AddListener(close);
  if (buyRefillButton) buyToken_ = buyRefillButton->onClick.AddListener([this] { OnBuyRefill.Raise(); });
}

void FuelDetailsView::OnDisable() {
  RegularView::OnDisable();
  if (closeButton) closeButton->onClick.RemoveListener(closeToken_);
  if (okButton) okButton->onClick.RemoveListener(okToken_);
  if (backdrop) backdrop->onClick.RemoveListener(backdropToken_);
  if (buyRefillButton) buyRefillButton->onClick.RemoveListener(buyToken_);
}

void RegisterFuelDetailsViewTemplate() {
  RegisterViewTemplate<FuelDetailsView>("FuelDetailsView", [](GameObject& root, FuelDetailsView& view) {
    Transform* t = root.transform();
    view.backdrop = ViewTemplate::AddBackdrop("Backdrop", t);
    RectTransform* panel = ViewTemplate::Node("Panel", t, {0.0f, 0.0f}, {800.0f, 520.0f});
    // The game's dark panel, as the texts on it are light; its lit top
    // holds the title.
    Image* card = panel->gameObject()->AddComponent<Image>();
    card->SetSprite(DarkButtons::Panel());
    card->type = Image::Type::Sliced;
    // The group sits on the panel, not on the root, so Show and Hide fade the panel and its
    // children while the backdrop beside it keeps its alpha.
    view.canvasGroup = panel->gameObject()->AddComponent<CanvasGroup>();
    Transform* p = panel->transform();
    Text* title = ViewTemplate::AddText("Title", p, "FUEL", {0.0f, 215.0f}, {500.0f, 60.0f});
    title->SetFontSize(32);
    title->fontStyle = FontStyle::Bold;
    title->SetColor(Color(0.93f, 0.95f, 0.98f, 1.0f));
    view.closeButton = DarkButtons::AddClose("CloseButton", p, {355.0f, 215.0f}, {60.0f, 60.0f});
    // Has the same place and size as the NonFullTank node below, so the two overlap unless a setup
    // call has switched one off.
    RectTransform* full = ViewTemplate::Node("FullTank", p, {0.0f, 0.0f}, {800.0f, 400.0f});
    view.fullTankView = full->gameObject();
    // Nothing updates this tank: it always shows full, with the tank's art.
    FuelTankView* fullTank = ViewTemplate::AddFuelTank("Tank", full->transform(), {0.0f, 100.0f}, {400.0f, 100.0f});
    fullTank->SetupWithTenCharges();
    fullTank->SetFillRatio(1.0f);
    fullTank->SetBlinkingFillRatio(0.0f);
    fullTank->SetGlowFillRatio(0.0f);
    view.fullTankText = ViewTemplate::AddText("Message", full->transform(), "", {0.0f, 0.0f}, {680.0f, 70.0f});
    view.fullTankText->SetFontSize(24);
    Text* okLabel = nullptr;
    view.okButton =
        ViewTemplate::AddButton("OkButton", full->transform(), "", {0.0f, -120.0f}, {240.0f, 90.0f}, &okLabel);
    // The button is made with an empty label; its text comes from the "ok" key listed here, in
    // upper case.
    root.AddComponent<FixedLabelsOnEnable>()->labels.Add(okLabel, "ok", LocalizationPreprocess::AllUpperCase);
    view.okButton->GetComponent<Image>()->SetSprite(ViewTemplate::SlicedArt("tab_panel_selected"));
    okLabel->SetColor(Color(0.98f, 0.98f, 1.0f, 1.0f));
    okLabel->SetFontSize(28);
    okLabel->fontStyle = FontStyle::Bold;
    RectTransform* partial = ViewTemplate::Node("NonFullTank", p, {0.0f, 0.0f}, {800.0f, 400.0f});
    view.nonFullTankView = partial->gameObject();
    view.playerTankView = ViewTemplate::AddFuelTank("PlayerTank", partial->transform(), {0.0f, 140.0f}, {400.0f, 80.0f});
    view.timeUntilFreeFuelText =
        ViewTemplate::AddText("TimeUntilFreeFuel", partial->transform(), "", {0.0f, 60.0f}, {600.0f, 60.0f});
    view.playerRefillTankView =
        ViewTemplate::AddFuelTank("RefillTank", partial->transform(), {0.0f, -30.0f}, {400.0f, 80.0f});
    view.buyRefillButton =
        ViewTemplate::AddButton("BuyRefillButton", partial->transform(), "", {0.0f, -140.0f}, {320.0f, 90.0f});
    // A child of the button, so hiding the button in SetupNonFullTank hides the price with it.
    view.buyRefillAmount =
        ViewTemplate::AddText("Amount", view.buyRefillButton->transform(), "", {0.0f, 0.0f}, {320.0f, 90.0f});
  });
}

}  // namespace cv
