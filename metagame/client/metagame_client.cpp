#include "metagame/client/metagame_client.h"

#include "metagame/client/backend_routes.h"
#include "metagame/requestors/network_utils.h"
#include "platform/core/task.h"

namespace cv {

MetagameClient::MetagameClient(std::string host, int port, std::shared_ptr<IVelmoraClient> client,
                               const metagame::IDeviceInfoRetriever& device, std::shared_ptr<ILogger> logger,
                               int connectionRetries, std::map<std::string, std::string> handshakeOpts,
                               RetryBackoffSettings backoff)
    : client_(std::move(client)),
      logger_(logger ? std::move(logger) : Logger::Get()),
      host_(std::move(host)),
      port_(port),
      connectionRetries_(connectionRetries),
      handshakeOpts_(std::move(handshakeOpts)),
      backoff_(backoff),
      statusHandler_(std::make_shared<NullMetagameClientStatusHandler>()) {
  // The backend identifies the device by these; the caller's values never win.
  // The advertising id stays on the device.
  handshakeOpts_["fiu"] = device.FIU();
  handshakeOpts_["bundleId"] = device.BundleId();
  handshakeOpts_["deviceType"] = device.DeviceType();
  handshakeOpts_["language"] = device.Language();
  handshakeOpts_["osVersion"] = device.OSVersion();
  handshakeOpts_["region"] = device.Region();
}

MetagameClient::MetagameClient(std::string host, int port, std::shared_ptr<IVelmoraClient> client,
                               const metagame::IDeviceInfoRetriever& device, int connectionRetries,
                               std::map<std::string, std::string> handshakeOpts)
    : MetagameClient(std::move(host), port, std::move(client), device, Logger::Get(), connectionRetries,
                     std::move(handshakeOpts)) {}

MetagameClient::~MetagameClient() {
  ++*attemptGeneration_;
  if (client_) {
    StopListening(Listening::Connect);
    StopListening(Listening::Reconnect);
  }
}

void MetagameClient::SetStatusHandler(std::shared_ptr<IMetagameClientStatusHandler> handler) {
  statusHandler_ = handler ? std::move(handler) : std::make_shared<NullMetagameClientStatusHandler>();
}

MetagameError MetagameClient::CreateMetagameError(const VelmoraError& e) {
  MetagameMetadata metadata;
  if (e.Metadata)
    for (const auto& [key, value] : *e.Metadata) metadata[key] = value;
  return MetagameError(e.Code, e.Msg, std::move(metadata));
}

void MetagameClient::RequestBytes(const std::string& route, Bytes request, BytesCallback success,
                                  FailureCallback failure) {
  if (!client_) {
    if (failure) failure(MetagameError("VMR-LIB-INT", "invalid client", MetagameMetadata{}));
    return;
  }
  // A route that carries no message sends what the framework writes for none.
  if (request.empty() && BackendRoutes::CarriesNoMessage(route)) request = velmora::JsonSerializer().Encode(nullptr);
  client_->RequestBytes(
      route, std::move(request), std::move(success),
      [failure = std::move(failure)](const VelmoraError& e) {
        if (failure) failure(CreateMetagameError(e));
      },
      -1);
}

void MetagameClient::SubscribeBytes(const std::string& route, BytesCallback callback) {
  if (client_) client_->OnRouteBytes(route, std::move(callback));
}

void MetagameClient::Unsubscribe(const std::string& route) {
  if (client_) client_->OffRoute(route);
}

bool MetagameClient::IsConnected() const { return client_ && client_->State() == VelmoraClientState::Connected; }

bool MetagameClient::ClientIsIdle() const {
  if (!client_) return true;
  auto state = client_->State();
  return state == VelmoraClientState::Inited || state == VelmoraClientState::Disconnecting;
}

void MetagameClient::Listen(Listening which) {
  EventToken& token = which == Listening::Connect ? connectToken_ : reconnectToken_;
  if (token != 0) return;
  token = client_->NetWorkStateChangedEvent().Add(
      [this, which](VelmoraNetWorkState state, const std::optional<NetworkError>& error) {
        OnNetworkState(which, state, error);
      });
}

void MetagameClient::StopListening(Listening which) {
  EventToken& token = which == Listening::Connect ? connectToken_ : reconnectToken_;
  if (token != 0 && client_) client_->NetWorkStateChangedEvent().Remove(token);
  token = 0;
}

void MetagameClient::Connect() {
  ++*attemptGeneration_;
  remainingAttempts_ = connectionRetries_ + 1;
  Attempt(Listening::Connect);
}

void MetagameClient::Reconnect() {
  ++*attemptGeneration_;
  remainingAttempts_ = connectionRetries_ + 1;
  Attempt(Listening::Reconnect);
}

void MetagameClient::Attempt(Listening which) {
  if (!client_) return;
  --remainingAttempts_;
  if (which == Listening::Reconnect) StopListening(Listening::Connect);
  Listen(which);
  logger_->Debug("Will connect to host: {0}, port: {1}", host_, static_cast<std::int64_t>(port_));
  client_->Connect(host_, port_, handshakeOpts_);
}

void MetagameClient::RetryAfterBackoff(Listening which) {
  int retry = connectionRetries_ + 1 - remainingAttempts_;
  int waitMs = NetworkUtils::CalculateRetryBackoffInMs(retry, backoff_.delayMs, backoff_.maxDelayMs);
  std::weak_ptr<int> generation = attemptGeneration_;
  int expected = *attemptGeneration_;
  // Runs on the main thread, and only if nothing restarted or stopped the connection meanwhile.
  Delay(waitMs).ContinueWith([this, which, generation, expected](const Task<void>&) {
    auto live = generation.lock();
    if (!live || *live != expected) return;
    Attempt(which);
  });
}

void MetagameClient::OnNetworkState(Listening which, VelmoraNetWorkState state,
                                    const std::optional<NetworkError>& error) {
  bool reconnect = which == Listening::Reconnect;
  logger_->Debug(reconnect ? "ReconnectNetworkStateChangedEvent: {0}" : "ConnectNetworkStateChangedEvent: {0}",
                 ToString(state));
  // Keep the handler alive for this call even if it replaces itself.
  auto handler = statusHandler_;
  switch (state) {
    case VelmoraNetWorkState::FailToConnect:
      StopListening(which);
      if (remainingAttempts_ > 0) RetryAfterBackoff(which);
      else handler->OnFailedToConnect(*this, error.value_or(NetworkError{}));
      return;
    case VelmoraNetWorkState::Connected:
      // The app's messages cross as their protobuf binary form; a server that
      // agreed JSON cannot read them.
      if (client_ && client_->AgreedFormat() != SerializationFormat::Protobuf)
        Logger::Error("[MetagameClient] The backend agreed {0} at the handshake; the game's messages travel as protobuf",
                      "JSON");
      if (reconnect) handler->OnReconnected(*this);
      else handler->OnConnected(*this);
      return;
    case VelmoraNetWorkState::Disconnected:
      // While the framework still connects or is connected the event is not an end.
      if (!ClientIsIdle()) return;
      StopListening(which);
      handler->OnDisconnected(*this, error.value_or(NetworkError{}));
      return;
    case VelmoraNetWorkState::Kicked:
      if (!ClientIsIdle()) return;
      StopListening(which);
      handler->OnKicked(*this);
      return;
    default:
      return;
  }
}

void MetagameClient::Disconnect() {
  logger_->Debug("Disconnect");
  ++*attemptGeneration_;
  if (!client_) return;
  StopListening(Listening::Connect);
  StopListening(Listening::Reconnect);
  client_->Disconnect();
}

void MetagameClient::ForceDisconnect() {
  logger_->Debug("Force Disconnect");
  if (client_) client_->Disconnect();
}

void MetagameClient::Destroy() {
  statusHandler_ = std::make_shared<NullMetagameClientStatusHandler>();
  ++*attemptGeneration_;
  if (!client_) return;
  StopListening(Listening::Connect);
  StopListening(Listening::Reconnect);
  client_->Dispose();
  client_.reset();
}

}  // namespace cv
