#pragma once
// The stand-ins of the session's empty slots: a backend client that connects
// at once and serves no route, account clients that keep one local player,
// and analytics that only remember their events.
#include <memory>
#include <string>
#include <vector>

#include "app/session/session_parts.h"

namespace cv {

// Connects (and reconnects) on the next main-thread turn; every request
// fails with kNoBackendCode.
class StandInMetagameClient final : public IMetagameClient {
 public:
  static constexpr const char* kNoBackendCode = "CV-500";

  void SetStatusHandler(std::shared_ptr<IMetagameClientStatusHandler> handler) override;
  void RequestBytes(const std::string& route, Bytes request, BytesCallback success, FailureCallback failure) override;
  void SubscribeBytes(const std::string&, BytesCallback) override {}
  void Unsubscribe(const std::string&) override {}
  bool IsConnected() const override { return state_->connected; }
  void Connect() override { Open(false); }
  void Reconnect() override { Open(true); }
  void Disconnect() override;
  void ForceDisconnect() override;
  void Destroy() override;

 private:
  struct State {
    std::shared_ptr<IMetagameClientStatusHandler> handler = std::make_shared<NullMetagameClientStatusHandler>();
    bool connected = false;
    bool listening = false;
  };
  void Open(bool reconnect);
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class LocalAuthenticationClient final : public IMetagameAuthenticationClient {
 public:
  static constexpr const char* kLocalPlayerId = "local-player";
  // What the stand-in caches call that player, as a backend names a new
  // account: the screens that greet or name the player show it.
  static constexpr const char* kLocalPlayerName = "Pilot";
  Task<AuthenticationResult> Authenticate() override;
  Task<AuthenticationResult> Create() override;
};

class LocalConfigurationClient final : public IMetagameConfigurationClient {
 public:
  Task<std::optional<MetagameError>> GetConfigs(const std::string&, const std::string&) override;
};

class StandInSessionAnalytics final : public ISessionAnalytics {
 public:
  bool Initialized() const override { return initialized_; }
  void Initialize() override { initialized_ = true; }
  void Setup(const MetagameCacheCollection&, MetagameConfigCollection*) override {}
  void VelmoraConnected() override { events_.push_back("VelmoraConnected"); }
  void VelmoraDisconnected() override { events_.push_back("VelmoraDisconnected"); }
  void SendDeviceSettings() override { events_.push_back("DeviceSettings"); }
  void SendPlayerStatus() override { events_.push_back("PlayerStatus"); }
  const std::vector<std::string>& Events() const { return events_; }

 private:
  bool initialized_ = false;
  std::vector<std::string> events_;
};

// `parts` with every empty slot given its stand-in.
SessionParts WithStandIns(SessionParts parts);

}  // namespace cv
