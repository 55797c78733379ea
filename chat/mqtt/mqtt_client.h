#pragma once
// The MQTT 3.1 client: opens the connection to a broker (TCP, optionally
// TLS, checked by chain and host name) within its connect time, sends
// CONNECT and keeps the connection alive, publishes, subscribes and
// unsubscribes with 16-bit identifiers, and raises its events on the
// connection's reading thread.
//
// Threads: the attempt thread of InitClient, the reading thread, one timer
// thread (connect time, keep-alive, the broker's answer to PINGREQ) and the
// resend thread. Releasing a client closes and joins all of them, without
// waiting out an attempt's connect time (the attempt's connect is aborted); it
// must not be released from inside one of its own handlers.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chat/mqtt/mqtt_clock.h"
#include "chat/mqtt/mqtt_messages.h"
#include "chat/mqtt/mqtt_payload.h"
#include "chat/mqtt/mqtt_persistence.h"
#include "chat/mqtt/qos_manager.h"
#include "chat/mqtt/stream_manager.h"
#include "chat/mqtt/topic_tree.h"

namespace cv {
class TcpClient;
}

namespace cv::mqtt {

// How far an InitClient attempt got; it reports CONNECTING, TIMEOUT or ERROR,
// exactly one of them.
enum class NetWorkState { CLOSED = 0, CONNECTING = 1, CONNECTED = 2, DISCONNECTED = 3, TIMEOUT = 4, ERROR = 5 };

struct PublishArrivedArgs {
  std::string Topic;
  MqttPayload Payload;
  bool Retained = false;
  QoS QualityOfService = QoS::BestEfforts;
};

struct CompleteArgs {
  int MessageID = 0;
};

// Empty when the connection is lost; the broker's code when it refused CONNECT.
struct MqttConnackEventArgs {
  std::optional<MqttConnectionResponse> ConnectionResponse;
};

// The result says whether the application accepts the message.
using PublishArrivedDelegate = std::function<bool(const void* sender, const PublishArrivedArgs& e)>;
// A handler of a shared subscription; removed by the same pointer.
using PublishArrivedHandler = std::shared_ptr<const PublishArrivedDelegate>;
using CompleteDelegate = std::function<void(const void* sender, const CompleteArgs& e)>;
using ConnectionDelegate = std::function<void(const void* sender, const MqttConnackEventArgs& e)>;
using NetWorkStateCallback = std::function<void(NetWorkState state)>;
// What adding a handler returns, to remove it again.
using HandlerToken = int;

// A handler list that any thread may change while another raises it.
template <typename Handler>
class EventHandlers {
 public:
  using List = std::vector<std::pair<HandlerToken, Handler>>;
  HandlerToken Add(Handler handler) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    next->emplace_back(++lastToken_, std::move(handler));
    list_ = std::move(next);
    return lastToken_;
  }
  void Remove(HandlerToken token) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>();
    for (const auto& entry : *list_) {
      if (entry.first != token) next->push_back(entry);
    }
    list_ = std::move(next);
  }
  std::shared_ptr<const List> Snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_ = std::make_shared<List>();
  HandlerToken lastToken_ = 0;
};

class IMqttConnectDisconnect {
 public:
  virtual ~IMqttConnectDisconnect() = default;
  virtual void Connect() = 0;
  virtual void Connect(bool cleanStart) = 0;
  virtual void Connect(const std::string& willTopic, QoS willQoS, const MqttPayload& willMsg, bool willRetain) = 0;
  virtual void Connect(const std::string& willTopic, QoS willQoS, const MqttPayload& willMsg, bool willRetain,
                       bool cleanStart) = 0;
  virtual void Disconnect() = 0;
  virtual HandlerToken AddConnectionLost(ConnectionDelegate handler) = 0;
  virtual void RemoveConnectionLost(HandlerToken token) = 0;
  virtual HandlerToken AddConnected(ConnectionDelegate handler) = 0;
  virtual void RemoveConnected(HandlerToken token) = 0;
  virtual bool IsConnected() const = 0;
  virtual std::uint16_t KeepAliveInterval() const = 0;
  virtual void SetKeepAliveInterval(std::uint16_t seconds) = 0;
};

class IMqttPublisher {
 public:
  virtual ~IMqttPublisher() = default;
  virtual int Publish(const std::string& topic, const MqttPayload& payload, QoS qos, bool retained) = 0;
  virtual int Publish(const MqttParcel& parcel) = 0;
  virtual HandlerToken AddPublished(CompleteDelegate handler) = 0;
  virtual void RemovePublished(HandlerToken token) = 0;
};

