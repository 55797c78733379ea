#pragma once
// The serial request queue: requests whose failure ends the online session
// (configuration documents, account recovery) run strictly one at a time.
//
//   queued ──(head, connected)──> in flight ──answer──> finished, next head starts
//                                     │
//                                  failure ──> ErrorHandler:
//                                     ShouldHandleError false: finished, the queue goes on
//                                     critical: every request leaves; the ones behind the head hear nothing
//                                     otherwise: the head stays and is sent again on the next connection
//                                  (with ShouldHandleError, the client is then forced to disconnect)
//
// The head starts when it is added to an empty queue while connected, when
// the one before it finishes, and when the client reports connected or
// reconnected, so nothing queued while disconnected waits for good.
// Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "shell/core/thread_dispatcher.h"
#include "shell/log/logger.h"
#include "app/model/metagame_client.h"
#include "app/model/metagame_client_status_event_handler.h"
#include "metagame/client/metagame_request.h"

namespace cv {

class IMetagameClientQueueWriteAccess {
 public:
  virtual ~IMetagameClientQueueWriteAccess() = default;
  // Removes the head and starts the next one.
  virtual void FinishQueuedRequest() = 0;
  // Removes every request, the one in flight included; their callers hear nothing.
  virtual void ResetQueue() = 0;
};

class IErrorHandler {
 public:
  virtual ~IErrorHandler() = default;
  virtual void HandleQueuedRequestFailed(const std::shared_ptr<IMetagameQueueRequest>& request,
                                         const MetagameError& error) = 0;
};

class ErrorHandler final : public IErrorHandler {
 public:
  using AbortCallback = std::function<void(const std::shared_ptr<IMetagameQueueRequest>&, const MetagameError&)>;
  ErrorHandler(IMetagameClientQueueWriteAccess& queue, std::shared_ptr<ILogger> logger, AbortCallback abortCallback,
               IThreadDispatcher* dispatcher);

  void HandleQueuedRequestFailed(const std::shared_ptr<IMetagameQueueRequest>& request,
                                 const MetagameError& error) override;

  // Critical unless the code ends in three digits below 400 and there is no message.
  static bool IsCriticalError(const MetagameError& error);

 private:
  IMetagameClientQueueWriteAccess& queue_;
  std::shared_ptr<ILogger> logger_;
  AbortCallback abortCallback_;
  IThreadDispatcher* dispatcher_;
};

class IMetagameRequestHandler {
 public:
  virtual ~IMetagameRequestHandler() = default;

  template <typename TResponse>
  int Request(std::string route, RequestParameters parameters, typename MetagameRequest<TResponse>::Success success,
              typename MetagameRequest<TResponse>::Failure failure) {
    return Request<TResponse>(std::move(route), RequestOptions{}, std::move(parameters), std::move(success),
                              std::move(failure));
  }
  template <typename TResponse>
  std::shared_ptr<IMetagameTaskRequestReadOnly<TResponse>> Request(std::string route, RequestParameters parameters) {
    return Request<TResponse>(std::move(route), RequestOptions{}, std::move(parameters));
  }

  template <typename TResponse>
  int Request(std::string route, RequestOptions options, RequestParameters parameters,
              typename MetagameRequest<TResponse>::Success success,
              typename MetagameRequest<TResponse>::Failure failure) {
    auto request = Factory().template BuildRequest<TResponse>(std::move(route), std::move(parameters),
                                                              std::move(success), std::move(failure), options);
    Enqueue(request);
    return request->Identifier();
  }
  template <typename TResponse>
  std::shared_ptr<IMetagameTaskRequestReadOnly<TResponse>> Request(std::string route, RequestOptions options,
                                                                   RequestParameters parameters) {
    auto request = Factory().template BuildTaskRequest<TResponse>(std::move(route), std::move(parameters), options);
    Enqueue(request);
    return request;
  }

 protected:
  virtual MetagameRequestFactory& Factory() = 0;
  virtual void Enqueue(std::shared_ptr<IMetagameQueueRequest> request) = 0;
};

class MetagameRequestHandler final : public IMetagameRequestHandler, public IMetagameClientQueueWriteAccess {
 public:
  // The default thread dispatcher and the shared logger.
  MetagameRequestHandler(IMetagameClient& client, MetagameRequestFactory& factory);
  MetagameRequestHandler(IMetagameClient& client, MetagameRequestFactory& factory, IThreadDispatcher* dispatcher,
                         std::shared_ptr<ILogger> logger);
  ~MetagameRequestHandler() override;

  // Starts the head again on every connection and reconnection the status events report.
  void ListenTo(MetagameClientStatusEventHandler& status);
  // The client is connected (again): the head starts unless it is already in flight.
  void OnClientConnected();

  void FinishQueuedRequest() override;
  void ResetQueue() override;

  std::size_t QueueSize() const { return requestQueue_.size(); }

 protected:
  MetagameRequestFactory& Factory() override { return factory_; }
  void Enqueue(std::shared_ptr<IMetagameQueueRequest> request) override;

 private:
  void TriggerNextQueuedRequest();

  IMetagameClient& client_;
  MetagameRequestFactory& factory_;
  std::shared_ptr<ILogger> logger_;
  std::unique_ptr<ErrorHandler> errorHandler_;
  std::deque<std::shared_ptr<IMetagameQueueRequest>> requestQueue_;
  bool headInFlight_ = false;
  MetagameClientStatusEventHandler* status_ = nullptr;
  EventToken connectedToken_ = 0;
  EventToken reconnectedToken_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cv
