/*
 * Keeps sent packets above QoS 0 in messages_ until they are acknowledged, resends the overdue
 * ones and answers incoming packets. ProcessSentMessage fills the table, ProcessReceivedMessage
 * empties it, and ScanForResends goes over it, called by the resend thread if there is one. The
 * answer to an incoming publication waits in responses_ until PublishAccepted sends or drops it.
 * SetStreamManager has to come before any send, as it supplies the sender and starts the thread.
 * messagesLock_ guards the table, threadLock_ the thread's state.
 */
#include "chat/mqtt/qos_manager.h"

#include <string>
#include <vector>

#include "chat/mqtt/mqtt_errors.h"
#include "chat/mqtt/mqtt_log.h"

namespace cv::mqtt {

QoSManager::QoSManager(IPersistence*, std::shared_ptr<MqttClock> clock, bool resendThread)
    : clock_(clock ? std::move(clock) : DefaultMqttClock()), threaded_(resendThread) {}

QoSManager::~QoSManager() { StopResendThread(); }

// A PUBREL is filed under the identifier of the exchange it continues, so the PUBCOMP that carries
// the same one removes it.
std::uint16_t QoSManager::KeyOf(const MqttMessage& message) {
  if (auto* release = dynamic_cast<const MqttPubrelMessage*>(&message)) return release->AckID();
  return message.MessageID();
}

void QoSManager::SetMessageReceived(MessageReceivedDelegate handler) { messageReceived_ = std::move(handler); }

// Does not join: the thread leaves its loop by itself and is joined by the next SetStreamManager
// or by StopResendThread.
void QoSManager::SetRunning(bool running) {
  running_ = running;
  if (!running) wake_.notify_all();
}

void QoSManager::SetStreamManager(IPacketSender* sender) {
  strManager_ = sender;
  std::unique_lock lock(threadLock_);
  // Set under the thread's lock: a thread deciding to end sees it first.
  running_ = true;
  if (!threaded_ || stopThread_ || daemonActive_) return;
  // Assigning to a joinable std::thread would terminate the program. Joining under the lock cannot
  // block on it, because clearing daemonActive_ is the last thing the thread does with the lock
  // held.
  if (daemon_.joinable()) daemon_.join();  // it has left its loop
  daemonActive_ = true;
  daemon_ = std::thread([this] { MessageDaemon(); });
}

void QoSManager::StopResendThread() {
  {
    std::lock_guard lock(threadLock_);
    stopThread_ = true;
  }
  wake_.notify_all();
  // The lock is released by now, as the thread needs it to leave its loop. The identity test keeps
  // the thread from joining itself.
  if (daemon_.joinable() && daemon_.get_id() != std::this_thread::get_id()) daemon_.join();
}

void QoSManager::MessageDaemon() {
  auto nextScan = clock_->Now();
  std::unique_lock lock(threadLock_);
  while (!stopThread_ && running_) {
    const auto now = clock_->Now();
    if (now >= nextScan) {
      // A scan can run handlers that call back into methods taking threadLock_, so it must not be
      // held here.
      lock.unlock();
      ScanForResends();
      lock.lock();
      // From the scan's own time: a clock that moved during the scan must not
      // push the next one past a resend that is due.
      nextScan = now + kScanPeriod;
      continue;
    }
    // Short waits: the clock may be a manual one that jumps.
    wake_.wait_for(lock, std::chrono::milliseconds(50));
  }
  daemonActive_ = false;
}

void QoSManager::ScanForResends() {
  std::vector<std::shared_ptr<MqttMessage>> due;
  std::vector<std::uint16_t> exhausted;
  {
    std::lock_guard lock(messagesLock_);
    const std::int64_t now = clock_->NowTicks();
    // Milliseconds to 100-nanosecond ticks: 2000 ms is 20,000,000.
    const std::int64_t interval = resendInterval_.load() * 10000;
    for (auto& [id, waiting] : messages_) {
      if (now - waiting.message->Timestamp() < interval) continue;
      // With maxResends_ at 3, a packet goes out once and then three more times; the next time it
      // is overdue it counts as exhausted.
      if (waiting.resends >= maxResends_) {
        exhausted.push_back(id);
        continue;
      }
      waiting.message->SetTimestamp(now);
      // ProcessSentMessage skips flagged packets, so a resend passed to it does not fail on its
      // own key.
      waiting.message->SetDuplicate(true);
      ++waiting.resends;
      due.push_back(waiting.message);
    }
  }
  // Sent without the table's lock: a write failure raises ConnectionLost,
  // whose handlers may publish.
  for (const auto& message : due) {
    Log::Write(LogLevel::DEBUG, "Re-Sending - " + std::to_string(KeyOf(*message)));
    try {
      Send(message);
    } catch (const std::exception& e) {
      Log::Write(LogLevel::ERROR, std::string("Re-sending failed: ") + e.what());
    }
  }
  if (!exhausted.empty() && running_) {
    Log::Write(LogLevel::ERROR, "No acknowledgement for message " + std::to_string(exhausted.front()) + " after " +
                                    std::to_string(maxResends_) + " resends: the connection is lost");
    if (IPacketSender* sender = strManager_) sender->Shutdown();
  }
}

void QoSManager::ProcessSentMessage(const std::shared_ptr<MqttMessage>& message) {
  if (!message || message->QualityOfService() == QoS::BestEfforts || message->Duplicate()) return;
  std::uint16_t key = KeyOf(*message);
  std::lock_guard lock(messagesLock_);
  // Overwriting would end the resends of the earlier packet that still waits under this key.
  if (messages_.count(key)) {
    throw MqttException("An item with the same key has already been added: " + std::to_string(key));
  }
  // The wait for its acknowledgement counts from the send.
  message->SetTimestamp(clock_->NowTicks());
  messages_[key] = Waiting{message, 0};
}

void QoSManager::RemoveMessage(std::uint16_t id) {
  std::lock_guard lock(messagesLock_);
  messages_.erase(id);
}

bool QoSManager::IsWaiting(std::uint16_t id) const {
  std::lock_guard lock(messagesLock_);
  return messages_.count(id) > 0;
}

std::size_t QoSManager::WaitingCount() const {
  std::lock_guard lock(messagesLock_);
  return messages_.size();
}

void QoSManager::Send(const std::shared_ptr<MqttMessage>& message) {
  IPacketSender* sender = strManager_;
  if (!sender) throw NotConnectedException("Not connected to any stream,  call Connect() first");
  sender->SendMessage(message);
}

void QoSManager::ProcessReceivedMessage(const std::shared_ptr<MqttMessage>& message) {
  try {
    if (!message) {
      // the connection is lost
    } else if (auto* ack = dynamic_cast<const MqttAcknowledgeMessage*>(message.get())) {
      RemoveMessage(ack->AckID());
    } else if (auto* received = dynamic_cast<const MqttPubrecMessage*>(message.get())) {
      // The PUBLISH leaves the table first because the PUBREL uses the same key.
      RemoveMessage(received->AckID());
      Send(std::make_shared<MqttPubrelMessage>(received->AckID()));
    } else if (auto* complete = dynamic_cast<const MqttPubcompMessage*>(message.get())) {
      RemoveMessage(complete->AckID());
    } else if (auto* release = dynamic_cast<const MqttPubrelMessage*>(message.get())) {
      Send(std::make_shared<MqttPubcompMessage>(release->AckID()));
    } else if (message->MsgType() == MessageType::PUBLISH && message->QualityOfService() != QoS::BestEfforts) {
      std::uint16_t id = message->MessageID();
      // Throwing skips OnMessageReceived, so a redelivery does not reach the handler while the
      // first delivery is undecided.
      if (responses_.count(id)) {
        throw MqttException("An acknowledgement for message " + std::to_string(id) + " is already prepared");
      }
      if (message->QualityOfService() == QoS::OnceAndOnceOnly) {
        responses_[id] = std::make_shared<MqttPubrecMessage>(id);
      } else if (message->QualityOfService() == QoS::AtLeastOnce) {
        responses_[id] = std::make_shared<MqttPubackMessage>(id);
      }
    }
    OnMessageReceived(message);
  } catch (const std::exception& e) {
    Log::Write(LogLevel::ERROR, e.what());
  }
}

void QoSManager::OnMessageReceived(const std::shared_ptr<MqttMessage>& message) {
  if (messageReceived_) messageReceived_(this, MqttMessageReceivedEventArgs{message});
}

void QoSManager::PublishAccepted(std::uint16_t id, bool accepted) {
  auto it = responses_.find(id);
  if (it == responses_.end()) return;
  // Taken out before the send, so the identifier is free for a redelivery even if sending fails.
  auto response = std::move(it->second);
  responses_.erase(it);
  if (!accepted) return;  // unacknowledged: the broker delivers it again
  try {
    Send(response);
  } catch (const std::exception& e) {
    Log::Write(LogLevel::ERROR, e.what());
  }
}

}  // namespace cv::mqtt