class IMqttSubscriber {
 public:
  virtual ~IMqttSubscriber() = default;
  virtual int Subscribe(const std::vector<Subscription>& subscriptions) = 0;
  virtual int Subscribe(const Subscription& subscription) = 0;
  virtual int Subscribe(const std::string& topic, QoS qos) = 0;
  virtual int Unsubscribe(const std::vector<std::string>& topics) = 0;
  virtual HandlerToken AddPublishArrived(PublishArrivedDelegate handler) = 0;
  virtual void RemovePublishArrived(HandlerToken token) = 0;
  virtual HandlerToken AddSubscribed(CompleteDelegate handler) = 0;
  virtual void RemoveSubscribed(HandlerToken token) = 0;
  virtual HandlerToken AddUnsubscribed(CompleteDelegate handler) = 0;
  virtual void RemoveUnsubscribed(HandlerToken token) = 0;
};

class IMqttSharedSubscriber {
 public:
  virtual ~IMqttSharedSubscriber() = default;
  virtual int Subscribe(const Subscription& subscription, PublishArrivedHandler subscriber) = 0;
  virtual int Unsubscribe(const std::string& topic, const PublishArrivedHandler& subscriber) = 0;
};

class IMqtt : public virtual IMqttPublisher, public IMqttSubscriber, public virtual IMqttConnectDisconnect {
 public:
  virtual std::int64_t ResendInterval() const = 0;
  virtual void SetResendInterval(std::int64_t milliseconds) = 0;
  // One connection attempt on a thread of its own; callback gets exactly one
  // of CONNECTING, TIMEOUT and ERROR. TLS checks the broker's chain against
  // tlsCaFile (the system store when empty) and its name against host.
  virtual void InitClient(const std::string& host, int port, bool useTls, const std::string& tlsCaFile,
                          NetWorkStateCallback callback) = 0;
};

class IMqttShared : public virtual IMqttPublisher,
                    public IMqttSharedSubscriber,
                    public virtual IMqttConnectDisconnect {};

// The client's settings beyond the protocol's.
struct MqttClientOptions {
  std::shared_ptr<MqttClock> clock;  // null: the steady clock
  std::chrono::milliseconds connectTimeout{8000};
  std::size_t maxPacketSize = kDefaultMaxPacketSize;
  int maxResends = QoSManager::kDefaultMaxResends;  // unanswered resends before the connection is lost
};

class Mqtt final : public IMqtt, public IMqttShared {
 public:
  static constexpr std::uint16_t kDefaultKeepAlive = 30;

  Mqtt(const std::string& connString, const std::string& clientId, const std::string& username,
       const std::string& password, IPersistence* store, MqttClientOptions options = {});
  ~Mqtt() override;
  Mqtt(const Mqtt&) = delete;
  Mqtt& operator=(const Mqtt&) = delete;

  void InitClient(const std::string& host, int port, bool useTls, const std::string& tlsCaFile,
                  NetWorkStateCallback callback) override;

  void Connect() override;
  void Connect(bool cleanStart) override;
  void Connect(const std::string& willTopic, QoS willQoS, const MqttPayload& willMsg, bool willRetain) override;
  void Connect(const std::string& willTopic, QoS willQoS, const MqttPayload& willMsg, bool willRetain,
               bool cleanStart) override;
  void Disconnect() override;
  bool IsConnected() const override;
  std::uint16_t KeepAliveInterval() const override { return keepAlive_; }
  void SetKeepAliveInterval(std::uint16_t seconds) override { keepAlive_ = seconds; }
  std::int64_t ResendInterval() const override { return qosManager_.ResendInterval(); }
  void SetResendInterval(std::int64_t milliseconds) override { qosManager_.SetResendInterval(milliseconds); }

  int Publish(const std::string& topic, const MqttPayload& payload, QoS qos, bool retained) override;
  int Publish(const MqttParcel& parcel) override;
  int Subscribe(const std::vector<Subscription>& subscriptions) override;
  int Subscribe(const Subscription& subscription) override;
  int Subscribe(const std::string& topic, QoS qos) override;
  int Subscribe(const Subscription& subscription, PublishArrivedHandler subscriber) override;
  int Unsubscribe(const std::vector<std::string>& topics) override;
  int Unsubscribe(const std::string& topic, const PublishArrivedHandler& subscriber) override;

