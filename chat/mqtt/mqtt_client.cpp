/*
 * Runs one MQTT session: it connects, publishes, subscribes and hands received packets to the
 * user's handlers. InitClient connects on an attempt thread and reports through a callback, while
 * the Connect overloads block the caller and throw. A timer thread enforces the connect deadline,
 * sends the pings and closes sockets on behalf of threads that cannot. Received packets come from
 * the QoS manager into OnMessageReceived, which raises the matching event. lock_ guards the
 * attempt, keep-alive and socket state and is released before user callbacks run.
 */
#include "chat/mqtt/mqtt_client.h"

#include "chat/mqtt/mqtt_errors.h"
#include "chat/mqtt/mqtt_log.h"
#include "platform/net/tcp_client.h"

namespace cv::mqtt {
namespace {

// The longest the timer thread sleeps between checks, so a deadline is noticed at most about 50 ms
// late when nothing wakes it.
constexpr auto kTimerPoll = std::chrono::milliseconds(50);
constexpr const char* kNotConnected = "You need to connect to a broker before trying to Publish";

// User handlers run on the client's own threads, where an escaping exception would end the process
// or cut a packet's handling short. It is logged here instead.
void LogHandlerError(const char* what) {
  Log::Write(LogLevel::ERROR, std::string("Quillet: Uncaught exception from user delegate: ") + what);
}

}  // namespace

Mqtt::Mqtt(const std::string& connString, const std::string& clientId, const std::string& username,
           const std::string& password, IPersistence* store, MqttClientOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? options_.clock : DefaultMqttClock()),
      qosManager_(store, clock_),
      manager_(connString, qosManager_, options_.maxPacketSize),
      store_(store),
      clientID_(clientId),
      username_(username),
      password_(password) {
  qosManager_.SetMaxResends(options_.maxResends);
  qosManager_.SetMessageReceived(
      [this](const void*, const MqttMessageReceivedEventArgs& e) { OnMessageReceived(e.Message); });
  // Only leaves a request: the timer thread does the closing, so this handler never waits for a
  // socket or a thread.
  manager_.SetShutdownHandler([this] {
    {
      std::lock_guard lock(lock_);
      closeRequested_ = true;
    }
    wake_.notify_all();
  });
  // Started last, when the handlers above are in place, because the loop runs at once.
  timerThread_ = std::thread([this] { TimerLoop(); });
}

// Order matters: mark the client released, abort whatever blocks, join the threads, and only then
// close the socket. It must not run inside a state callback, since those are called on the attempt
// or timer thread, and a thread cannot join itself.
Mqtt::~Mqtt() {
  std::shared_ptr<TcpClient> connecting;
  {
    std::lock_guard lock(lock_);
    // From here InitClient starts nothing, Decide reports nothing and the timer loop ends.
    released_ = true;
    connecting = connecting_;
  }
  wake_.notify_all();
  // A broker that never finishes the TCP connect or the TLS handshake would
  // otherwise hold the join below for the whole connect time.
  if (connecting) connecting->Abort();
  manager_.Abort();
  if (attemptThread_.joinable()) attemptThread_.join();
  for (auto& thread : retired_) thread.join();
  if (timerThread_.joinable()) timerThread_.join();
  // Closed after the joins, because the attempt thread may store a new client_ until it has ended.
  CloseSocket();
  qosManager_.StopResendThread();
}

// ---- connecting ----

void Mqtt::InitClient(const std::string& host, int port, bool useTls, const std::string& tlsCaFile,
                      NetWorkStateCallback callback) {
  std::thread previous;
  {
    std::lock_guard lock(lock_);
    if (released_) return;
    // Taken out under the lock, since assigning a new thread over one still joinable would
    // terminate the process.
    previous = std::move(attemptThread_);
  }
  if (previous.joinable()) {
    if (previous.get_id() == std::this_thread::get_id()) {
      // A retry from the attempt's own report: that thread ends right after.
      std::lock_guard lock(lock_);
      // A thread cannot join itself, so it is kept for the destructor to join.
      retired_.push_back(std::move(previous));
    } else {
      // Blocks until the earlier attempt has run out, so two attempts do not share the connection
      // state.
      previous.join();
    }
  }
  CloseSocket();  // what an earlier attempt left
  std::lock_guard lock(lock_);
  // All of this is set before the thread starts and under the lock, so the attempt and the timer
  // see a complete new attempt or none.
  attempt_ = Attempt::Pending;
  attemptBusy_ = true;
  // One deadline for the whole attempt: TCP, TLS and the broker's answer to CONNECT.
  attemptDeadline_ = clock_->Now() + options_.connectTimeout;
  attemptCallback_ = callback;
  // Tells an old attempt that it was replaced: if the report of attempt 1 starts attempt 2, the
  // first compares 1 with 2 and leaves the new one's state alone.
  const std::uint64_t generation = ++attemptGeneration_;
  attemptThread_ = std::thread([this, host, port, useTls, tlsCaFile, callback, generation] {
    RunAttempt(host, port, useTls, tlsCaFile, callback, generation);
  });
  wake_.notify_all();
}

// Settles the race between the attempt's result and the timeout: the first caller to find the
// attempt Pending reports, the other gets false and has to clean up. The callback runs without
// lock_, so it may call InitClient. True means the outcome was settled here, even if the callback
// was empty or threw.
bool Mqtt::Decide(NetWorkState state, const NetWorkStateCallback& callback) {
  {
    std::lock_guard lock(lock_);
    if (attempt_ != Attempt::Pending) return false;
    attempt_ = Attempt::Decided;
    if (released_) return false;  // the owner is releasing the client: nobody to tell
  }
  // Set before the callback, so that a connection lost during the report is still announced.
  if (state == NetWorkState::CONNECTING) sessionLive_ = true;
  if (callback) {
    try {
      callback(state);
    } catch (const std::exception& e) {
      LogHandlerError(e.what());
    } catch (...) {
      LogHandlerError("unknown error");
    }
  }
  return true;
}

void Mqtt::RunAttempt(std::string host, int port, bool useTls, std::string caFile, NetWorkStateCallback callback,
                      std::uint64_t generation) {
  // Everything is cleaned up before the report, so that a retry started from
  // the report finds nothing of this attempt.
  auto finish = [this, generation] {
    {
      // The timer thread puts off a requested close while the attempt is busy; a replaced attempt
      // must not clear the flag of its successor.
      std::lock_guard lock(lock_);
      if (attemptGeneration_ == generation) attemptBusy_ = false;
    }
    wake_.notify_all();
  };
  auto client = std::make_shared<TcpClient>();
  {
    std::lock_guard lock(lock_);
    // Published so that the destructor and the timeout can abort a connect in progress. The check
    // under the same lock catches a release that came before there was anything to abort.
    connecting_ = client;
    if (released_ || attempt_ != Attempt::Pending) client->Abort();  // given up before it began
  }
  TcpConnectOptions connectOptions;
  connectOptions.host = host;
  connectOptions.port = static_cast<std::uint16_t>(port);
  connectOptions.tls = useTls;
  connectOptions.caFile = caFile;
  connectOptions.connectTimeout = options_.connectTimeout;
  std::string error;
  // The cast above has already wrapped a bad port, 70000 to 4464 for example, so the range is
  // checked on the original value before connecting.
  if (port <= 0 || port > 65535) {
    error = "no such port " + std::to_string(port);
  } else if (client->Connect(connectOptions, &error)) {
    // From here an empty text means success, so it is cleared when connected and filled when a
    // failure gave no reason.
    error.clear();
  } else if (error.empty()) {
    error = "connect failed";
  }
  bool givenUp = false;
  {
    std::lock_guard lock(lock_);
    if (connecting_ == client) connecting_.reset();
    givenUp = released_ || attempt_ != Attempt::Pending;
  }
  if (!error.empty() && givenUp) {  // aborted by a release or the connect time: already told
    finish();
    return;
  }
  if (!error.empty()) {
    Log::Write(LogLevel::ERROR, "Cannot reach the broker " + host + ":" + std::to_string(port) + ": " + error);
    finish();
    Decide(NetWorkState::ERROR, callback);
    return;
  }
  {
    std::lock_guard lock(lock_);
    // connecting_ is already reset, so a timeout in this gap could not abort the client; this
    // check closes it. Checking and storing client_ under one lock leaves no second gap.
    if (released_ || attempt_ != Attempt::Pending) {
      client->Close();  // timed out meanwhile
      if (attemptGeneration_ == generation) attemptBusy_ = false;
      return;
    }
    client_ = client;
  }
  try {
    DoConnect(std::make_shared<MqttConnectMessage>(clientID_, username_, password_, keepAlive_, true));
  } catch (const std::exception& e) {
    Log::Write(LogLevel::ERROR, e.what());
    StopKeepAlive();
    manager_.Abort();
    client->Close();
    finish();
    Decide(NetWorkState::ERROR, callback);
    return;
  }
  finish();
  // CONNECTING is the success report: it is made only after the broker has answered.
  if (Decide(NetWorkState::CONNECTING, callback)) {
    std::lock_guard lock(lock_);
    if (attemptGeneration_ != generation) return;  // the report started another attempt
  } else {
    // Timed out, or released, while the broker's answer was on its way.
    StopKeepAlive();
    manager_.Abort();
    client->Close();
    return;
  }
  // Opened only once the report has returned, and not when that report began another attempt.
  manager_.OpenGate();
}

// Sends CONNECT and blocks until the answer or a failure. Each standard exception becomes
// MqttBrokerUnavailableException with the cause inside, so callers have one type to catch.
void Mqtt::DoConnect(const std::shared_ptr<MqttConnectMessage>& message) {
  try {
    std::shared_ptr<TcpClient> stream;
    {
      std::lock_guard lock(lock_);
      stream = client_;
    }
    manager_.Connect(stream);
    if (!manager_.SendMessage(message)) throw MqttException("CONNECT could not be sent");
    if (!manager_.WaitForResponse()) throw MqttException("No answer from the broker");
    // Started only after the answer, so no PINGREQ goes out during the handshake.
    StartKeepAlive();
  } catch (const std::exception&) {
    throw MqttBrokerUnavailableException("Unable to connect to the broker", std::current_exception());
  }
}

// Asks to resume the session, unlike an InitClient attempt, which passes true for a clean start.
void Mqtt::Connect() { Connect(false); }

// Works on the caller's thread with no callback and no attempt deadline; a failure arrives as an
// exception, and then neither sessionLive_ nor the gate is touched.
void Mqtt::Connect(bool cleanStart) {
  DoConnect(std::make_shared<MqttConnectMessage>(clientID_, username_, password_, keepAlive_, cleanStart));
  sessionLive_ = true;
  manager_.OpenGate();
}

void Mqtt::Connect(const std::string& willTopic, QoS willQoS, const MqttPayload& willMsg, bool willRetain) {
  Connect(willTopic, willQoS, willMsg, willRetain, false);
}

void Mqtt::Connect(const std::string& willTopic, QoS willQoS, const MqttPayload& willMsg, bool willRetain,
                   bool cleanStart) {
  DoConnect(std::make_shared<MqttConnectMessage>(clientID_, username_, password_, keepAlive_, willTopic,
                                                 willMsg.TrimmedBuffer(), willQoS, willRetain, cleanStart));
  sessionLive_ = true;
  manager_.OpenGate();
}

void Mqtt::Disconnect() {
  // Sent first: if it throws, keep-alive and the socket stay as they were.
  manager_.SendMessage(std::make_shared<MqttDisconnectMessage>());  // throws when not connected
  StopKeepAlive();
  manager_.Disconnect();
  if (manager_.OnReadingThread()) {
    // The reading thread cannot join itself: the timer thread closes.
    {
      std::lock_guard lock(lock_);
      closeRequested_ = true;
    }
    wake_.notify_all();
  } else {
    CloseSocket();
  }
}

bool Mqtt::IsConnected() const { return manager_.IsConnected(); }

// client_ is copied under the lock and closed outside it. It stays set, so Close may be called
// more than once on the same client.
void Mqtt::CloseSocket() {
  std::shared_ptr<TcpClient> client;
  {
    std::lock_guard lock(lock_);
    client = client_;
  }
  if (client) client->Close();
}

// ---- timers ----

void Mqtt::StartKeepAlive() {
  std::lock_guard lock(lock_);
  pingOutstanding_ = false;
  keepAliveRunning_ = keepAlive_ > 0;  // 0 turns keep-alive off
  nextPing_ = clock_->Now() + std::chrono::seconds(keepAlive_.load());
}

void Mqtt::StopKeepAlive() {
  std::lock_guard lock(lock_);
  keepAliveRunning_ = false;
  pingOutstanding_ = false;
}

// Sending a PUBLISH already shows the broker we are alive, so the next ping moves a full period
// away. The deadline of a ping still unanswered does not move.
void Mqtt::RestartKeepAlive() {
  std::lock_guard lock(lock_);
  if (keepAliveRunning_) nextPing_ = clock_->Now() + std::chrono::seconds(keepAlive_.load());
}

// Each pass handles at most one due job, in the order connect timeout, unanswered ping, next ping,
// requested close. The lock is dropped for the work, so the pass then starts over and reads the
// state afresh.
void Mqtt::TimerLoop() {
  std::unique_lock lock(lock_);
  while (!released_) {
    const auto now = clock_->Now();
    if (attempt_ == Attempt::Pending && now >= attemptDeadline_) {
      // Copied, because another InitClient may replace it once the lock is dropped.
      auto callback = attemptCallback_;
      lock.unlock();
      // Decided here, the attempt thread drops what it has when it notices.
      if (Decide(NetWorkState::TIMEOUT, callback)) {
        Log::Write(LogLevel::ERROR, "No connection to the broker within the connect time");
        manager_.Abort();
        std::shared_ptr<TcpClient> connecting;
        {
          std::lock_guard relock(lock_);
          connecting = connecting_;
        }
        if (connecting) connecting->Abort();
      }
      lock.lock();
      continue;
    }
    if (keepAliveRunning_ && pingOutstanding_ && now >= pingDeadline_) {
      // Cleared before unlocking, so that one missed answer shuts the connection down once.
      keepAliveRunning_ = false;
      pingOutstanding_ = false;
      lock.unlock();
      Log::Write(LogLevel::ERROR, "The broker did not answer PINGREQ within 1.5 keep-alive periods");
      manager_.Shutdown();
      lock.lock();
      continue;
    }
    if (keepAliveRunning_ && now >= nextPing_) {
      const auto period = std::chrono::milliseconds(keepAlive_.load() * 1000);
      nextPing_ = now + period;
      // The deadline belongs to the first unanswered ping. With a keep-alive of 30 s and a ping at
      // 0 s, it falls at 45 s; the ping at 30 s does not extend it.
      if (!pingOutstanding_) {
        pingOutstanding_ = true;
        pingDeadline_ = now + period * 3 / 2;
      }
      lock.unlock();
      try {
        // A failed send is only logged: the ping stays outstanding, and its deadline ends the
        // connection.
        if (!manager_.SendMessage(std::make_shared<MqttPingReqMessage>())) {
          Log::Write(LogLevel::ERROR, "PINGREQ could not be sent");
        }
      } catch (const std::exception& e) {
        Log::Write(LogLevel::ERROR, std::string("PINGREQ could not be sent: ") + e.what());
      }
      lock.lock();
      continue;
    }
    // A request made during an attempt stays set and is served after the attempt clears
    // attemptBusy_.
    if (closeRequested_ && !attemptBusy_) {
      closeRequested_ = false;
      auto client = client_;
      lock.unlock();
      if (client) client->Close();
      lock.lock();
      continue;
    }
    // Short waits: the clock may be a manual one that jumps.
    wake_.wait_for(lock, kTimerPoll);
  }
}

// ---- publishing and subscribing ----

std::uint16_t Mqtt::NextMessageId() {
  std::lock_guard lock(idLock_);
  // One round through the identifiers at most. After 65535 comes 1, because MQTT does not allow 0.
  // The counter moves on under the lock, so two threads do not get the same identifier.
  for (int tries = 0; tries < 65535; ++tries) {
    std::uint16_t id = messageID_;
    messageID_ = messageID_ == 65535 ? 1 : static_cast<std::uint16_t>(messageID_ + 1);
    if (!qosManager_.IsWaiting(id)) return id;  // never one still waiting
  }
  throw MqttException("Every message identifier waits for its acknowledgement");
}

void Mqtt::EnsureConnected() const {
  if (!manager_.IsConnected()) throw MqttNotConnectedException(kNotConnected);
}

int Mqtt::Send(const std::shared_ptr<MqttMessage>& message) {
  bool sent;
  try {
    // The connection can drop after EnsureConnected, so both ways of failing are turned into
    // exceptions here: not connected, and lost while sending.
    sent = manager_.SendMessage(message);
  } catch (const NotConnectedException&) {
    throw MqttNotConnectedException(kNotConnected);
  }
  if (!sent) throw MqttException(std::string("The connection was lost sending ") + MessageTypeName(message->MsgType()));
  return message->MessageID();
}

int Mqtt::Publish(const std::string& topic, const MqttPayload& payload, QoS qos, bool retained) {
  // Checked first, so that an offline call uses up no identifier and leaves the ping timer alone.
  EnsureConnected();
  RestartKeepAlive();
  std::uint16_t id = NextMessageId();
  Send(std::make_shared<MqttPublishMessage>(id, topic, payload.TrimmedBuffer(), qos, retained));
  return id;
}

int Mqtt::Publish(const MqttParcel& parcel) {
  return Publish(parcel.Topic(), parcel.Payload(), parcel.Qos(), parcel.Retained());
}

// Returns once the packet is sent, without waiting for SUBACK; the subscribed event later carries
// the same identifier.
int Mqtt::Subscribe(const std::vector<Subscription>& subscriptions) {
  EnsureConnected();
  std::uint16_t id = NextMessageId();
  Send(std::make_shared<MqttSubscribeMessage>(id, subscriptions));
  return id;
}

int Mqtt::Subscribe(const Subscription& subscription) { return Subscribe(std::vector<Subscription>{subscription}); }

int Mqtt::Subscribe(const std::string& topic, QoS qos) { return Subscribe(Subscription{topic, qos}); }

int Mqtt::Subscribe(const Subscription& subscription, PublishArrivedHandler subscriber) {
  {
    std::lock_guard lock(treeLock_);
    if (!topicTree_) topicTree_ = std::make_unique<TopicTree<PublishArrivedHandler>>();
    // Added before SUBSCRIBE goes out, so a message that follows at once finds its handler. It
    // stays in the tree if the send throws.
    topicTree_->Add(subscription.Topic, subscriber);
  }
  return Subscribe(subscription);
}

int Mqtt::Unsubscribe(const std::vector<std::string>& topics) {
  EnsureConnected();
  std::uint16_t id = NextMessageId();
  Send(std::make_shared<MqttUnsubscribeMessage>(id, topics));
  return id;
}

int Mqtt::Unsubscribe(const std::string& topic, const PublishArrivedHandler& subscriber) {
  {
    std::lock_guard lock(treeLock_);
    if (topicTree_) topicTree_->Remove(topic, subscriber);
  }
  return Unsubscribe(std::vector<std::string>{topic});
}

// ---- received packets ----

template <typename Handler, typename Args>
void Mqtt::Raise(const EventHandlers<Handler>& handlers, const Args& args) {
  // Goes through a snapshot, with a try around each handler, so one that throws does not keep the
  // event from the rest.
  auto list = handlers.Snapshot();
  for (const auto& entry : *list) {
    try {
      entry.second(static_cast<const IMqtt*>(this), args);
    } catch (const std::exception& e) {
      LogHandlerError(e.what());
    } catch (...) {
      LogHandlerError("unknown error");
    }
  }
}

void Mqtt::RaiseConnectionLost(const MqttConnackEventArgs& args) {
  StopKeepAlive();
  // The order of the tests matters: a loss before the first successful connect returns early and
  // does not use up the single report.
  if (!sessionLive_ || lostRaised_.exchange(true)) return;  // once per client
  Raise(connectionLost_, args);
}

void Mqtt::OnMessageReceived(const std::shared_ptr<MqttMessage>& message) {
  // A null message stands for a lost connection.
  if (!message) {
    RaiseConnectionLost({});
    return;
  }
  {
    std::lock_guard lock(lock_);
    // Any packet counts as an answer, not just PINGRESP.
    pingOutstanding_ = false;  // the broker is alive
  }
  switch (message->MsgType()) {
    case MessageType::CONNACK: {
      auto response = static_cast<const MqttConnackMessage&>(*message).Response();
      if (response == MqttConnectionResponse::Accepted) {
        Raise(connected_, MqttConnackEventArgs{});
      } else {
        // A refusal in the first handshake raises nothing, as sessionLive_ is still false; the
        // connecting call reports that failure.
        RaiseConnectionLost(MqttConnackEventArgs{response});
      }
      break;
    }
    case MessageType::PUBLISH:
      OnPublishArrived(static_cast<const MqttPublishMessage&>(*message));
      break;
    case MessageType::PUBACK:
      Raise(published_, CompleteArgs{static_cast<const MqttPubackMessage&>(*message).AckID()});
      break;
    // PUBACK completes a QoS 1 publish and PUBCOMP a QoS 2 one, so both raise the same event;
    // PUBREC is only a step on the way.
    case MessageType::PUBCOMP:
      Raise(published_, CompleteArgs{static_cast<const MqttPubcompMessage&>(*message).AckID()});
      break;
    case MessageType::SUBACK:
      Raise(subscribed_, CompleteArgs{static_cast<const MqttSubackMessage&>(*message).AckID()});
      break;
    case MessageType::UNSUBACK:
      Raise(unsubscribed_, CompleteArgs{static_cast<const MqttUnsubackMessage&>(*message).AckID()});
      break;
    case MessageType::PINGREQ:
      manager_.SendMessage(std::make_shared<MqttPingRespMessage>());
      break;
    case MessageType::PUBREC:
    case MessageType::PUBREL:
    case MessageType::PINGRESP:
      break;
    default:
      throw MqttException("Unsupported Message Type");
  }
}

void Mqtt::OnPublishArrived(const MqttPublishMessage& message) {
  auto arguments = [&message] {
    return PublishArrivedArgs{message.Topic(), message.Payload(), message.Retained(), message.QualityOfService()};
  };
  bool accepted = false;
  auto handlers = publishArrived_.Snapshot();
  if (!handlers->empty()) {
    const PublishArrivedArgs args = arguments();
    for (const auto& entry : *handlers) {
      try {
        // Assigned, not combined: the last of these handlers decides, so true followed by false
        // gives false. A topic handler below can still turn it to true, but never back to false.
        accepted = entry.second(static_cast<const IMqtt*>(this), args);
      } catch (const std::exception& e) {
        accepted = false;
        LogHandlerError(e.what());
      } catch (...) {
        accepted = false;
        LogHandlerError("unknown error");
      }
    }
  }
  std::vector<PublishArrivedHandler> matches;
  {
    std::lock_guard lock(treeLock_);
    // Collected under treeLock_ and called after it is released, so a handler may itself subscribe
    // or unsubscribe.
    if (topicTree_) matches = topicTree_->CollectMatches(message.Topic());
  }
  for (const auto& handler : matches) {
    try {
      if (handler && (*handler)(static_cast<const IMqtt*>(this), arguments())) accepted = true;
    } catch (const std::exception& e) {
      LogHandlerError(e.what());
    } catch (...) {
      LogHandlerError("unknown error");
    }
  }
  // Told after all handlers have run, since their verdict goes with it. A BestEfforts message has
  // no acknowledgement to settle.
  if (message.QualityOfService() != QoS::BestEfforts) qosManager_.PublishAccepted(message.MessageID(), accepted);
}

// ---- the factory ----

std::unique_ptr<IMqtt> MqttClientFactory::CreateClient(const std::string& connString, const std::string& clientId,
                                                       const std::string& username, const std::string& password,
                                                       IPersistence* persistence, MqttClientOptions options) {
  return std::make_unique<Mqtt>(connString, clientId, username, password, persistence, std::move(options));
}

std::unique_ptr<IMqttShared> MqttClientFactory::CreateSharedClient(const std::string& connString,
                                                                   const std::string& clientId,
                                                                   const std::string& username,
                                                                   const std::string& password,
                                                                   MqttClientOptions options) {
  // A shared client gets no persistence store: the QoS manager receives null.
  return std::make_unique<Mqtt>(connString, clientId, username, password, nullptr, std::move(options));
}

// Always throws; buffered clients are not supported.
std::unique_ptr<IMqtt> MqttClientFactory::CreateBufferedClient(const std::string&, const std::string&) {
  throw NotImplementedException();
}

}  // namespace cv::mqtt
