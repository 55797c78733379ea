#pragma once
// The store product catalogue for tests: prices from a table, the products
// loaded from the start or once Answer is called.
#include <map>
#include <string>

#include "app/model/store_product_catalogue.h"

namespace cv {

class ScriptedStoreProducts final : public IStoreProductCatalogue {
 public:
  bool ProductsLoaded() const override { return loaded; }
  void UpdateProducts() override { ++updates; }
  std::string GetItemPrice(const std::string& productId) const override {
    auto it = prices.find(productId);
    return it == prices.end() ? std::string() : it->second;
  }
  // The platform store's answer to a refresh.
  void Answer(bool success) {
    loaded = loaded || success;
    OnProductsLoaded.Raise(success);
  }

  bool loaded = true;
  int updates = 0;
  std::map<std::string, std::string> prices;
};

}  // namespace cv
