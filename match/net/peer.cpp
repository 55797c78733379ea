/*
 * Sends a message without payload to one connection, and holds the scratch writers shared by all
 * peers' sends.
 */
#include "match/net/peer.h"

namespace cv {

datagram::ScratchWriters& Peer::Scratch() {
  static datagram::ScratchWriters scratch;
  return scratch;
}

void Peer::Send(std::string_view route, DeliveryMode mode) const {
  if (connection_.IsEmpty()) return;
  datagram::ScratchWriters::Lease lease(Scratch());
  datagram::WriteSingle(lease.Datagram(), route);
  connection_.Send(lease.Datagram().Data(), mode);
}

}  // namespace cv
