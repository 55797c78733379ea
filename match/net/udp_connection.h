#pragma once
// The router's view of one reliable-UDP connection. The transports keep one
// object per connection for its whole life, so every event about it carries
// the same handle and a Peer over it stays equal to itself.
#include "match/net/transport.h"
#include "platform/net/reliable_udp.h"

namespace cv {

inline UdpDelivery ToUdpDelivery(DeliveryMode mode) {
  switch (mode) {
    case DeliveryMode::ReliableUnordered: return UdpDelivery::ReliableUnordered;
    case DeliveryMode::ReliableOrdered: return UdpDelivery::ReliableOrdered;
    case DeliveryMode::Unreliable: return UdpDelivery::Unreliable;
  }
  return UdpDelivery::Unreliable;
}

class UdpConnectionHandle final : public Connection {
 public:
  explicit UdpConnectionHandle(UdpConnection connection) : connection_(std::move(connection)) {}
  std::int32_t Id() const override { return connection_.Id(); }
  void Send(std::span<const std::uint8_t> data, DeliveryMode mode) override {
    connection_.Send(data, ToUdpDelivery(mode));
  }
  void Disconnect() override { connection_.Disconnect(); }

  const UdpConnection& Udp() const { return connection_; }
  std::uint32_t RoundTripTimeMs() const { return connection_.RoundTripTimeMs(); }

 private:
  UdpConnection connection_;
};

}  // namespace cv
