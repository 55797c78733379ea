#pragma once
// The game's connection to the backend, as the app shell and every
// requestor see it. The implementation (the framework client wrapper) lives
// above app/, next to the protobuf messages.
//
// How messages cross this seam: app/ cannot see the message types, so the
// virtual operations carry the encoded message (its protobuf binary form) as
// bytes, and the typed operations Request<TResponse>, Subscribe<TResponse>
// are templates in this header over any message type with the protobuf
// members SerializeAsString() and ParseFromString(bytes). They are
// instantiated only where the message type is known, so nothing here
// includes a protobuf header. An implementation overrides the byte forms
// only; the task form is built on the callback form.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "shell/log/logger.h"
#include "platform/core/task.h"

namespace cv {

// One value of an error's metadata: the backend sends texts; the client's
// own refusals carry numbers ("minSize": 3).
using MetagameMetadataValue = std::variant<std::string, std::int64_t, double, bool>;
using MetagameMetadata = std::map<std::string, MetagameMetadataValue>;

// The one failure record of the metagame. `Code` is the backend's code as
// received ("CV-503", "CV-426") or a fixed code of the client.
struct MetagameError {
  std::optional<std::string> Code;
  std::optional<std::string> Msg;
  std::optional<MetagameMetadata> Metadata;

  // Code and message absent, metadata an empty map.
  MetagameError() : Metadata(MetagameMetadata{}) {}
  // Stored unchanged: metadata stays absent when none is given.
  MetagameError(std::optional<std::string> code, std::optional<std::string> msg,
                std::optional<MetagameMetadata> metadata = std::nullopt)
      : Code(std::move(code)), Msg(std::move(msg)), Metadata(std::move(metadata)) {}

  // An absent map differs from an empty one.
  bool operator==(const MetagameError& o) const = default;
};

// The framework's record of a network failure.
struct NetworkError {
  std::string Error;
  std::string Description;
  bool operator==(const NetworkError& o) const = default;
};

class IMetagameClient;

// Receives the connection status of a client, on the main thread.
class IMetagameClientStatusHandler {
 public:
  virtual ~IMetagameClientStatusHandler() = default;
  virtual void OnConnected(IMetagameClient& client) = 0;
  virtual void OnFailedToConnect(IMetagameClient& client, const NetworkError& error) = 0;
  virtual void OnReconnected(IMetagameClient& client) = 0;
  virtual void OnDisconnected(IMetagameClient& client, const NetworkError& error) = 0;
  virtual void OnKicked(IMetagameClient& client) = 0;
};

class NullMetagameClientStatusHandler final : public IMetagameClientStatusHandler {
 public:
  void OnConnected(IMetagameClient&) override {}
  void OnFailedToConnect(IMetagameClient&, const NetworkError&) override {}
  void OnReconnected(IMetagameClient&) override {}
  void OnDisconnected(IMetagameClient&, const NetworkError&) override {}
  void OnKicked(IMetagameClient&) override {}
};

// The reply of a task-form request: exactly one of the two is set.
template <typename TResponse>
using MetagameReply = std::pair<std::optional<TResponse>, std::optional<MetagameError>>;

class IMetagameClient {
 public:
  using Bytes = std::string;
  using BytesCallback = std::function<void(const Bytes&)>;
  using FailureCallback = std::function<void(const MetagameError&)>;

  // A reply that does not parse as the requested message fails with this code.
  static constexpr const char* kReplyParseErrorCode = "VMR-LIB-INT";

  virtual ~IMetagameClient() = default;

  // Receives the connection status callbacks; a null handler until one is set.
  virtual void SetStatusHandler(std::shared_ptr<IMetagameClientStatusHandler> handler) = 0;

  // Sends `request` (encoded; empty for no message) on `route` with the
  // framework's default time-out. Exactly one of the two callbacks runs, on
  // the main thread.
  virtual void RequestBytes(const std::string& route, Bytes request, BytesCallback success,
                            FailureCallback failure) = 0;
  // Every push on `route` reaches every callback subscribed to it, in
  // subscription order, on the main thread.
  virtual void SubscribeBytes(const std::string& route, BytesCallback callback) = 0;
  // Removes every callback of the route.
  virtual void Unsubscribe(const std::string& route) = 0;

  virtual bool IsConnected() const = 0;
  virtual bool IsDisconnected() const { return !IsConnected(); }

  virtual void Connect() = 0;
  virtual void Reconnect() = 0;
  // Stops listening to the connection and disconnects; no status callback follows.
  virtual void Disconnect() = 0;
  // Disconnects while listening, so the loss is reported as OnDisconnected.
  virtual void ForceDisconnect() = 0;
  // Drops the status handler and the framework client; the object is unusable afterwards.
  virtual void Destroy() = 0;

  // Callback form, with a request message.
  template <typename TResponse, typename TRequest>
  void Request(const std::string& route, const TRequest& request, std::function<void(TResponse)> success,
               FailureCallback failure) {
    RequestBytes(route, request.SerializeAsString(), ParseReply<TResponse>(route, std::move(success), failure),
                 failure);
  }
  // Callback form, no request message.
  template <typename TResponse>
  void Request(const std::string& route, std::function<void(TResponse)> success, FailureCallback failure) {
    RequestBytes(route, Bytes{}, ParseReply<TResponse>(route, std::move(success), failure), failure);
  }

  // Task form: never faults; completes on the main thread with
  // (response, absent) or (absent, error).
  template <typename TResponse, typename TRequest>
  Task<MetagameReply<TResponse>> Request(const std::string& route, const TRequest& request) {
    return RequestTask<TResponse>(route, request.SerializeAsString());
  }
  template <typename TResponse>
  Task<MetagameReply<TResponse>> Request(const std::string& route) {
    return RequestTask<TResponse>(route, Bytes{});
  }

  template <typename TResponse>
  void Subscribe(const std::string& route, std::function<void(TResponse)> callback) {
    SubscribeBytes(route, [route, callback = std::move(callback)](const Bytes& body) {
      TResponse message;
      if (!message.ParseFromString(body)) {
        Logger::Error("[MetagameClient] Push on {0} does not parse; dropped", route);
        return;
      }
      callback(std::move(message));
    });
  }

 private:
  template <typename TResponse>
  static BytesCallback ParseReply(const std::string& route, std::function<void(TResponse)> success,
                                  FailureCallback failure) {
    return [route, success = std::move(success), failure = std::move(failure)](const Bytes& body) {
      TResponse message;
      if (!message.ParseFromString(body)) {
        Logger::Error("[MetagameClient] Reply on {0} does not parse", route);
        failure(MetagameError(kReplyParseErrorCode, "Failed to parse response", MetagameMetadata{}));
        return;
      }
      success(std::move(message));
    };
  }

  template <typename TResponse>
  Task<MetagameReply<TResponse>> RequestTask(const std::string& route, Bytes request) {
    TaskCompletionSource<MetagameReply<TResponse>> source;
    auto task = source.GetTask();
    FailureCallback failure = [source](const MetagameError& error) mutable {
      source.TrySetResult(MetagameReply<TResponse>{std::nullopt, error});
    };
    RequestBytes(route, std::move(request),
                 ParseReply<TResponse>(
                     route,
                     [source](TResponse response) mutable {
                       source.TrySetResult(MetagameReply<TResponse>{std::move(response), std::nullopt});
                     },
                     failure),
                 failure);
    return task;
  }
};

}  // namespace cv
