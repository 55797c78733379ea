#pragma once
// The seam between the router and the reliable-UDP library. A Connection is
// one live link to one machine; a Transport is the client's single link or
// the server's set of links. Both deliver their events only inside their
// per-frame poll, on the main thread.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/core/event.h"

namespace cv {

enum class DeliveryMode : std::uint8_t {
  ReliableUnordered,
  ReliableOrdered,
  Unreliable,  // may be lost or arrive out of order
};

class Connection {
 public:
  virtual ~Connection() = default;
  // The library's number of this connection, unique among the live ones of
  // its transport (it may be reused once this one is gone).
  virtual std::int32_t Id() const = 0;
  // Sends to this machine only; nothing happens once the link is closed.
  virtual void Send(std::span<const std::uint8_t> data, DeliveryMode mode) = 0;
  virtual void Disconnect() = 0;
};

using ConnectionHandle = std::shared_ptr<Connection>;

class Transport {
 public:
  virtual ~Transport() = default;

  Event<const ConnectionHandle&> OnPeerDisconnected;
  Event<const ConnectionHandle&, std::span<const std::uint8_t>> OnReceived;

  // The client sends to the server, the server to every connected device.
  // Without a connection it sends nothing and reports nothing.
  virtual void Send(std::span<const std::uint8_t> data, DeliveryMode mode) = 0;
};

}  // namespace cv
