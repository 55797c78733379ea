#pragma once
// Where the trusted clock asks for the time. Deployment configuration: the
// defaults are the public servers and the maker's time service; tests point
// every entry at loopback.
#include <string>
#include <vector>

#include "platform/scene/data_asset.h"

namespace cv {

struct TimeSources {
  // Ten SNTP hosts: a national time standard, the pool's six continental
  // zones, two of a national metrology institute, the pool's global name.
  std::vector<std::string> ntpServers = {
      "time.nist.gov",          "europe.pool.ntp.org",        "asia.pool.ntp.org",
      "oceania.pool.ntp.org",   "north-america.pool.ntp.org", "south-america.pool.ntp.org",
      "africa.pool.ntp.org",    "ptbtime1.ptb.de",            "ptbtime2.ptb.de",
      "pool.ntp.org"};
  int ntpPort = 123;
  // HTTPS; its root path answers with epoch seconds as plain text.
  std::string timeServiceUrl = "https://time.corvantis.example";
  // The CA the time service is checked against; empty: the system's store.
  std::string timeServiceCaFile;

  CV_JSON_RECORD(TimeSources, ntpServers, ntpPort, timeServiceUrl, timeServiceCaFile)
};

}  // namespace cv
