#pragma once
// The seam between the router and the reliable-UDP library. A connection is
// the library's own handle (UdpConnection) all the way up to the router's
// Peer; a Transport is the client's single link or the server's set of
// links. Both deliver their events only inside their per-frame poll, on the
// main thread.
#include <cstdint>
#include <span>

#include "platform/core/event.h"
#include "platform/net/reliable_udp.h"

namespace cv {

class Transport {
 public:
  virtual ~Transport() = default;

  Event<const UdpConnection&> OnPeerDisconnected;
  // The bytes view the received packet and last only for the handlers' call.
  Event<const UdpConnection&, std::span<const std::uint8_t>> OnReceived;

  // The client sends to the server, the server to every connected device.
  // Without a connection it sends nothing and reports nothing.
  virtual void Send(std::span<const std::uint8_t> data, DeliveryMode mode) = 0;
};

}  // namespace cv
