#pragma once
// One connection of a transport, for sends to that machine alone. Two peers
// are equal when they wrap the same connection object, so a reused Id never
// makes a new connection equal to an old one.
#include <cstddef>
#include <functional>
#include <string_view>

#include "match/net/datagram.h"
#include "match/net/transport.h"

namespace cv {

class Peer {
 public:
  Peer() = default;
  explicit Peer(ConnectionHandle connection) : connection_(std::move(connection)) {}

  // The connection's number; -1 for a peer that wraps none.
  std::int32_t Id() const { return connection_ ? connection_->Id() : -1; }
  const ConnectionHandle& Handle() const { return connection_; }

  // One datagram with one message, straight to this connection.
  template <SchemePayload T>
  void Send(std::string_view route, T&& payload, DeliveryMode mode) const {
    if (!connection_) return;
    datagram::ScratchWriters::Lease lease(Scratch());
    datagram::WriteSingle(lease.Datagram(), lease.Payload(), route, std::forward<T>(payload));
    connection_->Send(lease.Datagram().Data(), mode);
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

  void Disconnect() const {
    if (connection_) connection_->Disconnect();
  }

  friend bool operator==(const Peer& a, const Peer& b) { return a.connection_ == b.connection_; }
  friend bool operator==(const Peer& a, const ConnectionHandle& c) { return a.connection_ == c; }
  friend bool operator==(const Peer& a, const Connection* c) { return a.connection_.get() == c; }

 private:
  static datagram::ScratchWriters& Scratch();
  ConnectionHandle connection_;
};

}  // namespace cv

template <>
struct std::hash<cv::Peer> {
  std::size_t operator()(const cv::Peer& p) const noexcept {
    return p.Handle() ? std::hash<const cv::Connection*>()(p.Handle().get()) : 0;
  }
};
