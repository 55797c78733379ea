/*
 * Fills the store's product cells with text, sprites and colors, and plays the outcome of a
 * purchase on them. Setup stores the product id and writes the widgets; a tap then goes from
 * purchaseButton through PurchaseClick to the listeners of OnPurchaseClick with that id, and the
 * caller brings the answer back through ShowPurchaseFeedback. Setup therefore has to run before a
 * tap can name a product. Consumable and chest cells take their price from TieredPriceText,
 * currency cells from the product catalogue. The free item's cell also counts down to a renewal
 * time that Setup derives from the item.
 */
#include "menus/store/store_cells.h"

#include <array>

#include "app/model/store_product_catalogue.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "app/time/app_date_time.h"
#include "menus/store/store_view.h"
#include "metagame/data/item_data.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {
namespace {

void SetText(const Ref<Text>& text, const std::string& value) {
  if (text) text->SetText(value);
}

std::string Localized(const char* key, std::span<const FormatArg> args = {}) {
  return LocalizationService::Localize(key, LocalizationPreprocess::None, args);
}

}  // namespace

// A price with no hard amount gets the soft icon, even when both amounts are zero. The number
// depends on the tier: a soft price of 200 with a step of 50 reads 300 at tier 3.
std::string TieredPriceText(const Price& price, int playerTier) {
  const char* currency = price.Hard > 0 ? CurrencyType::Hard : CurrencyType::Soft;
  return TextUtils::GetCurrencyIcon(currency) + " " + std::to_string(price.Value(playerTier));
}

// StoreCell

void StoreCell::Awake() {
  if (purchaseButton) purchaseButton->onClick.AddListener([this] { PurchaseClick(); });
}

void StoreCell::PurchaseClick() {
  if (!OnPurchaseClick.Empty()) OnPurchaseClick.Raise(productId);
}

// The overlay is made transparent before it is activated, so it cannot flash at its old alpha. The
// whole run takes 0.5 + 2 + 0.5 = 3 seconds, after which the callback deactivates it; the callback
// keeps a Ref and tests it, because the overlay may be gone by then.
void StoreCell::ShowPurchaseFeedback(bool success) {
  const Ref<CanvasGroup>& overlay = success ? successFeedback : errorFeedback;
  if (CanvasGroup* group = overlay.Get()) {
    group->SetAlpha(0.0f);
    group->gameObject()->SetActive(true);
    Sequence sequence = DOTween::MakeSequence();
    sequence.Append(DOFade(group, 1.0f, FadeSeconds))
        .AppendInterval(HoldSeconds)
        .Append(DOFade(group, 0.0f, FadeSeconds))
        .AppendCallback([overlay = Ref<CanvasGroup>(group)] {
          if (overlay) overlay->gameObject()->SetActive(false);
        })
        .SetTarget(group);
  }
  // Each part gets a sequence of its own, so the parts pulse together and are back at scale 1
  // after 0.7 seconds, while the overlay still holds.
  for (const Ref<Transform>& part : success ? successObjectsToScale : errorObjectsToScale) {
    if (!part) continue;
    Sequence pulse = DOTween::MakeSequence();
    pulse.Append(DOScale(part.Get(), PulseScale, PulseUpSeconds)).Append(DOScale(part.Get(), 1.0f, PulseDownSeconds));
    pulse.SetTarget(part.Get());
  }
}

// CurrencyStoreCell

void CurrencyStoreCell::Setup(const std::string& id, const std::string& currencyType, SpritePtr picture,
                              std::int64_t amountValue, std::int64_t /*price*/, const std::string& tagText,
                              const IStoreProductCatalogue* products) {
  productId = id;
  const bool hard = currencyType == CurrencyType::Hard;
  if (bgGradient) bgGradient->SetColor(hard ? hardGradientColor : softGradientColor);
  if (bgGlow) bgGlow->SetColor(hard ? hardGlowColor : softGlowColor);
  if (amountText) amountText->SetColor(hard ? hardTextColor : softTextColor);
  if (image) image->SetSprite(std::move(picture));
  if (icon) icon->SetSprite(hard ? hardIcon : softIcon);
  SetText(amountText, FormatUtils::FormatInteger(amountValue));
  // No platform store (a desktop) or no price for the pack: it cannot be bought here.
  const std::string price = products ? products->GetItemPrice(id) : std::string();
  SetText(priceText, price.empty() ? Localized("priceUnavailable") : price);
  if (purchaseButton) purchaseButton->SetInteractable(!price.empty());
  const bool tagged = !tagText.empty();
  // Without a tag both texts are hidden and keep their old wording, so only the active state tells
  // whether a pack is tagged.
  for (const Ref<Text>& tag : {tagInner, tagOuter}) {
    if (!tag) continue;
    if (tagged) tag->SetText(tagText);
    tag->gameObject()->SetActive(tagged);
  }
}

