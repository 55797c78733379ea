#pragma once
// The managed side of the backend framework's client: one library
// connection, request ids and their callbacks, push subscribers, and every
// library event carried to the main thread through the per-frame queue.
//
// Requests choose their serializer from the message: a protobuf message goes
// through the protobuf serializer in the format agreed at the handshake, an
// absent one through the JSON serializer (the text null); the same serializer
// reads the answer. The byte forms send and deliver bytes as they are.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/log/logger.h"
#include "app/model/metagame_client.h"
#include "metagame/client/event_manager.h"
#include "metagame/client/serializers.h"
#include "metagame/client/velmora_binding.h"
#include "metagame/client/velmora_types.h"
#include "platform/core/event.h"

namespace cv {

class IVelmoraClient {
 public:
  using Bytes = std::string;
  using BytesCallback = std::function<void(const Bytes&)>;
  using ErrorCallback = std::function<void(const VelmoraError&)>;
  using StateChangedEvent = Event<VelmoraNetWorkState, const std::optional<NetworkError>&>;

  virtual ~IVelmoraClient() = default;

  // Raised on the main thread for every network event.
  virtual StateChangedEvent& NetWorkStateChangedEvent() = 0;
  virtual VelmoraClientState State() const = 0;
  // Throws when the library refuses to start connecting.
  virtual void Connect(const std::string& host, int port, const std::map<std::string, std::string>& handshakeOpts) = 0;
  // Sends `body` as it is; exactly one callback runs, on the main thread
  // (a send that fails at once: on the caller's thread). -1: the library's time-out.
  virtual void RequestBytes(const std::string& route, Bytes body, BytesCallback success, ErrorCallback failure,
                            int timeout) = 0;
  virtual void OnRouteBytes(const std::string& route, BytesCallback callback) = 0;
  virtual void OffRoute(const std::string& route) = 0;
  virtual void Disconnect() = 0;
  virtual void Dispose() = 0;
  // The serializer that writes `message` (absent: none) in this client's agreed format.
  virtual std::shared_ptr<velmora::ISerializer> SerializerFor(bool protobufMessage) const = 0;
  // The format the server named at the handshake.
  virtual SerializationFormat AgreedFormat() const = 0;

  template <typename TResponse>
  void Request(const std::string& route, const google::protobuf::Message* message,
               std::function<void(TResponse)> success, ErrorCallback failure, int timeout = -1) {
    auto serializer = SerializerFor(message != nullptr);
    RequestBytes(route, serializer->Encode(message), DecodeWith<TResponse>(serializer, route, std::move(success), failure),
                 failure, timeout);
  }

  template <typename T>
  void OnRoute(const std::string& route, std::function<void(T)> callback) {
    auto serializer = SerializerFor(true);
    OnRouteBytes(route, [serializer, route, callback = std::move(callback)](const Bytes& body) {
      T message;
      if (!serializer->Decode(body, message)) {
        Logger::Error("[VelmoraClient] Push on {0} does not decode; dropped", route);
        return;
      }
      callback(std::move(message));
    });
  }

 private:
  template <typename TResponse>
  static BytesCallback DecodeWith(std::shared_ptr<velmora::ISerializer> serializer, std::string route,
                                  std::function<void(TResponse)> success, ErrorCallback failure) {
    return [serializer, route, success = std::move(success), failure](const Bytes& body) {
      TResponse response;
      if (!serializer->Decode(body, response)) {
        Logger::Error("[VelmoraClient] Answer on {0} does not decode", route);
        if (failure) failure(VelmoraError{"VMR-LIB-INT", "Failed to decode response", std::nullopt});
        return;
      }
      if (success) success(std::move(response));
    };
  }
};

class VelmoraClient final : public IVelmoraClient {
 public:
  static constexpr int DEFAULT_CONNECTION_TIMEOUT = 30;

  // Reconnection off, no certificate name (plain TCP), the process's queue and a new binding.
  explicit VelmoraClient(int connectionTimeout = DEFAULT_CONNECTION_TIMEOUT);
  // TLS is on exactly when a certificate name is given; `caFile` empty: the
  // system store. A missing queue dispatcher or binding is made here.
  VelmoraClient(bool enableReconnect, std::string certificateName, int connectionTimeout,
                IQueueDispatcher* queueDispatcher, std::shared_ptr<IVelmoraBinding> binding, std::string caFile = "");
  ~VelmoraClient() override;
  VelmoraClient(const VelmoraClient&) = delete;
  VelmoraClient& operator=(const VelmoraClient&) = delete;

  // The library's log level, remembered for clients made later too.
  static void SetLogLevel(VelmoraLogLevel level);
  static VelmoraLogLevel LogLevel();

  StateChangedEvent& NetWorkStateChangedEvent() override { return networkStateChanged_; }
  VelmoraClientState State() const override;
  void Connect(const std::string& host, int port, const std::map<std::string, std::string>& handshakeOpts) override;
  void RequestBytes(const std::string& route, Bytes body, BytesCallback success, ErrorCallback failure,
                    int timeout) override;
  void OnRouteBytes(const std::string& route, BytesCallback callback) override;
  void OffRoute(const std::string& route) override;
  void Disconnect() override;
  void Dispose() override;
  std::shared_ptr<velmora::ISerializer> SerializerFor(bool protobufMessage) const override;
  SerializationFormat AgreedFormat() const override { return binding_->ClientSerializer(Handle()); }

  std::uint32_t LastRequestId() const { return reqUid_; }
  bool Disposed() const { return disposed_; }

 private:
  class Listener;
  void Init(const std::string& certificateName, bool enableTls, bool enablePolling, bool enableReconnect,
            int connectionTimeout);
  VelmoraHandle Handle() const;

  StateChangedEvent networkStateChanged_;
  std::shared_ptr<velmora::ISerializerFactory> serializerFactory_;
  std::shared_ptr<IVelmoraBinding> binding_;
  std::shared_ptr<Listener> listener_;
  EventManager eventManager_;
  VelmoraHandle client_ = 0;
  bool disposed_ = false;
  std::uint32_t reqUid_ = 0;
};

// How the online session reaches the backend: TLS, with the backend host as
// the name its certificate must carry, unless a setting asks for plaintext.
struct BackendConnectionSettings {
  bool plaintext = false;
  std::string caFile;  // empty: the system store
  int connectionTimeout = 10;
};

std::shared_ptr<VelmoraClient> CreateSessionVelmoraClient(const std::string& host,
                                                          const BackendConnectionSettings& settings,
                                                          IQueueDispatcher* queueDispatcher = nullptr,
                                                          std::shared_ptr<IVelmoraBinding> binding = nullptr);

}  // namespace cv
