#pragma once
// The store's cells: every product the store shows is one. The base knows
// its product id, reports taps and plays the purchase feedback; the four
// kinds fill themselves from a currency pack, a consumable pack, a chest or
// the daily free item.
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "combat/data/purchase_info.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class IStoreProductCatalogue;
class StoreView;
struct Consumable;

class StoreCell : public Component {
 public:
  static constexpr float FadeSeconds = 0.5f;
  static constexpr float HoldSeconds = 2.0f;
  static constexpr float PulseScale = 1.1f;
  static constexpr float PulseUpSeconds = 0.5f;
  static constexpr float PulseDownSeconds = 0.2f;

  Ref<CanvasGroup> successFeedback;
  std::vector<Ref<Transform>> successObjectsToScale;
  Ref<CanvasGroup> errorFeedback;
  std::vector<Ref<Transform>> errorObjectsToScale;
  // The tap target, bound to PurchaseClick when the cell is built.
  Ref<Button> purchaseButton;
  std::string productId;

  Event<const std::string&> OnPurchaseClick;

  const std::string& ProductId() const { return productId; }
  void PurchaseClick();
  // The overlay fades in, holds and fades out while its parts pulse; a
  // second feedback does not cut the first short.
  virtual void ShowPurchaseFeedback(bool success);

 protected:
  void Awake() override;
};

class CurrencyStoreCell final : public StoreCell {
 public:
  Ref<Image> bgGradient, bgGlow, image, icon;
  Ref<Text> amountText, priceText, tagOuter, tagInner;
  Color hardGradientColor, softGradientColor, hardGlowColor, softGlowColor, hardTextColor, softTextColor;
  SpritePtr hardIcon, softIcon;

  // The price shown is the platform store's text for the product, not `price`;
  // a pack it has no price for shows "priceUnavailable" and takes no tap.
  void Setup(const std::string& productId, const std::string& currencyType, SpritePtr picture, std::int64_t amount,
             std::int64_t price, const std::string& tagText, const IStoreProductCatalogue* products);
};

class ConsumableStoreCell final : public StoreCell {
 public:
  Ref<Image> icon, background;
  Ref<Text> descriptionText, amountText, ownedText, priceText;

  // `consumable` may be absent (an item the catalogue lacks): no icon, no description.
  void Setup(const std::string& productId, const Consumable* consumable, int amount, int ownedAmount,
             const Price& price, int playerTier, bool showBackground);
  void SetAmountOwned(int ownedAmount);
};

class LootboxCell final : public StoreCell {
 public:
  Ref<Text> nameText;
  Ref<Image> boxImage;
  // The rows of the least soft currency and of the consumables a chest holds.
  Ref<Text> softPanel, itemsPanel;
  Ref<Text> priceText;

  void Setup(const std::string& productId, const std::string& boxName, SpritePtr boxSprite, std::int64_t softMin,
             int itemsMin, const Price& price, int playerTier);
};

class FreeItemCell final : public StoreCell {
 public:
  static constexpr const char* FreeItemProductId = "freeItem";
  static constexpr float ClaimedAlpha = 0.5f;

  Ref<CanvasGroup> canvasGroup;
  Ref<GameObject> badge;
  Ref<Button> button;
  Ref<Text> title, refreshesIn, amount, buttonText;
  Ref<Image> icon;

  void Setup(const MetagameFreeItem& item, const StoreView& view);
  // Counts down to the renewal; stops, leaving the text, once it is due.
  void UpdateTimeLeft();
  void ShowPurchaseFeedback(bool success) override;

  DateTime RefreshAt() const { return refreshAt_; }
  bool Expired() const { return expired_; }

 protected:
  void FixedUpdate() override { UpdateTimeLeft(); }

 private:
  void ShowClaimed(bool claimed);
  DateTime refreshAt_;
  bool expired_ = false;
};

// The "{icon} {value}" price of a tiered product: the hard icon when the
// price names a hard amount, the value at the tier as plain digits.
std::string TieredPriceText(const Price& price, int playerTier);

}  // namespace cv
