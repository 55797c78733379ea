/*
 * Wraps one call to the metagame client as an object that a queue can hold, run and, after some
 * failures, run again. Execute builds the message, sends it and turns the answer into two reports,
 * one to the queue's completion and one to the caller. Callback and task requests share the
 * building step and differ in how the caller hears; their queue variants add the option that is
 * read after a failure, and the factory numbers what it builds. The answer handlers hold a bare
 * this, so the completion passed to Execute has to keep the request alive until both reports are
 * made.
 */
#pragma once
// Requests of the serial queue. A request builds its message only when it is
// sent, reports to the queue first (so the queue moves on at once) and to its
// caller after: a callback request posts its callback to the main thread, a
// task request completes its task.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/core/thread_dispatcher.h"
#include "shell/log/logger.h"
#include "app/model/metagame_client.h"
#include "protocol/wire/message_io.h"

namespace cv {

struct RequestOptions {
  // With false, a failure merely finishes this request; with true, the queue's error handler also
  // has the client disconnect.
  bool ShouldHandleError = true;
};

// The message of a request, built when it is sent; null: no message at all.
using RequestParameters = std::function<std::shared_ptr<const google::protobuf::Message>()>;
using RequestCompletion = std::function<void(const std::optional<MetagameError>&)>;

// Code of a request whose message could not be built.
inline constexpr const char* kRequestBuildErrorCode = "VMR-LIB-INT";

// Inherited virtually, because a task request reaches it both through IMetagameRequest and through
// IMetagameTaskRequestReadOnly; one shared base keeps Identifier, Route and the conversions
// unambiguous.
class IMetagameRequestReadOnly {
 public:
  virtual ~IMetagameRequestReadOnly() = default;
  virtual int Identifier() const = 0;
  virtual const std::string& Route() const = 0;
  // "<route> (#<identifier>)"
  std::string ToString() const { return Route() + " (#" + std::to_string(Identifier()) + ")"; }
};

class IMetagameRequest : public virtual IMetagameRequestReadOnly {
 public:
  // The completion gets nullopt on success and the error otherwise. It can run before Execute
  // returns, as it does when the message cannot be built, so the caller must have its own state
  // ready first.
  virtual void Execute(IMetagameClient& client, RequestCompletion completion) = 0;
};

class IMetagameQueueRequest : public virtual IMetagameRequest {
 public:
  virtual bool ShouldHandlerError() const = 0;
};

template <typename TResponse>
class ITaskRequest {
 public:
  virtual ~ITaskRequest() = default;
  virtual Task<MetagameReply<TResponse>> GetAwaitable() const = 0;
};

// The caller's view of a task request: it can wait and read the identity but has no Execute, which
// stays with the queue.
template <typename TResponse>
class IMetagameTaskRequestReadOnly : public ITaskRequest<TResponse>, public virtual IMetagameRequestReadOnly {};

namespace detail {

// Builds the message; a throwing builder becomes the request's failure.
inline std::optional<MetagameError> BuildMessage(const RequestParameters& parameters, const std::string& route,
                                                 std::shared_ptr<const google::protobuf::Message>& message) {
  // Without a builder the message stays null, just as when a builder returns null; both count as
  // success.
  if (!parameters) return std::nullopt;
  try {
    message = parameters();
    return std::nullopt;
  } catch (const std::exception& e) {
    Logger::Error("[MetagameRequest] Cannot build the message of {0}: {1}", route, ExceptionText(e));
    // This code does not end in three digits, so ErrorHandler::IsCriticalError finds it critical
    // and the queue is emptied, unless the request opted out of error handling.
    return MetagameError(kRequestBuildErrorCode, std::string("Failed to build request: ") + e.what(),
                         MetagameMetadata{});
  }
}

template <typename TResponse>
void Send(IMetagameClient& client, const std::string& route,
          const std::shared_ptr<const google::protobuf::Message>& message, std::function<void(TResponse)> success,
          IMetagameClient::FailureCallback failure) {
  if (message) client.Request<TResponse>(route, *message, std::move(success), std::move(failure));
  else client.Request<TResponse>(route, std::move(success), std::move(failure));
}

}  // namespace detail

template <typename TResponse>
class MetagameRequest : public virtual IMetagameRequest {
 public:
  using Success = std::function<void(const TResponse&)>;
  using Failure = std::function<void(const MetagameError&)>;

