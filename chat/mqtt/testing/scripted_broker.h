#pragma once
// A loopback MQTT broker of the tests' own, over plain TCP, that follows a
// script: it answers CONNECT with a chosen code or not at all, acknowledges
// or ignores SUBSCRIBE and PUBLISH, answers PINGREQ or not, and sends
// whatever raw bytes a test hands it (a PINGREQ, half a packet, garbage).
// It serves one connection at a time and records every packet it receives.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cv::mqtt::testing {

struct BrokerPacket {
  std::uint8_t header = 0;
  std::string body;
  int Type() const { return header >> 4; }
  bool Dup() const { return (header & 0x08) != 0; }
  int Qos() const { return (header >> 1) & 0x03; }
  // The identifier of SUBSCRIBE, UNSUBSCRIBE and the acknowledgements.
  int LeadingId() const;
  // The identifier of a PUBLISH with QoS above 0.
  int PublishId() const;
};

struct BrokerScript {
  std::optional<std::uint8_t> connackCode = 0;  // none: silent on CONNECT
  bool acknowledgeSubscribe = true;
  bool acknowledgePublish = true;  // PUBACK for QoS 1, PUBREC and PUBCOMP for QoS 2
  bool answerPing = true;
};

class ScriptedBroker {
 public:
  explicit ScriptedBroker(BrokerScript script = {});
  ~ScriptedBroker();
  ScriptedBroker(const ScriptedBroker&) = delete;
  ScriptedBroker& operator=(const ScriptedBroker&) = delete;

  int Port() const { return port_; }
  // Raw bytes to the connected client; waits (bounded) for a client first.
  bool Send(const std::string& bytes);
  // Closes the client's connection; with reset, by a TCP reset.
  void CloseClient(bool reset = false);

  // Waits (bounded) until `count` packets of the type arrived in all.
  std::vector<BrokerPacket> WaitFor(int type, std::size_t count,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::vector<BrokerPacket> Received() const;
  // Waits (bounded) until the client closed its side.
  bool WaitClientClosed(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  int Connections() const;

 private:
  void Serve();
  void Handle(const BrokerPacket& packet);
  bool WriteLocked(const std::string& bytes);

  BrokerScript script_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int clientFd_ = -1;
  int connections_ = 0;
  bool clientClosed_ = false;
  bool stop_ = false;
  std::vector<BrokerPacket> received_;
};

}  // namespace cv::mqtt::testing
