#pragma once
// The game's one connection to the backend per online session: connection
// with a fixed number of retries reported through the status handler,
// requests and pushes by route over the framework client, and every
// framework error turned into a MetagameError.
//
// Which handler listens to the framework client's network events:
//   none ── Connect ──> connect handler ── failure, disconnection, kick ──> none
//   none ── Reconnect ──> reconnect handler (likewise); Disconnect ──> none
// A handler stays subscribed after a success, so a later loss of the
// connection or a kick reaches the same handler. Each Connect subscribes the
// connect handler once more: a second Connect without a failure in between
// hears every event twice.
//
// Messages cross IMetagameClient in their binary form; when the backend
// agreed JSON at the handshake, requests, answers and pushes of the route
// table are converted to and from the protobuf JSON form here.
//
// A failed attempt with attempts left makes the next one at once.
#include <map>
#include <memory>
#include <string>

#include "shell/log/logger.h"
#include "app/model/metagame_client.h"
#include "metagame/client/device_info.h"
#include "metagame/client/velmora_client.h"

namespace cv {

class MetagameClient final : public IMetagameClient {
 public:
  MetagameClient(std::string host, int port, std::shared_ptr<IVelmoraClient> client,
                 const metagame::IDeviceInfoRetriever& deviceInfoRetriever, std::shared_ptr<ILogger> logger,
                 int connectionRetries, std::map<std::string, std::string> handshakeOpts = {});
  // The same with the shared logger.
  MetagameClient(std::string host, int port, std::shared_ptr<IVelmoraClient> client,
                 const metagame::IDeviceInfoRetriever& deviceInfoRetriever, int connectionRetries,
                 std::map<std::string, std::string> handshakeOpts = {});
  ~MetagameClient() override;

  void SetStatusHandler(std::shared_ptr<IMetagameClientStatusHandler> handler) override;
  void RequestBytes(const std::string& route, Bytes request, BytesCallback success, FailureCallback failure) override;
  void SubscribeBytes(const std::string& route, BytesCallback callback) override;
  void Unsubscribe(const std::string& route) override;
  bool IsConnected() const override;
  void Connect() override;
  void Reconnect() override;
  void Disconnect() override;
  void ForceDisconnect() override;
  void Destroy() override;

  static MetagameError CreateMetagameError(const VelmoraError& e);

  const std::map<std::string, std::string>& HandshakeOpts() const { return handshakeOpts_; }
  int RemainingAttempts() const { return remainingAttempts_; }

 private:
  enum class Listening { Connect, Reconnect };
  void Attempt(Listening which);
  // Subscribes one more instance of the handler.
  void Listen(Listening which);
  // Unsubscribes one instance of the handler, the latest.
  void StopListening(Listening which);
  void StopListeningAll();
  EventKey HandlerKey(Listening which) const;
  // `self` is the token of the instance that heard it, so that it can unsubscribe itself.
  void OnNetworkState(Listening which, EventToken self, VelmoraNetWorkState state,
                      const std::optional<NetworkError>& error);
  bool ClientIsIdle() const;

  std::shared_ptr<IVelmoraClient> client_;
  std::shared_ptr<ILogger> logger_;
  std::string host_;
  int port_;
  int connectionRetries_;
  int remainingAttempts_ = 0;
  std::map<std::string, std::string> handshakeOpts_;
  std::shared_ptr<IMetagameClientStatusHandler> statusHandler_;
};

}  // namespace cv
