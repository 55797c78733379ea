#pragma once
// One connection of a transport, for sends to that machine alone. Two peers
// are equal when they wrap the same connection of the same host; a host never
// reuses an id, and two hosts' connections never compare equal.
#include <cstddef>
#include <functional>
#include <string_view>

#include "match/net/datagram.h"
#include "match/net/transport.h"

namespace cv {

class Peer {
 public:
  Peer() = default;
  explicit Peer(UdpConnection connection) : connection_(std::move(connection)) {}

  // The connection's number; -1 for a peer that wraps none.
  std::int32_t Id() const { return connection_.IsEmpty() ? -1 : connection_.Id(); }
  const UdpConnection& Handle() const { return connection_; }
  bool IsEmpty() const { return connection_.IsEmpty(); }

  // One datagram with one message, straight to this connection.
  template <SchemePayload T>
  void Send(std::string_view route, T&& payload, DeliveryMode mode) const {
    if (connection_.IsEmpty()) return;
    datagram::ScratchWriters::Lease lease(Scratch());
    datagram::WriteSingle(lease.Datagram(), lease.Payload(), route, std::forward<T>(payload));
    connection_.Send(lease.Datagram().Data(), mode);
  }
  void Send(std::string_view route, DeliveryMode mode) const;

  template <SchemePayload T>
  void SendEvent(std::string_view route, T&& payload) const {
    Send(route, std::forward<T>(payload), DeliveryMode::ReliableOrdered);
  }
  void SendEvent(std::string_view route) const { Send(route, DeliveryMode::ReliableOrdered); }
  template <SchemePayload T>
  void SendSnapshot(std::string_view route, T&& payload) const {
    Send(route, std::forward<T>(payload), DeliveryMode::Unreliable);
  }
  void SendSnapshot(std::string_view route) const { Send(route, DeliveryMode::Unreliable); }

  void Disconnect() const { connection_.Disconnect(); }

  friend bool operator==(const Peer& a, const Peer& b) { return a.connection_ == b.connection_; }
  friend bool operator==(const Peer& a, const UdpConnection& c) { return a.connection_ == c; }

 private:
  static datagram::ScratchWriters& Scratch();
  UdpConnection connection_;
};

}  // namespace cv

template <>
struct std::hash<cv::Peer> {
  std::size_t operator()(const cv::Peer& p) const noexcept { return p.Handle().Hash(); }
};
