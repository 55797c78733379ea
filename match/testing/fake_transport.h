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

// Stands in for the host of one connection: its handle records what is sent
// to it and whether it was closed. Keep it in a shared_ptr (the handle refers
// to it weakly, as to a real host).
class FakeConnection final : public UdpConnectionOwner, public std::enable_shared_from_this<FakeConnection> {
 public:
  explicit FakeConnection(std::int32_t id) : id_(id) {}
  std::int32_t Id() const { return id_; }
  UdpConnection Connection() { return UdpConnection(weak_from_this(), id_); }

  bool IsAlive(std::int32_t) const override { return !disconnected; }
  void Send(std::int32_t, std::span<const std::uint8_t> data, DeliveryMode mode) override {
    sent.push_back({{data.begin(), data.end()}, mode});
  }
  void Disconnect(std::int32_t) override { disconnected = true; }
  std::uint32_t RoundTripTime(std::int32_t) const override { return 0; }

  std::vector<SentDatagram> sent;
  bool disconnected = false;

 private:
  std::int32_t id_;
};

class FakeTransport final : public Transport {
 public:
  void Send(std::span<const std::uint8_t> data, DeliveryMode mode) override;

  void Deliver(const UdpConnection& from, std::span<const std::uint8_t> bytes) { OnReceived.Raise(from, bytes); }
  void Deliver(const std::shared_ptr<FakeConnection>& from, std::span<const std::uint8_t> bytes) {
    Deliver(from->Connection(), bytes);
  }
  void Drop(const UdpConnection& connection) { OnPeerDisconnected.Raise(connection); }
  void Drop(const std::shared_ptr<FakeConnection>& connection) { Drop(connection->Connection()); }

  std::vector<SentDatagram> sent;
  // When set, every send is also delivered back at once, as from this
  // connection, before it is recorded: a synchronous loopback.
  std::shared_ptr<FakeConnection> loopbackFrom;
};

}  // namespace cv::testing
