#pragma once
// The store product catalogue as the store screen reads it: the platform
// store's own price texts of the real-money currency packs. The metagame's
// billing facade implements it.
#include <string>

#include "platform/core/event.h"

namespace cv {

class IStoreProductCatalogue {
 public:
  virtual ~IStoreProductCatalogue() = default;
  // The platform store has answered a product refresh at least once.
  virtual bool ProductsLoaded() const = 0;
  // Asks the platform store to refresh its product details; OnProductsLoaded follows.
  virtual void UpdateProducts() = 0;
  // The price text as the platform store formats it; empty when unknown.
  virtual std::string GetItemPrice(const std::string& productId) const = 0;

  // Raised with the refresh's success.
  Event<bool> OnProductsLoaded;
};

}  // namespace cv
