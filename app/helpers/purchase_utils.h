#pragma once
// Spending above a remotely configured threshold is confirmed in a popup first.
#include <functional>
#include <string>

#include "app/model/metagame_config_collection.h"
#include "app/model/metagame_records.h"

namespace cv {

class ViewController;
class ViewControllerFactory;

class PurchaseUtils {
 public:
  // The price in its currency strictly above that currency's threshold.
  static bool ShouldConfirmPurchase(const MetagameConfigCollection& configCollection, const PurchaseInfo& purchaseInfo);
  // Presents the confirm-purchase popup on `vc` when needed (its confirm runs
  // onConfirm, cancelling does nothing); otherwise runs onConfirm at once.
  static void HandleConfirmPurchase(ViewController& vc, ViewControllerFactory& vcf,
                                    const MetagameConfigCollection& configCollection, const std::string& itemName,
                                    const PurchaseInfo& purchaseInfo, std::function<void()> onConfirm);
};

}  // namespace cv
