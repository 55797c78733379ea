/*
 * Carries remote calls over one shared NATS connection. Request sends an encoded envelope to the
 * callee's subject and blocks for the reply, while Serve subscribes to this member's own subject
 * and hands each decoded request to the handler together with a callback that publishes the
 * answer. Until Connect has succeeded, Serve and Request only fail. Calls hold the connection's
 * lock shared; installing or destroying the handle takes it exclusively. Close stops serving
 * first, then closes the connection and destroys it last.
 */
#include "platform/cluster/nats_transport.h"

#include <nats/nats.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

namespace cv::velmora {
namespace {

// How long StopServing waits for a handler call in progress on the
// subscription thread (handlers only hand work to a pool).
constexpr auto kUnsubscribeWait = std::chrono::seconds(2);

// The library keeps its last error per thread, so call this on the thread whose call failed,
// before it makes another one. The detail is added in parentheses only when it says more than the
// status text.
std::string StatusText(natsStatus status) {
  std::string text = natsStatus_GetText(status);
  natsStatus last = NATS_OK;
  const char* detail = nats_GetLastError(&last);
  if (detail != nullptr && *detail != '\0' && text != detail) text += std::string(" (") + detail + ")";
  return text;
}

// The ok flag stays false by default, so a code and a message are enough to make an error reply.
RpcReply Failure(std::string_view code, std::string message) {
  RpcReply reply;
  reply.code = std::string(code);
  reply.message = std::move(message);
  return reply;
}

}  // namespace

// The connection outlives the transport while answers are still being sent
// from worker threads; the lock keeps Destroy away from calls in progress.
struct NatsTransport::Connection {
  std::shared_mutex mutex;
  // Null before Connect and after Close; users check it under the lock and treat null as not
  // connected.
  natsConnection* handle = nullptr;

  void Publish(const std::string& subject, const Bytes& data) {
    std::shared_lock lock(mutex);
    // An answer that comes after Close is dropped here.
    if (handle == nullptr) return;
    natsConnection_Publish(handle, subject.c_str(), data.data(), static_cast<int>(data.size()));
  }
};

// The closure behind the NATS callbacks. The library holds its raw address, so the object must
// stay in place until OnComplete has run.
struct NatsTransport::Subscription {
  RpcTransport::RequestHandler handler;
  std::shared_ptr<Connection> connection;
  natsSubscription* handle = nullptr;
  std::mutex mutex;
  std::condition_variable completed;
  // Set once and never cleared, so a completion that comes before StopServing starts to wait still
  // counts.
  bool complete = false;

  // Runs on the subscription thread and owns msg, so every path destroys it. The request and the
  // reply subject are copied out beforehand, because the pointers taken from msg die with it.
  static void OnMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto* self = static_cast<Subscription*>(closure);
    const char* replyTo = natsMsg_GetReply(msg);
    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(natsMsg_GetData(msg)),
                                       static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
    if (replyTo == nullptr || *replyTo == '\0') {
      natsMsg_Destroy(msg);  // a publish, not a request: nobody waits for an answer
      return;
    }
    std::string replySubject = replyTo;
    auto request = DecodeRequest(data);
    natsMsg_Destroy(msg);
    // A weak reference, so that a slow handler does not keep the connection alive; once it is gone
    // the answer is dropped.
    std::weak_ptr<Connection> connection = self->connection;
    if (!request) {
      // Answering here spares the caller from waiting for its timeout.
      if (auto c = connection.lock()) {
        c->Publish(replySubject, EncodeReply(Failure(RpcCode::BadRequest, "malformed request envelope")));
      }
      return;
    }
    // The callback captures the subject and the weak connection but not self, so it can still be
    // called after this Subscription is deleted.
    self->handler(std::move(*request), [connection, replySubject](const RpcReply& reply) {
      if (auto c = connection.lock()) c->Publish(replySubject, EncodeReply(reply));
    });
  }

  // The library calls this once the subscription is closed and no further OnMessage will run.
  // Notifying under the lock keeps StopServing from waking and deleting the object before
  // notify_all is called.
  static void OnComplete(void* closure) {
    auto* self = static_cast<Subscription*>(closure);
    std::lock_guard lock(self->mutex);
    self->complete = true;
    self->completed.notify_all();
  }
};

NatsTransport::NatsTransport(const ClusterLog& log, std::string selfId, std::int64_t requestTimeoutMs)
    : log_(log),
      selfId_(std::move(selfId)),
      requestTimeoutMs_(requestTimeoutMs),
      connection_(std::make_shared<Connection>()) {}

NatsTransport::~NatsTransport() { Close(); }

bool NatsTransport::Connect(const NatsConfig& config, std::string* error) {
  natsOptions* options = nullptr;
  natsStatus status = natsOptions_Create(&options);
  // Each step runs only if the ones before it succeeded, so status keeps the first failure.
  if (status == NATS_OK) status = natsOptions_SetURL(options, config.endpoint.c_str());
  if (status == NATS_OK) status = natsOptions_SetTimeout(options, config.connectionTimeoutMs);
  if (status == NATS_OK) status = natsOptions_SetMaxReconnect(options, config.maxConnectionRetries);
  // Zero or less leaves the library's own limit in place.
  if (status == NATS_OK && config.maxPendingMessages > 0) {
    status = natsOptions_SetMaxPendingMsgs(options, config.maxPendingMessages);
  }
  if (status != NATS_OK) {
    *error = "invalid NATS options: " + StatusText(status);
    natsOptions_Destroy(options);
    return false;
  }
  // The same setting limits later reconnects and counts the first attempts: 3 gives up to three
  // tries, 0 or less still gives one.
  int attempts = config.maxConnectionRetries > 0 ? config.maxConnectionRetries : 1;
  natsConnection* handle = nullptr;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    status = natsConnection_Connect(&handle, options);
    if (status == NATS_OK) break;
    log_.Write(NativeLogLevel::Warn, "[Cluster] NATS connection to " + config.endpoint + " failed (attempt " +
                                         std::to_string(attempt) + "): " + StatusText(status));
  }
  // The connection works on its own copy of the options, so they can go whatever the outcome.
  natsOptions_Destroy(options);
  if (status != NATS_OK) {
    *error = "could not connect to NATS at " + config.endpoint + ": " + StatusText(status);
    return false;
  }
  std::unique_lock lock(connection_->mutex);
  connection_->handle = handle;
  return true;
}

