#pragma once
// Owns the client's byte stream: cuts the received bytes into whole packets
// by their remaining length and decodes each from memory, writes one packet
// at a time, and turns any stream failure into one lost connection.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "chat/mqtt/qos_manager.h"

namespace cv {
class TcpClient;
}

namespace cv::mqtt {

class StreamManager final : public IPacketSender {
 public:
  // The connection string is not used: the client opens its own connection.
  StreamManager(const std::string& connectionString, QoSManager& qosManager,
                std::size_t maxPacketSize = kDefaultMaxPacketSize);
  ~StreamManager() override;

  // Starts reading the stream (its receive thread is the reading thread) and
  // marks the manager connected. Throws when there is no stream.
  void Connect(std::shared_ptr<TcpClient> stream);
  // Blocks until the broker's first byte has arrived (true), or the stream
  // closed or the wait was given up through Abort or Disconnect (false).
  bool WaitForResponse();
  // Lets the reading thread hand on the packets it holds back until the
  // connection attempt has reported its outcome.
  void OpenGate();
  // Ends the current stream without raising anything: an attempt given up.
  void Abort();
  void Disconnect();
  bool SendMessage(const std::shared_ptr<MqttMessage>& message) override;
  void Shutdown() override;
  bool IsConnected() const { return connected_; }
  bool OnReadingThread() const;

  std::size_t MaxPacketSize() const { return maxPacketSize_; }
  // Called after a shutdown, so that the owner closes the socket.
  void SetShutdownHandler(std::function<void()> handler) { onShutdown_ = std::move(handler); }

 private:
  void OnBytes(std::string_view data);
  void OnClosed(const std::string& reason);
  // Decodes every whole packet at the front of the buffer; false once the
  // connection is shut down.
  bool DrainPackets();

  QoSManager& qosManager_;
  std::size_t maxPacketSize_;
  std::function<void()> onShutdown_;

  std::mutex channelLock_;
  std::shared_ptr<TcpClient> channel_;
  std::mutex writeLock_;

  std::mutex stateLock_;
  std::condition_variable stateChanged_;
  bool firstByte_ = false;
  bool gateOpen_ = false;
  bool streamEnded_ = false;
  std::atomic<bool> connected_{false};
  std::atomic<bool> closing_{false};
  std::atomic<std::thread::id> readingThread_{};

  // The reading thread's only.
  std::string buffer_;
  std::size_t consumed_ = 0;
  bool dead_ = false;
};

}  // namespace cv::mqtt
