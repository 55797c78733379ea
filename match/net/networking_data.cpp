/*
 * Defines how NetworkingConfig's three fields are read from JSON.
 */
#include "match/net/networking_data.h"

namespace cv {

CV_JSON_READ_FIELDS(NetworkingConfig, PingInterval, Delay, RemoteDelay)

}  // namespace cv
