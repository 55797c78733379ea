/*
 * Reads the aircraft store's order from its JSON configuration document.
 */
#include "metagame/data/jet_store_order_data.h"

namespace cv {

CV_JSON_READ_FIELDS(JetStoreOrderConfig, Order)

}  // namespace cv
