/*
 * Connects to the backend through the framework client, retries failed attempts and reports the
 * outcome to a status handler. Connect and Reconnect set the attempt budget, Attempt subscribes a
 * listener and starts connecting, and OnNetworkState either spends another attempt or calls the
 * status handler. Requests and pushes pass through by route, converted between binary and JSON
 * when the route is in the table and JSON was agreed. Once Destroy has released the client,
 * requests fail at once and connection calls start nothing.
 */
#include "metagame/client/metagame_client.h"

#include <cstdint>

#include "metagame/client/backend_routes.h"
#include "protocol/wire/message_io.h"

namespace cv {

namespace {

// The app's messages cross IMetagameClient in their binary form. A backend
// that agreed JSON at the handshake reads and writes the protobuf JSON form,
// so they are converted here by the message types of the route table.
std::unique_ptr<google::protobuf::Message> NewMessage(const google::protobuf::Descriptor* type) {
  // The prototype belongs to the factory and is shared; New makes a separate message that the
  // caller owns.
  return std::unique_ptr<google::protobuf::Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
}

// The output string is written only on success. Empty input is valid binary for a message with no
// fields set and gives {}.
bool BinaryToJson(const google::protobuf::Descriptor* type, const std::string& binary, std::string& json) {
  auto message = NewMessage(type);
  if (!message->ParseFromString(binary)) return false;
  json = ToText(*message);
  return true;
}

bool JsonToBinary(const google::protobuf::Descriptor* type, const std::string& json, std::string& binary) {
  auto message = NewMessage(type);
  // The JSON null of an answer without a body is the empty message.
  if (json != "null" && !TryParseJson(*message, json)) return false;
  binary = message->SerializeAsString();
  return true;
}

// A null client counts as not JSON, so a caller holding an expired weak reference falls back to
// the binary path.
bool AgreedJson(const std::shared_ptr<IVelmoraClient>& client) {
  return client && client->AgreedFormat() == SerializationFormat::Json;
}

}  // namespace

MetagameClient::MetagameClient(std::string host, int port, std::shared_ptr<IVelmoraClient> client,
                               const metagame::IDeviceInfoRetriever& device, std::shared_ptr<ILogger> logger,
                               int connectionRetries, std::map<std::string, std::string> handshakeOpts)
    : client_(std::move(client)),
      logger_(logger ? std::move(logger) : Logger::Get()),
      host_(std::move(host)),
      port_(port),
      connectionRetries_(connectionRetries),
      handshakeOpts_(std::move(handshakeOpts)),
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

// The listeners capture this as a raw pointer and the framework client can outlive this object, so
// none may stay subscribed.
MetagameClient::~MetagameClient() { StopListeningAll(); }

void MetagameClient::SetStatusHandler(std::shared_ptr<IMetagameClientStatusHandler> handler) {
  // Null becomes a handler object that does nothing, so OnNetworkState needs no null check.
  statusHandler_ = handler ? std::move(handler) : std::make_shared<NullMetagameClientStatusHandler>();
}

// An error without metadata gives an empty map, not an absent one; the tests compare against that.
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
  const BackendRoute* row = BackendRoutes::FindRequest(route);
  // A route that carries no message sends what the framework writes for none.
  if (request.empty() && row && !row->request) request = velmora::JsonSerializer().Encode(nullptr);
  if (row && AgreedJson(client_)) {
    if (row->request) {
      std::string json;
      if (!BinaryToJson(row->request, request, json)) {
        Logger::Error("[MetagameClient] The request on {0} is not a {1}; not sent", route, row->request->full_name());
        if (failure) failure(MetagameError("VMR-LIB-INT", "Failed to send request", MetagameMetadata{}));
        return;
      }
      request = std::move(json);
    }
    // failure is copied here, not moved, because the framework error callback below needs it too.
    // A reply that does not convert ends in failure, and success is not called.
    success = [route, answer = row->answer, success = std::move(success), failure](const Bytes& body) {
      std::string binary;
      if (!JsonToBinary(answer, body, binary)) {
        Logger::Error("[MetagameClient] Reply on {0} is not {1} JSON", route, answer->full_name());
        if (failure) failure(MetagameError(kReplyParseErrorCode, "Failed to parse response", MetagameMetadata{}));
        return;
      }
      if (success) success(binary);
    };
  }
  client_->RequestBytes(
      route, std::move(request), std::move(success),
      [failure = std::move(failure)](const VelmoraError& e) {
        if (failure) failure(CreateMetagameError(e));
      },
      -1);
}

void MetagameClient::SubscribeBytes(const std::string& route, BytesCallback callback) {
  if (!client_) return;
  const google::protobuf::Descriptor* type = nullptr;
  for (const auto& push : BackendRoutes::Pushes())
    if (route == push.route) type = push.message;
  if (!type) {
    client_->OnRouteBytes(route, std::move(callback));
    return;
  }
  // The format is known only once connected: looked up at each push.
  std::weak_ptr<IVelmoraClient> weak = client_;
  // The framework client keeps this callback, so a shared_ptr in it would make the client own
  // itself and never be released.
  client_->OnRouteBytes(route, [weak, route, type, callback = std::move(callback)](const Bytes& body) {
    if (!AgreedJson(weak.lock())) return callback(body);
    std::string binary;
    if (!JsonToBinary(type, body, binary)) {
      Logger::Error("[MetagameClient] Push on {0} is not {1} JSON; dropped", route, type->full_name());
      return;
    }
    callback(binary);
  });
}

