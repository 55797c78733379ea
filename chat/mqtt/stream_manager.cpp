/*
 * Carries one client's packets over a TCP stream in both directions. Received bytes gather in a
 * buffer on the reading thread, are cut into whole packets, decoded and given to the QoS manager;
 * outgoing packets are registered there and then written under a lock. After Connect the owner
 * waits in WaitForResponse and calls OpenGate once the attempt is settled, and until then the
 * reading thread holds its first bytes back. Failures of reading and writing meet in Shutdown,
 * which reports one loss per connection.
 */
#include "chat/mqtt/stream_manager.h"

#include <istream>
#include <streambuf>

#include "chat/mqtt/mqtt_errors.h"
#include "chat/mqtt/mqtt_log.h"
#include "platform/net/tcp_client.h"

namespace cv::mqtt {
namespace {

// One received packet, read in place.
class PacketMemory final : public std::streambuf {
 public:
  // Only the get area is set, so the bytes are read and not written despite the const_cast. They
  // must stay in place while the stream is in use.
  PacketMemory(const char* data, std::size_t size) {
    char* begin = const_cast<char*>(data);
    setg(begin, begin, begin + size);
  }
};

}  // namespace

StreamManager::StreamManager(const std::string&, QoSManager& qosManager, std::size_t maxPacketSize)
    : qosManager_(qosManager), maxPacketSize_(maxPacketSize) {}

StreamManager::~StreamManager() = default;

void StreamManager::Connect(std::shared_ptr<TcpClient> stream) {
  if (!stream) throw MqttException("Object reference not set to an instance of an object.");
  {
    // All state of an earlier stream is reset before StartReceiving, since the callbacks may run
    // on the receive thread from then on.
    std::lock_guard lock(stateLock_);
    firstByte_ = false;
    gateOpen_ = false;
    streamEnded_ = false;
  }
  buffer_.clear();
  consumed_ = 0;
  dead_ = false;
  closing_ = false;
  {
    std::lock_guard lock(channelLock_);
    channel_ = stream;
  }
  // Set before reading starts, because OnBytes drops data while the manager is not connected.
  connected_ = true;
  qosManager_.SetStreamManager(this);
  if (!stream->StartReceiving([this](std::string_view data) { OnBytes(data); },
                              [this](const std::string& reason) { OnClosed(reason); })) {
    connected_ = false;
    throw MqttException("The stream is not open");
  }
}

bool StreamManager::WaitForResponse() {
  std::unique_lock lock(stateLock_);
  stateChanged_.wait(lock, [this] { return firstByte_ || streamEnded_ || closing_; });
  // Giving up wins over a first byte that arrived at the same time.
  return firstByte_ && !closing_;
}

void StreamManager::OpenGate() {
  {
    std::lock_guard lock(stateLock_);
    gateOpen_ = true;
  }
  stateChanged_.notify_all();
}

void StreamManager::Abort() {
  {
    std::lock_guard lock(stateLock_);
    // closing_ releases both waits, the one in WaitForResponse and the one at the gate. It is set
    // under the lock so that a waiter between its check and its sleep does not miss it. With
    // connected_ cleared as well, a later Shutdown returns at once and raises nothing.
    closing_ = true;
    connected_ = false;
  }
  qosManager_.SetRunning(false);
  stateChanged_.notify_all();
}

void StreamManager::Disconnect() { Abort(); }

// Before the first callback the stored id is the default one, which matches no running thread.
bool StreamManager::OnReadingThread() const { return readingThread_.load() == std::this_thread::get_id(); }

void StreamManager::OnBytes(std::string_view data) {
  readingThread_ = std::this_thread::get_id();
  if (closing_ || dead_) return;
  {
    // Nothing is handed on before the attempt has reported how it went.
    std::unique_lock lock(stateLock_);
    if (!firstByte_) {
      firstByte_ = true;
      stateChanged_.notify_all();
    }
    // This blocks the receive thread itself, after the first byte has woken WaitForResponse.
    stateChanged_.wait(lock, [this] { return gateOpen_ || closing_.load(); });
  }
  // The connection may have been given up or shut down during the wait.
  if (closing_ || !connected_) return;
  buffer_.append(data);
  DrainPackets();
}

bool StreamManager::DrainPackets() {
  auto malformed = [this](const std::string& why) {
    Log::Write(LogLevel::ERROR, "Malformed packet from the broker: " + why);
    dead_ = true;
    buffer_.clear();
    consumed_ = 0;
    Shutdown();
    return false;
  };
  // Checked again for each packet, since handling one can end the connection.
  while (!closing_ && connected_) {
    std::size_t available = buffer_.size() - consumed_;
    if (available < 2) break;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer_.data() + consumed_);
    std::size_t length = 0;
    std::size_t multiplier = 1;
    std::size_t lengthBytes = 0;
    bool complete = false;
    // Each byte gives seven bits, lowest first, and its top bit says that another follows: 0xC1
    // 0x02 is 65 + 2 * 128 = 321.
    for (std::size_t k = 0; k < 4 && 1 + k < available; ++k) {
      length += (bytes[1 + k] & 0x7Fu) * multiplier;
      multiplier *= 128;
      lengthBytes = k + 1;
      if ((bytes[1 + k] & 0x80) == 0) {
        complete = true;
        break;
      }
    }
    if (!complete) {
      // Four bytes that all announce another are an error; fewer only mean that the length has not
      // fully arrived.
      if (lengthBytes == 4) return malformed("the remaining length runs past four bytes");
      break;
    }
    // Tested before the body is complete, so an oversized packet is not collected first.
    if (length > maxPacketSize_) {
      return malformed("remaining length " + std::to_string(length) + " above the maximum " +
                       std::to_string(maxPacketSize_));
    }
    // For a remaining length of 321 this is 1 + 2 + 321 = 324 bytes.
    std::size_t total = 1 + lengthBytes + length;
    if (available < total) break;  // the rest is on its way

    std::shared_ptr<MqttMessage> message;
    try {
      // The memory begins at the length bytes, so CreateMessage gets those from the stream and the
      // first byte as an argument.
      PacketMemory memory(buffer_.data() + consumed_ + 1, total - 1);
      std::istream in(&memory);
      message = MessageFactory::CreateMessage(in, bytes[0], maxPacketSize_);
    } catch (const std::exception& e) {
      return malformed(e.what());
    }
    consumed_ += total;
    if (!message) {  // DISCONNECT from the broker
      dead_ = true;
      Shutdown();
      return false;
    }
    qosManager_.ProcessReceivedMessage(message);
  }
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  } else if (consumed_ > 65536) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  return !closing_;
}

