#pragma once
// What every requestor shares: the backend client and the calling
// convention of its operations.
//
//   Operation(own arguments..., success, failure)
//     1. local checks: a refusal calls failure(code, {}) and sends nothing
//        (or returns silently where the operation says so);
//     2. cache changes made before sending;
//     3. Send(route, message, onResponse, failure, onError);
//     4. onResponse updates the caches and calls success; on an error,
//        onError undoes what the operation undoes, then failure receives the
//        backend's code and metadata.
// Either callback may be empty. Handlers run on the main thread. Nothing is
// retried here. Without a client (the offline tutorial) nothing is sent and
// no handler runs: the requestors work on the caches alone.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/model/metagame_client.h"
#include "app/model/metagame_requestors.h"
#include "app/model/tick_system.h"
#include "base.pb.h"
#include "metagame/cache/tick_registration.h"

namespace cv {

class MetagameRequestor {
 public:
  explicit MetagameRequestor(std::shared_ptr<IMetagameClient> client) : client_(std::move(client)) {}
  virtual ~MetagameRequestor() = default;
  MetagameRequestor(const MetagameRequestor&) = delete;
  MetagameRequestor& operator=(const MetagameRequestor&) = delete;

  const std::shared_ptr<IMetagameClient>& Client() const { return client_; }
  bool IsClientConnected() const { return client_ && client_->IsConnected(); }

  static void Succeed(const RequestorSuccess& success) {
    if (success) success();
  }
  template <typename T>
  static void Succeed(const std::function<void(T)>& success, T value) {
    if (success) success(std::move(value));
  }
  // The answer handler of a route that answers with the empty Response.
  static std::function<void(protos::Response)> SucceedOnAnswer(RequestorSuccess success) {
    return [success = std::move(success)](protos::Response) { Succeed(success); };
  }
  // A local refusal: the fixed code, no metadata.
  static void Fail(const RequestorFailure& failure, const std::string& code, const MetagameMetadata& metadata = {}) {
    if (failure) failure(code, metadata);
  }
  // A backend error: its code and metadata as received.
  static void Fail(const RequestorFailure& failure, const MetagameError& error) {
    if (failure) failure(error.Code.value_or(""), error.Metadata.value_or(MetagameMetadata{}));
  }

 protected:
  // Sends `request` on `route`; the reply parsed as TResponse reaches
  // `onResponse`, an error runs `onError` and then `failure`. Neither runs
  // once this requestor is gone.
  template <typename TResponse, typename TRequest>
  void Send(const std::string& route, const TRequest& request, std::function<void(TResponse)> onResponse,
            RequestorFailure failure, std::function<void()> onError = {}) {
    if (!client_) return;
    client_->Request<TResponse>(route, request, WhileAlive(std::move(onResponse)),
                                ErrorHandler(std::move(failure), std::move(onError)));
  }
  // The same where `onError` receives the whole error and does all the
  // failure handling itself (to log the backend's message, or to report
  // another code).
  template <typename TResponse, typename TRequest>
  void SendHandlingErrors(const std::string& route, const TRequest& request, std::function<void(TResponse)> onResponse,
                          std::function<void(const MetagameError&)> onError) {
    if (!client_) return;
    client_->Request<TResponse>(route, request, WhileAlive(std::move(onResponse)),
                                WhileAlive<const MetagameError&>(std::move(onError)));
  }
  // The same for a route that takes no message at all.
  template <typename TResponse>
  void SendWithoutMessage(const std::string& route, std::function<void(TResponse)> onResponse,
                          RequestorFailure failure, std::function<void()> onError = {}) {
    if (!client_) return;
    client_->Request<TResponse>(route, WhileAlive(std::move(onResponse)),
                                ErrorHandler(std::move(failure), std::move(onError)));
  }
  // The raw reply, for readers of the wire bytes (map order).
  void SendBytes(const std::string& route, const std::string& request, IMetagameClient::BytesCallback onResponse,
                 RequestorFailure failure) {
    if (!client_) return;
    client_->RequestBytes(route, request, WhileAlive(std::move(onResponse)), ErrorHandler(std::move(failure), {}));
  }
  // Every push on `route` reaches `handler` while this requestor lives.
  template <typename TPush>
  void Listen(const std::string& route, std::function<void(TPush)> handler) {
    if (client_) client_->Subscribe<TPush>(route, WhileAlive(std::move(handler)));
  }

  // Drops every handler of the push route.
  void StopListening(const std::string& route) {
    if (client_) client_->Unsubscribe(route);
  }

  template <typename T>
  std::function<void(T)> WhileAlive(std::function<void(T)> handler) const {
    return [life = std::weak_ptr<void>(life_), handler = std::move(handler)](T value) {
      if (life.lock() && handler) handler(std::move(value));
    };
  }

 private:
  IMetagameClient::FailureCallback ErrorHandler(RequestorFailure failure, std::function<void()> onError) const {
    return [life = std::weak_ptr<void>(life_), failure = std::move(failure),
            onError = std::move(onError)](const MetagameError& error) {
      if (!life.lock()) return;
      if (onError) onError();
      Fail(failure, error);
    };
  }

  const std::shared_ptr<IMetagameClient> client_;
  const std::shared_ptr<void> life_ = std::make_shared<int>(0);
};

// The metadata of an error as one line for the log: {key: value, ...}.
std::string MetadataText(const MetagameMetadata& metadata);

// A requestor with work on the metagame tick: registered once, at
// construction, and silent while the client is absent or not connected.
class MetagameTickRequestor : public MetagameRequestor, public ITickRunner {
 public:
  // No tick system (tests, tools): nothing ticks it.
  MetagameTickRequestor(std::shared_ptr<IMetagameClient> client, TickSystem* tickSystem)
      : MetagameRequestor(std::move(client)), registration_(tickSystem, this) {}

  void ExecuteOnTick() final {
    if (IsClientConnected()) OnTick();
  }

 protected:
  virtual void OnTick() = 0;

 private:
  TickRegistration registration_;
};

}  // namespace cv
