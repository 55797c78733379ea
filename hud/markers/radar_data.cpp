/*
 * Defines the from_json that reads the radar's three tuning fields.
 */
#include "hud/markers/radar_data.h"

namespace cv {

CV_JSON_READ_FIELDS(RadarConfig, Scale, Delay, PinsDesired)

}  // namespace cv
