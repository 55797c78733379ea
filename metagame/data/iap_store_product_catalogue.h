#pragma once
// The store screen's product catalogue over the store prices: every price is
// asked of Iap, and Iap's update answers are passed on. Main thread.
#include <cstdint>
#include <string>

#include "app/model/store_product_catalogue.h"

namespace cv {

class IapStoreProductCatalogue final : public IStoreProductCatalogue {
 public:
  IapStoreProductCatalogue();
  ~IapStoreProductCatalogue() override;
  IapStoreProductCatalogue(const IapStoreProductCatalogue&) = delete;
  IapStoreProductCatalogue& operator=(const IapStoreProductCatalogue&) = delete;

  // Loaded once an update answered with success since this catalogue was made.
  bool ProductsLoaded() const override { return loaded_; }
  void UpdateProducts() override;
  std::string GetItemPrice(const std::string& productId) const override;

 private:
  std::uint64_t token_ = 0;
  bool loaded_ = false;
};

}  // namespace cv
