/*
 * Passes the store screen's requests to Iap, giving an empty text where Iap has no price.
 */
#include "metagame/data/iap_store_product_catalogue.h"

#include "metagame/data/iap.h"

namespace cv {

IapStoreProductCatalogue::IapStoreProductCatalogue() {
  token_ = Iap::ProductsUpdateEvent().Add([this](const IapEvent& e) {
    // A later failure does not unset it. Updated before the raise so handlers see the new value.
    loaded_ = loaded_ || e.Success;
    OnProductsLoaded.Raise(e.Success);
  });
}

// The handler captures this and must not outlive it.
IapStoreProductCatalogue::~IapStoreProductCatalogue() { Iap::ProductsUpdateEvent().Remove(token_); }

void IapStoreProductCatalogue::UpdateProducts() { Iap::UpdateProducts(); }

std::string IapStoreProductCatalogue::GetItemPrice(const std::string& productId) const {
  return Iap::GetItemPrice(productId).value_or(std::string());
}

}  // namespace cv
