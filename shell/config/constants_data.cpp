/*
 * Defines the JSON reader that fills ConstantsConfig by field name.
 */
#include "shell/config/constants_data.h"

namespace cv {

CV_JSON_READ_FIELDS(ConstantsConfig, MinSoftValueToConfirmPurchase, MinHardValueToConfirmPurchase, ForceReconnectSeconds)

}  // namespace cv