  MetagameRequest(int identifier, std::string route, RequestParameters parameters, Success success, Failure failure,
                  std::shared_ptr<ILogger> logger, IThreadDispatcher* dispatcher)
      : identifier_(identifier),
        route_(std::move(route)),
        parameters_(std::move(parameters)),
        successCallback_(std::move(success)),
        failureCallback_(std::move(failure)),
        logger_(std::move(logger)),
        dispatcher_(dispatcher) {}

  int Identifier() const override { return identifier_; }
  const std::string& Route() const override { return route_; }

  // Each answer handler takes its own copy of the completion. The queue's completion owns a shared
  // pointer to the request, so these copies keep this valid after the queue has popped it.
  void Execute(IMetagameClient& client, RequestCompletion completion) override {
    std::shared_ptr<const google::protobuf::Message> message;
    if (auto error = detail::BuildMessage(parameters_, route_, message)) {
      completion(error);
      PostFailure(*error);
      return;
    }
    detail::Send<TResponse>(
        client, route_, message,
        [this, completion](TResponse response) {
          // The completion may pop this request and execute the next one before it returns, so
          // with two queued requests the order is send 1, send 2, callback 1.
          completion(std::nullopt);
          // An empty callback is allowed and skipped, since calling an empty std::function throws.
          // The posted job owns the callback and the response, so the request may be gone when it
          // runs.
          if (successCallback_)
            dispatcher_->Dispatch([cb = successCallback_, r = std::move(response)] { cb(r); });
        },
        [this, completion](const MetagameError& error) {
          completion(error);
          PostFailure(error);
        });
  }

 protected:
  // The job owns copies here too. A request that stays at the head after a failure reports again
  // when it is resent, so a caller can hear a failure first and a success later.
  void PostFailure(const MetagameError& error) {
    if (failureCallback_) dispatcher_->Dispatch([cb = failureCallback_, error] { cb(error); });
  }

 private:
  int identifier_;
  std::string route_;
  RequestParameters parameters_;
  Success successCallback_;
  Failure failureCallback_;
  std::shared_ptr<ILogger> logger_;
  IThreadDispatcher* dispatcher_;
};

// Joins the callback behaviour with the queue's interface. Both bases share one virtual
// IMetagameRequest, so the queue's pointer reaches the same Execute, Identifier and Route.
template <typename TResponse>
class MetagameQueueRequest final : public MetagameRequest<TResponse>, public IMetagameQueueRequest {
 public:
  MetagameQueueRequest(int identifier, std::string route, RequestParameters parameters,
                       typename MetagameRequest<TResponse>::Success success,
                       typename MetagameRequest<TResponse>::Failure failure, RequestOptions options,
                       std::shared_ptr<ILogger> logger, IThreadDispatcher* dispatcher)
      : MetagameRequest<TResponse>(identifier, std::move(route), std::move(parameters), std::move(success),
                                   std::move(failure), std::move(logger), dispatcher),
        options_(options) {}

  void Execute(IMetagameClient& client, RequestCompletion completion) override {
    MetagameRequest<TResponse>::Execute(client, std::move(completion));
  }
  bool ShouldHandlerError() const override { return options_.ShouldHandleError; }

 private:
  RequestOptions options_;
};

template <typename TResponse>
class MetagameTaskRequest : public virtual IMetagameRequest, public IMetagameTaskRequestReadOnly<TResponse> {
 public:
  MetagameTaskRequest(int identifier, std::string route, RequestParameters parameters)
      : identifier_(identifier), route_(std::move(route)), parameters_(std::move(parameters)) {}

  int Identifier() const override { return identifier_; }
  const std::string& Route() const override { return route_; }
  Task<MetagameReply<TResponse>> GetAwaitable() const override { return taskSource_.GetTask(); }

