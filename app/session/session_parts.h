#pragma once
// What a session builds of the folders above app/, as typed slots, one per
// construction step, called in the order the session takes them. The
// program's composition root fills them (like the factory's ScreenMakers);
// an empty slot gives the stand-in in session_stand_ins.h, so a bare app/
// boots to the hangar on local stand-ins.
#include <functional>
#include <memory>
#include <string>

#include "app/model/chat_client.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_client.h"
#include "app/model/metagame_client_status_event_handler.h"
#include "app/model/metagame_config_collection.h"
#include "app/model/metagame_requestors.h"

namespace cv {

class ConsumableCollection;
class FlagCollection;
class SceneWireframe;
class TickSystem;
class ViewControllerFactory;

// The backend client of a session with the request handler over it. The
// handler's type lives above app/: the session only keeps it for the
// requestors slot, which reads it back.
struct SessionBackend {
  std::shared_ptr<IMetagameClient> client;
  std::shared_ptr<void> requestHandler;
  // Called once with the session's status events, before it connects (the
  // request handler restarts its queue on each connection); whoever listens
  // keeps them as long as it does.
  std::function<void(const std::shared_ptr<MetagameClientStatusEventHandler>& status)> listen;
};

// The analytics events of the session; the module behind them is
// process-wide and started once.
class ISessionAnalytics {
 public:
  virtual ~ISessionAnalytics() = default;
  virtual bool Initialized() const = 0;
  virtual void Initialize() = 0;
  virtual void Setup(const MetagameCacheCollection& caches, MetagameConfigCollection* configs) = 0;
  virtual void VelmoraConnected() = 0;
  virtual void VelmoraDisconnected() = 0;
  virtual void SendDeviceSettings() = 0;
  virtual void SendPlayerStatus() = 0;
};

// What the first-run guide is handed once the player is logged in.
struct OnboardingSetup {
  SceneWireframe* wireframe = nullptr;
  ViewControllerFactory* factory = nullptr;
  MetagameCacheCollection caches;
  MetagameRequestorCollection requestors;
  ConsumableCollection* consumables = nullptr;
};

struct SessionParts {
  // Constructor: the player-model caches (their tick runners join the tick system).
  std::function<MetagameCacheCollection(MetagameConfigCollection& configs, TickSystem* tickSystem,
                                        FlagCollection* flags)>
      Caches;
  // Constructor: the chat client over the caches.
  std::function<std::shared_ptr<IChatClient>(const MetagameCacheCollection& caches)> Chat;
  // Client start: the device record, the framework client, the backend
  // client at host:port (no retries) and the request handler over it.
  std::function<SessionBackend(const std::string& host, int port)> Backend;
  // First connection: every requestor and the two account clients.
  std::function<MetagameRequestorCollection(const SessionBackend& backend, const MetagameCacheCollection& caches,
                                            MetagameConfigCollection& configs, ConsumableCollection* consumables,
                                            TickSystem* tickSystem, std::shared_ptr<IChatClient> chat)>
      Requestors;
  // Account flow: whether the credentials file exists (log in rather than create).
  std::function<bool()> HasLocalAuthData;
  // Game start: the closest-region finder (acts only the first time).
  std::function<void(const MetagameRequestorCollection& requestors)> RegionFinder;
  // Game start: the analytics module (built once, kept for the process).
  std::function<std::shared_ptr<ISessionAnalytics>()> Analytics;
  // Game start: the tap heatmaps; the second turns off their captures on scene changes.
  std::function<void()> Heatmaps;
  std::function<void()> DisableHeatmapAutoCaptures;
  // Game start: the first-run guide.
  std::function<void(const OnboardingSetup& setup)> Onboarding;
  // Game start: the ad-network attribution's start, run once the consent,
  // analytics and remote-configuration modules are up.
  std::function<void()> AdNetworkAttribution;
};

}  // namespace cv
