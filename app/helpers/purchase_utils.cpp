/*
 * Decides whether a price needs confirming and then either runs the purchase callback directly or
 * hands it to a popup.
 */
#include "app/helpers/purchase_utils.h"

#include "app/factory/view_controller_factory.h"

namespace cv {

bool PurchaseUtils::ShouldConfirmPurchase(const MetagameConfigCollection& configCollection,
                                          const PurchaseInfo& purchaseInfo) {
  const ConstantsData& constants = configCollection.constantsData;
  if (purchaseInfo.Type() == PurchaseInfo::HardType)
    return purchaseInfo.Hard > constants.MinHardValueToConfirmPurchase();
  // Whatever is not a hard price is judged by Soft alone: Soft 10 with Hard 500 compares only 10
  // with the soft threshold.
  return purchaseInfo.Soft > constants.MinSoftValueToConfirmPurchase();
}

void PurchaseUtils::HandleConfirmPurchase(ViewController& vc, ViewControllerFactory& vcf,
                                          const MetagameConfigCollection& configCollection,
                                          const std::string& itemName, const PurchaseInfo& purchaseInfo,
                                          std::function<void()> onConfirm) {
  if (!ShouldConfirmPurchase(configCollection, purchaseInfo)) {
    if (onConfirm) onConfirm();
    return;
  }
  // The callback is moved into the popup, so it must not be used here afterwards; the empty lambda
  // is the cancel action.
  auto popup = vcf.CreateConfirmPurchasePopup(itemName, purchaseInfo.Type(), purchaseInfo.Cost(),
                                              std::move(onConfirm), [] {});
  vc.PresentViewController(popup);
}

}  // namespace cv