  HandlerToken AddConnectionLost(ConnectionDelegate handler) override { return connectionLost_.Add(std::move(handler)); }
  void RemoveConnectionLost(HandlerToken token) override { connectionLost_.Remove(token); }
  HandlerToken AddConnected(ConnectionDelegate handler) override { return connected_.Add(std::move(handler)); }
  void RemoveConnected(HandlerToken token) override { connected_.Remove(token); }
  HandlerToken AddPublished(CompleteDelegate handler) override { return published_.Add(std::move(handler)); }
  void RemovePublished(HandlerToken token) override { published_.Remove(token); }
  HandlerToken AddPublishArrived(PublishArrivedDelegate handler) override {
    return publishArrived_.Add(std::move(handler));
  }
  void RemovePublishArrived(HandlerToken token) override { publishArrived_.Remove(token); }
  HandlerToken AddSubscribed(CompleteDelegate handler) override { return subscribed_.Add(std::move(handler)); }
  void RemoveSubscribed(HandlerToken token) override { subscribed_.Remove(token); }
  HandlerToken AddUnsubscribed(CompleteDelegate handler) override { return unsubscribed_.Add(std::move(handler)); }
  void RemoveUnsubscribed(HandlerToken token) override { unsubscribed_.Remove(token); }

  IPersistence* Store() const { return store_; }
  // How many packets wait for their acknowledgement.
  std::size_t WaitingForAcknowledgement() const { return qosManager_.WaitingCount(); }

 private:
  enum class Attempt { None, Pending, Decided };

  void DoConnect(const std::shared_ptr<MqttConnectMessage>& message);
  void RunAttempt(std::string host, int port, bool useTls, std::string caFile, NetWorkStateCallback callback,
                  std::uint64_t generation);
  bool Decide(NetWorkState state, const NetWorkStateCallback& callback);
  void TimerLoop();
  void CloseSocket();
  std::uint16_t NextMessageId();
  void EnsureConnected() const;
  int Send(const std::shared_ptr<MqttMessage>& message);
  void StartKeepAlive();
  void StopKeepAlive();
  void RestartKeepAlive();
  void OnMessageReceived(const std::shared_ptr<MqttMessage>& message);
  void OnPublishArrived(const MqttPublishMessage& message);
  void RaiseConnectionLost(const MqttConnackEventArgs& args);
  template <typename Handler, typename Args>
  void Raise(const EventHandlers<Handler>& handlers, const Args& args);

  MqttClientOptions options_;
  std::shared_ptr<MqttClock> clock_;
  QoSManager qosManager_;
  StreamManager manager_;
  IPersistence* store_;
  std::string clientID_, username_, password_;
  std::atomic<std::uint16_t> keepAlive_{kDefaultKeepAlive};

  std::mutex idLock_;
  std::uint16_t messageID_ = 1;

  std::mutex treeLock_;
  std::unique_ptr<TopicTree<PublishArrivedHandler>> topicTree_;

  EventHandlers<PublishArrivedDelegate> publishArrived_;
  EventHandlers<CompleteDelegate> published_, subscribed_, unsubscribed_;
  EventHandlers<ConnectionDelegate> connectionLost_, connected_;
  std::atomic<bool> lostRaised_{false};
  std::atomic<bool> sessionLive_{false};  // an attempt reported CONNECTING, or Connect ran by itself

  // Guards the attempt, the timers and the socket below.
  std::mutex lock_;
  std::condition_variable wake_;
  bool released_ = false;
  bool closeRequested_ = false;
  bool attemptBusy_ = false;  // the attempt thread works with the socket
  std::shared_ptr<TcpClient> client_;
  std::shared_ptr<TcpClient> connecting_;  // the attempt's, until its TCP connect and TLS handshake end
  std::thread attemptThread_;
  std::vector<std::thread> retired_;  // attempts that started a retry themselves
  Attempt attempt_ = Attempt::None;
  std::uint64_t attemptGeneration_ = 0;
  MqttClock::TimePoint attemptDeadline_{};
  NetWorkStateCallback attemptCallback_;
  bool keepAliveRunning_ = false;
  MqttClock::TimePoint nextPing_{};
  bool pingOutstanding_ = false;
  MqttClock::TimePoint pingDeadline_{};
  std::thread timerThread_;
};

class MqttClientFactory {
 public:
  // The connection string is not used: InitClient makes the connection.
  static std::unique_ptr<IMqtt> CreateClient(const std::string& connString, const std::string& clientId,
                                             const std::string& username, const std::string& password,
                                             IPersistence* persistence, MqttClientOptions options = {});
  static std::unique_ptr<IMqttShared> CreateSharedClient(const std::string& connString, const std::string& clientId,
                                                         const std::string& username, const std::string& password,
                                                         MqttClientOptions options = {});
  [[noreturn]] static std::unique_ptr<IMqtt> CreateBufferedClient(const std::string& connString,
                                                                  const std::string& clientId);
};

}  // namespace cv::mqtt