void StreamManager::OnClosed(const std::string& reason) {
  readingThread_ = std::this_thread::get_id();
  {
    std::lock_guard lock(stateLock_);
    streamEnded_ = true;
  }
  stateChanged_.notify_all();
  // An attempt given up through Abort ends quietly, without a log line or a reported loss.
  if (closing_) return;
  if (reason != "closed by peer") Log::Write(LogLevel::ERROR, "Connection failed: " + reason);
  Shutdown();
}

bool StreamManager::SendMessage(const std::shared_ptr<MqttMessage>& message) {
  if (!connected_) throw NotConnectedException("Not connected to any stream,  call Connect() first");
  std::shared_ptr<TcpClient> channel;
  {
    std::lock_guard lock(channelLock_);
    // The copy keeps the client alive during the write even if Connect replaces channel_
    // meanwhile.
    channel = channel_;
  }
  // A packet that cannot be encoded is the caller's error; the connection stays.
  std::string packet = message->Encode();
  try {
    // Registered before the write, because the acknowledgement can arrive on the reading thread as
    // soon as the bytes are out.
    qosManager_.ProcessSentMessage(message);
    std::string error = "no stream";
    bool written;
    {
      // One packet is written at a time, so packets from different threads do not mix on the
      // stream.
      std::lock_guard lock(writeLock_);
      written = channel && channel->Send(packet, &error);
    }
    if (!written) throw MqttException(std::string("Failed to write ") + MessageTypeName(message->MsgType()) + ": " + error);
  } catch (const std::exception& e) {
    Log::Write(LogLevel::ERROR, e.what());
    Shutdown();
    return false;
  }
  return true;
}

void StreamManager::Shutdown() {
  // The exchange lets one caller through when the reading and a writing thread fail together. The
  // null packet then tells the client of the loss before the owner's handler runs.
  if (!connected_.exchange(false)) return;
  qosManager_.SetRunning(false);
  qosManager_.ProcessReceivedMessage(nullptr);
  if (onShutdown_) onShutdown_();
}

}  // namespace cv::mqtt