// ConsumableStoreCell

void ConsumableStoreCell::Setup(const std::string& id, const Consumable* consumable, int amountValue,
                                int ownedAmount, const Price& price, int playerTier, bool showBackground) {
  productId = id;
  if (icon) icon->SetSprite(consumable ? consumable->icon : nullptr);
  // With showBackground false the background is not touched: it stays as active or inactive as it
  // was before Setup.
  if (showBackground && background) {
    background->SetSprite(consumable ? consumable->background : nullptr);
    background->gameObject()->SetActive(true);
  }
  SetText(descriptionText, consumable ? consumable->GetShortDescriptionLocalized() : std::string());
  SetText(amountText, "x" + FormatUtils::FormatInteger(static_cast<std::int64_t>(amountValue)));
  SetText(priceText, TieredPriceText(price, playerTier));
  SetAmountOwned(ownedAmount);
}

void ConsumableStoreCell::SetAmountOwned(int ownedAmount) {
  const std::array<FormatArg, 1> args{FormatArg(FormatUtils::FormatInteger(static_cast<std::int64_t>(ownedAmount)))};
  SetText(ownedText, Localized("ownedAmount", args));
}

// LootboxCell

void LootboxCell::Setup(const std::string& id, const std::string& boxName, SpritePtr boxSprite, std::int64_t softMin,
                        int itemsMin, const Price& price, int playerTier) {
  productId = id;
  SetText(nameText, boxName);
  if (boxImage) boxImage->SetSprite(std::move(boxSprite));
  SetText(softPanel, "x" + FormatUtils::FormatIntegerShort(softMin, true));
  SetText(itemsPanel, "x" + FormatUtils::FormatIntegerShort(itemsMin, true));
  SetText(priceText, TieredPriceText(price, playerTier));
}

// FreeItemCell

void FreeItemCell::Setup(const MetagameFreeItem& item, const StoreView& view) {
  productId = FreeItemProductId;
  // The time of day is dropped before the day is added: an item refreshed on 5 March at 10:30
  // renews on 6 March at 00:00, not 24 hours later.
  refreshAt_ = DateTime::FromUnixTimeSeconds(item.RefreshedAt).Date().AddDays(1);
  const std::string amountText = FormatUtils::FormatInteger(static_cast<std::int64_t>(item.Amount));
  // Takes the last pack picture, the one the cheapest packs show, since currency packs use the
  // pictures from the most expensive down. An empty list gives no sprite.
  auto lastOf = [](const std::vector<SpritePtr>& pictures) { return pictures.empty() ? nullptr : pictures.back(); };
  if (item.Type == CurrencyType::Hard || item.Type == CurrencyType::Soft) {
    const bool hard = item.Type == CurrencyType::Hard;
    SetText(title, Localized(hard ? "diamonds" : "coins"));
    if (icon) icon->SetSprite(lastOf(hard ? view.hardPackImages : view.softPackImages));
    SetText(amount, TextUtils::GetCurrencyIcon(item.Type) + " " + amountText);
  } else {
    const Consumable* consumable = view.consumables ? view.consumables->GetById(item.Type) : nullptr;
    SetText(title, consumable ? consumable->GetNameLocalized() : std::string());
    if (icon) icon->SetSprite(consumable ? consumable->icon : nullptr);
    SetText(amount, "x" + amountText);
  }
  ShowClaimed(item.claimed);
  // Cleared before the call below, which returns at once on an expired cell; a cell filled again
  // for a new day would otherwise never count down.
  expired_ = false;
  UpdateTimeLeft();
}

void FreeItemCell::ShowClaimed(bool claimed) {
  if (canvasGroup) canvasGroup->SetAlpha(claimed ? ClaimedAlpha : 1.0f);
  if (badge) badge->SetActive(!claimed);
  if (button) button->SetInteractable(!claimed);
  SetText(buttonText, Localized(claimed ? "claimed" : "claim"));
}

void FreeItemCell::UpdateTimeLeft() {
  if (expired_) return;
  const TimeSpan left = refreshAt_ - AppDateTime::UtcNow();
  // Zero counts as due, so the cell expires exactly at midnight and no "0 left" text is written.
  if (left.Ticks() <= 0) {
    expired_ = true;
    return;
  }
  const std::array<FormatArg, 1> args{FormatArg(FormatUtils::TimeSpanShort(left))};
  SetText(refreshesIn, Localized("refreshesIn", args));
}

void FreeItemCell::ShowPurchaseFeedback(bool success) {
  StoreCell::ShowPurchaseFeedback(success);
  // Shows the claim without waiting for the cache; the next Setup sets the look from the item
  // again.
  if (success) ShowClaimed(true);
}

}  // namespace cv
