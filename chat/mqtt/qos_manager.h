#pragma once
// The QoS rules of MQTT 3.1 for one client: sent packets of QoS 1 and 2 wait
// here until acknowledged and are sent again, marked DUP, while they are not;
// received packets get their bookkeeping (the second half of the QoS 2
// exchanges, the acknowledgement of a PUBLISH once the application accepted
// it) before they go on to the client.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "chat/mqtt/mqtt_clock.h"
#include "chat/mqtt/mqtt_messages.h"
#include "chat/mqtt/mqtt_persistence.h"

namespace cv::mqtt {

// Where the manager sends: the stream manager, or a test's recorder.
class IPacketSender {
 public:
  virtual ~IPacketSender() = default;
  // False when the write failed (the connection is then shut down); throws
  // NotConnectedException without a connection.
  virtual bool SendMessage(const std::shared_ptr<MqttMessage>& message) = 0;
  // Loses the connection (raises ConnectionLost once).
  virtual void Shutdown() = 0;
};

struct MqttMessageReceivedEventArgs {
  std::shared_ptr<MqttMessage> Message;  // null: the connection is lost
};

class QoSManager {
 public:
  using MessageReceivedDelegate = std::function<void(const void* sender, const MqttMessageReceivedEventArgs& e)>;
  static constexpr std::int64_t kDefaultResendInterval = 5000;  // ms
  static constexpr int kDefaultMaxResends = 3;
  static constexpr auto kScanPeriod = std::chrono::milliseconds(2000);

  // Without resendThread the owner drives the scans itself (ScanForResends).
  QoSManager(IPersistence* store, std::shared_ptr<MqttClock> clock, bool resendThread = true);
  ~QoSManager();
  QoSManager(const QoSManager&) = delete;
  QoSManager& operator=(const QoSManager&) = delete;

  void SetStreamManager(IPacketSender* sender);
  void ProcessSentMessage(const std::shared_ptr<MqttMessage>& message);
  void ProcessReceivedMessage(const std::shared_ptr<MqttMessage>& message);
  void PublishAccepted(std::uint16_t id, bool accepted);
  void RemoveMessage(std::uint16_t id);
  bool IsWaiting(std::uint16_t id) const;
  std::size_t WaitingCount() const;
  void SetMessageReceived(MessageReceivedDelegate handler);

  // One scan of the waiting packets at the clock's time: resends what is due,
  // and loses the connection for a packet whose resends ran out.
  void ScanForResends();
  void StopResendThread();

  bool Running() const { return running_; }
  void SetRunning(bool running);
  std::int64_t ResendInterval() const { return resendInterval_; }
  void SetResendInterval(std::int64_t milliseconds) { resendInterval_ = milliseconds; }
  int MaxResends() const { return maxResends_; }
  void SetMaxResends(int resends) { maxResends_ = resends; }

 private:
  struct Waiting {
    std::shared_ptr<MqttMessage> message;
    int resends = 0;
  };
  static std::uint16_t KeyOf(const MqttMessage& message);
  void OnMessageReceived(const std::shared_ptr<MqttMessage>& message);
  void MessageDaemon();
  void Send(const std::shared_ptr<MqttMessage>& message);

  std::shared_ptr<MqttClock> clock_;
  bool threaded_;
  mutable std::mutex messagesLock_;
  std::map<std::uint16_t, Waiting> messages_;
  std::map<std::uint16_t, std::shared_ptr<MqttMessage>> responses_;  // the reading thread's only
  std::atomic<IPacketSender*> strManager_{nullptr};
  std::atomic<bool> running_{false};
  std::atomic<std::int64_t> resendInterval_{kDefaultResendInterval};
  std::atomic<int> maxResends_{kDefaultMaxResends};
  MessageReceivedDelegate messageReceived_;

  std::mutex threadLock_;
  std::condition_variable wake_;
  bool stopThread_ = false;
  bool daemonActive_ = false;
  std::thread daemon_;
};

}  // namespace cv::mqtt
