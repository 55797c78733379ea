#include "app/testing/fixed_trusted_clock.h"

#include "shell/settings/env_player_prefs.h"
#include "app/time/app_date_time.h"
#include "app/time/device_clock.h"
#include "platform/testing/free_port.h"

namespace cv {

FixedTrustedClock::FixedTrustedClock(DateTime now) {
  EnvPlayerPrefs::SetStore(store);
  TimeSources silent;
  const int port = testing::FreeLoopbackPort(testing::PortKind::Udp);
  silent.ntpServers.assign(10, "127.0.0.1");
  silent.ntpPort = port;
  silent.timeServiceUrl = "https://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort());
  AppDateTime::SetSources(silent);
  DeviceClock::Set([now] { return now; });
  // Disabled, the clock never starts asking its sources and ignores pauses;
  // the sources above only keep a stray start from reaching the network.
  if (AppDateTime* clock = AppDateTime::Instance()) clock->SetEnabled(false);
  Set(now);
}

FixedTrustedClock::~FixedTrustedClock() {
  AppDateTime::Reset();
  AppDateTime::ResetQuitting();
  AppDateTime::SetSources({});
  DeviceClock::Reset();
  EnvPlayerPrefs::SetStore(nullptr);
}

void FixedTrustedClock::Set(DateTime now) {
  if (AppDateTime* clock = AppDateTime::Instance()) clock->SetLastValidTime(now);
}

}  // namespace cv
