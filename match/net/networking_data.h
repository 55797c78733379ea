#pragma once
// The netcode's remotely configured record. Nothing in a match reads it: the
// ping controller's interval is authored with the device scene and the input
// delays are the fixed tick offsets of match_routes.h, which peers of other
// builds count on. Its defaults say what those are, in seconds.
#include "shell/config/remote_config.h"
#include "match/net/match_routes.h"

namespace cv {

struct NetworkingConfig {
  // Seconds between two pings of the clock measurement.
  float PingInterval = 0.5f;
  // Seconds from the local input to its tick, on the device and on the server.
  float Delay = netcode::LocalInputDelay * netcode::TickSeconds;
  float RemoteDelay = netcode::ServerInputDelay * netcode::TickSeconds;
};
void from_json(const OrderedJson& j, NetworkingConfig& c);

class NetworkingData : public RemoteConfigurableData<NetworkingConfig> {
 public:
  explicit NetworkingData(std::string configKey = "Networking", NetworkingConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  float PingInterval() const { return RemoteConfig().PingInterval; }
  float Delay() const { return RemoteConfig().Delay; }
  float RemoteDelay() const { return RemoteConfig().RemoteDelay; }
};

}  // namespace cv