  void Execute(IMetagameClient& client, RequestCompletion completion) override {
    std::shared_ptr<const google::protobuf::Message> message;
    if (auto error = detail::BuildMessage(parameters_, route_, message)) {
      completion(error);
      // A build failure reaches the awaiting caller as an ordinary failed reply, with no response
      // and the error set, not as an exception.
      Complete({std::nullopt, *error});
      return;
    }
    Task<MetagameReply<TResponse>> reply =
        message ? client.Request<TResponse>(route_, *message) : client.Request<TResponse>(route_);
    // Resumes on the main thread; the queue moves on before the awaiting caller does.
    reply.ContinueWith([this, completion](const Task<MetagameReply<TResponse>>& done) {
      const auto& pair = done.Result();
      // The second half of the pair is the error, empty on success, which is what the completion
      // expects, so one path serves both outcomes.
      completion(pair.second);
      Complete(pair);
    });
  }

 protected:
  void Complete(const MetagameReply<TResponse>& pair) const {
    // Callers hold tasks of the member, so this relies on copies of the source sharing one result.
    // The local copy stays valid even if code that runs while the result is set lets go of the
    // request. A request resent after a failure gets here a second time, with a result already
    // set.
    auto source = taskSource_;
    source.TrySetResult(pair);
  }

 private:
  int identifier_;
  std::string route_;
  RequestParameters parameters_;
  mutable TaskCompletionSource<MetagameReply<TResponse>> taskSource_;
};

template <typename TResponse>
class MetagameQueueTaskRequest final : public MetagameTaskRequest<TResponse>, public IMetagameQueueRequest {
 public:
  MetagameQueueTaskRequest(int identifier, std::string route, RequestParameters parameters, RequestOptions options)
      : MetagameTaskRequest<TResponse>(identifier, std::move(route), std::move(parameters)), options_(options) {}

  void Execute(IMetagameClient& client, RequestCompletion completion) override {
    MetagameTaskRequest<TResponse>::Execute(client, std::move(completion));
  }
  bool ShouldHandlerError() const override { return options_.ShouldHandleError; }

 private:
  RequestOptions options_;
};

// Identifiers start at 1 and callback and task requests share one sequence.
class MetagameRequestFactory {
 public:
  MetagameRequestFactory() : MetagameRequestFactory(ThreadDispatcher::defaultDispatcher(), Logger::Get()) {}
  MetagameRequestFactory(IThreadDispatcher* dispatcher, std::shared_ptr<ILogger> logger)
      : dispatcher_(dispatcher), logger_(std::move(logger)) {}
  virtual ~MetagameRequestFactory() = default;

  // The number is taken when the request is built, not when it is sent, so identifiers follow the
  // order of the calls and a dropped request's number is not used again. The counter is a plain
  // int, so requests must be built on one thread.
  template <typename TResponse>
  std::shared_ptr<MetagameQueueRequest<TResponse>> BuildRequest(
      std::string route, RequestParameters parameters, typename MetagameRequest<TResponse>::Success success,
      typename MetagameRequest<TResponse>::Failure failure, RequestOptions options) {
    return std::make_shared<MetagameQueueRequest<TResponse>>(++counter_, std::move(route), std::move(parameters),
                                                             std::move(success), std::move(failure), options, logger_,
                                                             dispatcher_);
  }

  // Takes no dispatcher: the task is completed straight from the client's continuation or, on a
  // build failure, within Execute.
  template <typename TResponse>
  std::shared_ptr<MetagameQueueTaskRequest<TResponse>> BuildTaskRequest(std::string route,
                                                                        RequestParameters parameters,
                                                                        RequestOptions options) {
    return std::make_shared<MetagameQueueTaskRequest<TResponse>>(++counter_, std::move(route), std::move(parameters),
                                                                 options);
  }

 private:
  int counter_ = 0;
  IThreadDispatcher* dispatcher_;
  std::shared_ptr<ILogger> logger_;
};

}  // namespace cv
