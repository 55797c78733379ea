#pragma once
// The real-money packs' prices as the platform's store charges them, read
// from the platform billing bridge: no copy is kept, every query asks the
// bridge. Product text is "name;sku;price" (further fields ignored), a list
// joins products with "|". Main thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/event.h"

namespace cv {

struct ProductInfo {
  // The product title as the platform store gives it.
  std::string Name;
  // The product id.
  std::string Sku;
  // Formatted by the platform store for the player; shown unchanged.
  std::string Price;

  // None, with a warning, for a missing or empty text or one of fewer than three fields.
  static std::optional<ProductInfo> DeserializeProductInfo(const std::optional<std::string>& productString);
};

struct IapEvent {
  IapEvent(bool success, std::optional<std::string> errorMessage)
      : Success(success), ErrorMessage(std::move(errorMessage)) {}
  bool Success;
  std::optional<std::string> ErrorMessage;
};

// The binding to the platform billing bridge (NativeBridges::billing). With
// no store reachable the queries give none and an update does nothing.
class AndroidBillingBinding {
 public:
  static std::optional<ProductInfo> GetProduct(const std::string& productId);
  // Malformed pieces are skipped; none for a missing or empty text.
  static std::optional<std::vector<ProductInfo>> GetProductsList();
  // The bridge answers later through onProductsUpdateFinished.
  static void UpdateProducts();
  // The platform's answer: "true" or "false", letter case aside; any other
  // text is logged and raises nothing.
  static void onProductsUpdateFinished(const std::string& successString);
  static Event<bool>& OnProductsUpdateFinished();
};

class Iap {
 public:
  static bool Initialized();
  // Sets Initialized and forwards the binding's update answers to
  // ProductsUpdateEvent; later calls change nothing.
  static void Initialize();
  // The product's price text, none when the bridge cannot give it; the
  // empty text before Initialize (logged).
  static std::optional<std::string> GetItemPrice(const std::string& itemId);
  // None before Initialize (logged).
  static std::optional<std::vector<ProductInfo>> GetProductsList();
  // Nothing before Initialize (logged).
  static void UpdateProducts();
  static Event<const IapEvent&>& ProductsUpdateEvent();

  // Tests only: back to the state before Initialize.
  static void ResetForTesting();
};

}  // namespace cv