void MetagameClient::Unsubscribe(const std::string& route) {
  if (client_) client_->OffRoute(route);
}

bool MetagameClient::IsConnected() const { return client_ && client_->State() == VelmoraClientState::Connected; }

// OnNetworkState uses this to tell a real end of the connection from an event that arrives while
// another connection is being made. No client counts as idle.
bool MetagameClient::ClientIsIdle() const {
  if (!client_) return true;
  auto state = client_->State();
  return state == VelmoraClientState::Inited || state == VelmoraClientState::Disconnecting;
}

// Only the addresses matter: two distinct statics give each kind of listener its own key, and this
// keeps several MetagameClients on one framework client apart.
EventKey MetagameClient::HandlerKey(Listening which) const {
  static const char connectHandler = 0;
  static const char reconnectHandler = 0;
  return EventKey{this, which == Listening::Connect ? &connectHandler : &reconnectHandler};
}

void MetagameClient::Listen(Listening which) {
  // The token exists only after Add returns, but the lambda needs it, so both share a slot that is
  // filled afterwards. With it an instance removes exactly itself, even when another has the same
  // key.
  auto self = std::make_shared<EventToken>(0);
  *self = client_->NetWorkStateChangedEvent().Add(
      HandlerKey(which), [this, which, self](VelmoraNetWorkState state, const std::optional<NetworkError>& error) {
        OnNetworkState(which, *self, state, error);
      });
}

void MetagameClient::StopListening(Listening which) {
  if (client_) client_->NetWorkStateChangedEvent().Remove(HandlerKey(which));
}

void MetagameClient::StopListeningAll() {
  if (!client_) return;
  auto& event = client_->NetWorkStateChangedEvent();
  while (event.Remove(HandlerKey(Listening::Connect))) {
  }
  while (event.Remove(HandlerKey(Listening::Reconnect))) {
  }
}

void MetagameClient::Connect() {
  // Attempt counts down before connecting, so 2 retries give 3 attempts: the counter goes 3, 2, 1,
  // 0, and the failure at 0 is reported.
  remainingAttempts_ = connectionRetries_ + 1;
  Attempt(Listening::Connect);
}

void MetagameClient::Reconnect() {
  remainingAttempts_ = connectionRetries_ + 1;
  Attempt(Listening::Reconnect);
}

void MetagameClient::Attempt(Listening which) {
  if (!client_) return;
  --remainingAttempts_;
  // A reconnect replaces one listener of each kind, so a loss of the new connection is not also
  // heard by the old connect listener. A plain connect adds to what is there.
  if (which == Listening::Reconnect) {
    StopListening(Listening::Connect);
    StopListening(Listening::Reconnect);
  }
  // Subscribed before Connect so that an event raised during that call is not missed.
  Listen(which);
  logger_->Debug("Will connect to host: {0}, port: {1}", host_, static_cast<std::int64_t>(port_));
  client_->Connect(host_, port_, handshakeOpts_);
}

void MetagameClient::OnNetworkState(Listening which, EventToken self, VelmoraNetWorkState state,
                                    const std::optional<NetworkError>& error) {
  bool reconnect = which == Listening::Reconnect;
  logger_->Debug(reconnect ? "ReconnectNetworkStateChangedEvent: {0}" : "ConnectNetworkStateChangedEvent: {0}",
                 ToString(state));
  // Keep the handler alive for this call even if it replaces itself.
  auto handler = statusHandler_;
  auto unsubscribeSelf = [&] {
    if (client_) client_->NetWorkStateChangedEvent().Remove(self);
  };
  switch (state) {
    case VelmoraNetWorkState::FailToConnect:
      // Removed before the retry because Attempt subscribes again; otherwise listeners would pile
      // up with each failure. Intermediate failures do not reach the status handler.
      unsubscribeSelf();
      if (remainingAttempts_ > 0) Attempt(which);
      else handler->OnFailedToConnect(*this, error.value_or(NetworkError{}));
      return;
    case VelmoraNetWorkState::Connected:
      if (reconnect) handler->OnReconnected(*this);
      else handler->OnConnected(*this);
      return;
    case VelmoraNetWorkState::Disconnected:
      // While the framework still connects or is connected the event is not an end.
      if (!ClientIsIdle()) return;
      unsubscribeSelf();
      handler->OnDisconnected(*this, error.value_or(NetworkError{}));
      return;
    case VelmoraNetWorkState::Kicked:
      if (!ClientIsIdle()) return;
      // Unsubscribing first also means that a disconnection event following the kick is not
      // reported by this instance.
      unsubscribeSelf();
      handler->OnKicked(*this);
      return;
    default:
      return;
  }
}

void MetagameClient::Disconnect() {
  logger_->Debug("Disconnect");
  if (!client_) return;
  // The listeners go before the disconnect, so the resulting event is not reported. One of each
  // kind is removed, so a listener from a doubled Connect stays.
  StopListening(Listening::Connect);
  StopListening(Listening::Reconnect);
  client_->Disconnect();
}

void MetagameClient::ForceDisconnect() {
  logger_->Debug("Force Disconnect");
  // The listeners stay, so the status handler hears OnDisconnected, unlike after Disconnect.
  if (client_) client_->Disconnect();
}

void MetagameClient::Destroy() {
  // Replaced first, so nothing during the teardown reaches the caller's handler.
  statusHandler_ = std::make_shared<NullMetagameClientStatusHandler>();
  if (!client_) return;
  StopListeningAll();
  client_->Dispose();
  client_.reset();
}

}  // namespace cv
