/*
 * Fills a ConstantsConfig from a JSON object; a member that is missing keeps the value the record
 * already holds.
 */
#include "app/config/constants_data.h"

namespace cv {

void from_json(const Json& j, ConstantsConfig& c) {
  c.MinSoftValueToConfirmPurchase = j.value("MinSoftValueToConfirmPurchase", c.MinSoftValueToConfirmPurchase);
  c.MinHardValueToConfirmPurchase = j.value("MinHardValueToConfirmPurchase", c.MinHardValueToConfirmPurchase);
  c.ForceReconnectSeconds = j.value("ForceReconnectSeconds", c.ForceReconnectSeconds);
}

}  // namespace cv