bool NatsTransport::Serve(RequestHandler handler, std::string* error) {
  const std::string subject = RpcSubject(selfId_);
  // Filled in completely before subscribing, because OnMessage may run on another thread as soon
  // as the subscription exists.
  auto subscription = std::make_unique<Subscription>();
  subscription->handler = std::move(handler);
  subscription->connection = connection_;
  std::shared_lock lock(connection_->mutex);
  if (connection_->handle == nullptr) {
    *error = "not connected to NATS";
    return false;
  }
  natsStatus status = natsConnection_Subscribe(&subscription->handle, connection_->handle, subject.c_str(),
                                               &Subscription::OnMessage, subscription.get());
  if (status == NATS_OK) {
    status = natsSubscription_SetOnCompleteCB(subscription->handle, &Subscription::OnComplete, subscription.get());
  }
  // The subscription must be known to the server before peers call us.
  if (status == NATS_OK) status = natsConnection_Flush(connection_->handle);
  if (status != NATS_OK) {
    if (subscription->handle != nullptr) {
      natsSubscription_Unsubscribe(subscription->handle);
      natsSubscription_Destroy(subscription->handle);
      subscription->handle = nullptr;
    }
    *error = "could not subscribe to " + subject + ": " + StatusText(status);
    return false;
  }
  subscription_ = std::move(subscription);
  return true;
}

// Does nothing if Serve never succeeded or serving has already stopped, which lets Close call it
// every time.
void NatsTransport::StopServing() {
  if (!subscription_) return;
  natsStatus status = natsSubscription_Unsubscribe(subscription_->handle);
  {
    std::unique_lock lock(subscription_->mutex);
    // An already closed subscription (connection lost) has completed, or will.
    if (!subscription_->completed.wait_for(lock, kUnsubscribeWait, [&] { return subscription_->complete; })) {
      log_.Write(NativeLogLevel::Warn,
                 "[Cluster] NATS subscription did not finish in time: " + std::string(natsStatus_GetText(status)));
      // Keep the closure alive: the subscription thread may still call it.
      natsSubscription_Destroy(subscription_->handle);
      // Giving up ownership leaks the object on purpose. The member becomes null, so a later call
      // does not wait again, and the lock still has a live mutex to release.
      subscription_.release();
      return;
    }
  }
  // The block above has ended, so the mutex is unlocked before reset deletes it.
  natsSubscription_Destroy(subscription_->handle);
  subscription_.reset();
}

// Holds the shared lock for the whole wait: other calls run alongside, but the handle cannot be
// destroyed under a waiting one.
RpcReply NatsTransport::Request(const std::string& serverId, const std::string& route, const Bytes& payload) {
  auto envelope = EncodeRequest(route, payload);
  if (!envelope) return Failure(RpcCode::BadRequest, "route text is empty or too long");
  const std::string subject = RpcSubject(serverId);
  const std::int64_t timeoutMs = requestTimeoutMs_;
  std::shared_lock lock(connection_->mutex);
  if (connection_->handle == nullptr) return Failure(RpcCode::Unavailable, "not connected to NATS");
  natsMsg* reply = nullptr;
  natsStatus status = natsConnection_Request(&reply, connection_->handle, subject.c_str(), envelope->data(),
                                             static_cast<int>(envelope->size()), timeoutMs);
  // A timeout does not tell whether the callee ran the request.
  if (status == NATS_TIMEOUT) {
    return Failure(RpcCode::Timeout, "no answer within " + std::to_string(timeoutMs) + " ms");
  }
  // The server reports a subject without subscribers at once, so this does not cost the full
  // timeout.
  if (status == NATS_NO_RESPONDERS) return Failure(RpcCode::NoResponders, "no server listens on " + subject);
  if (status != NATS_OK) return Failure(RpcCode::Unavailable, StatusText(status));
  std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(natsMsg_GetData(reply)),
                                     static_cast<std::size_t>(natsMsg_GetDataLength(reply)));
  // Decoding copies the bytes out of the reply, which is why the message can be destroyed before
  // the result is used.
  auto decoded = DecodeReply(data);
  natsMsg_Destroy(reply);
  if (!decoded) return Failure(RpcCode::BadReply, "malformed reply envelope");
  return std::move(*decoded);
}

void NatsTransport::Close() {
  StopServing();
  natsConnection* handle;
  {
    std::shared_lock lock(connection_->mutex);
    handle = connection_->handle;
  }
  if (handle == nullptr) return;
  // Close first, without the exclusive lock: it wakes requests blocked on
  // the connection, which hold the shared lock until they return.
  natsConnection_Close(handle);
  // Granted only after every call holding the shared lock has returned.
  std::unique_lock lock(connection_->mutex);
  if (connection_->handle == nullptr) return;  // closed by another thread meanwhile
  natsConnection_Destroy(connection_->handle);
  connection_->handle = nullptr;
}

}  // namespace cv::velmora
