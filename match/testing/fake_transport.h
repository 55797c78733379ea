#pragma once
// An in-memory transport for tests: records what is sent, and delivers
// datagrams and disconnections when the test says so.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "match/net/transport.h"

namespace cv::testing {

struct SentDatagram {
  std::vector<std::uint8_t> bytes;
  DeliveryMode mode;
};

class FakeConnection final : public Connection {
 public:
  explicit FakeConnection(std::int32_t id) : id_(id) {}
  std::int32_t Id() const override { return id_; }
  void Send(std::span<const std::uint8_t> data, DeliveryMode mode) override {
    sent.push_back({{data.begin(), data.end()}, mode});
  }
  void Disconnect() override { disconnected = true; }

  std::vector<SentDatagram> sent;
  bool disconnected = false;

 private:
  std::int32_t id_;
};

class FakeTransport final : public Transport {
 public:
  void Send(std::span<const std::uint8_t> data, DeliveryMode mode) override;

  void Deliver(const ConnectionHandle& from, std::span<const std::uint8_t> bytes) { OnReceived.Raise(from, bytes); }
  void Drop(const ConnectionHandle& connection) { OnPeerDisconnected.Raise(connection); }

  std::vector<SentDatagram> sent;
  // When set, every send is also delivered back at once, as from this
  // connection, before it is recorded: a synchronous loopback.
  ConnectionHandle loopbackFrom;
};

}  // namespace cv::testing
