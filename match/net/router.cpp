// The match datagram. Integers are little-endian; "vlq" is the unsigned
// 7-bit variable-length number of the scheme encoding (at most 10 bytes).
//
//   route      vlq byte length, then that many UTF-8 bytes
//   count      int32, number of messages that follow
//   message    count times:
//     tick     int32, the sender's NetTime::tick when it made the message
//     payload  vlq length (a reader takes at most 16000), then the bytes
//
// All messages of a datagram belong to its one route; bytes after the last
// message are ignored. "ping" at tick 120 with timestamp 1000 is
//   04 70 69 6e 67 | 01 00 00 00 | 78 00 00 00 | 08 | e8 03 00 00 00 00 00 00
#include "match/net/router.h"

#include "shell/log/logger.h"
#include "match/net/pool.h"

namespace cv {

void Router::OnEnable() {
  if (!transport_ || receivedSubscription_.Active()) return;
  disconnectedSubscription_ = EventSubscription<const UdpConnection&>(
      transport_->OnPeerDisconnected, [this](const UdpConnection& c) { OnPeerDisconnected.Raise(Peer(c)); });
  receivedSubscription_ = EventSubscription<const UdpConnection&, std::span<const std::uint8_t>>(
      transport_->OnReceived,
      [this](const UdpConnection& c, std::span<const std::uint8_t> bytes) { Receive(c, bytes); });
}

void Router::OnDisable() {
  disconnectedSubscription_.Reset();
  receivedSubscription_.Reset();
}

void Router::RegisterRouteFn(std::string route, RouteFn fn) {
  routes_.insert_or_assign(std::move(route), std::make_shared<RouteFn>(std::move(fn)));
}

void Router::UnregisterRoute(std::string_view route) {
  if (auto it = routes_.find(route); it != routes_.end()) routes_.erase(it);
}

void Router::Send(std::string_view route, DeliveryMode mode) {
  if (!transport_) return;
  datagram::ScratchWriters::Lease lease(scratch_);
  datagram::WriteSingle(lease.Datagram(), route);
  transport_->Send(lease.Datagram().Data(), mode);
}

namespace {

// The message being dispatched comes from the pool, so that a datagram
// dispatched from inside a handler gets its own and a warm router allocates
// nothing per message.
struct PooledRpc {
  std::unique_ptr<Rpc> rpc = Pool<Rpc>::Get();
  ~PooledRpc() { Pool<Rpc>::Return(std::move(rpc)); }
};

}  // namespace

void Router::Receive(const UdpConnection& connection, std::span<const std::uint8_t> bytes) {
  SchemeReader reader(bytes);
  // The route is read whole before the try whose handlers log it. GCC 12 at
  // -O2 drops the initial value of a variable that a throwing call assigns
  // to directly (dead-store elimination ignores the exception edge), so a
  // handler reading `route` after a cut-short route saw stack garbage.
  std::string_view route;
  try {
    route = reader.ReadStringView();
  } catch (const std::exception& e) {
    Dropped(connection, std::string_view(), e.what());
    return;
  }
  const auto it = routes_.find(route);
  // No handler: dropped at once, unread and unreported.
  if (it == routes_.end()) return;
  try {
    const std::shared_ptr<RouteFn> handler = it->second;
    const std::int32_t count = reader.ReadInt();
    if (count <= 0) return;
    const Peer peer(connection);
    PooledRpc message;
    for (std::int32_t i = 0; i < count; ++i) {
      message.rpc->OnSerialize(reader);
      (*handler)(peer, *message.rpc);
    }
  } catch (const std::exception& e) {
    Dropped(connection, route, e.what());
  } catch (...) {
    Dropped(connection, route, "unknown failure");
  }
}

void Router::Dropped(const UdpConnection& connection, std::string_view route, std::string_view error) {
  if (onDrop_) {
    onDrop_(Peer(connection), route, error);
    return;
  }
  Logger::Error("[Router] Dropped the rest of a datagram on route {0} from connection {1}: {2}", QuotedForLog(route),
                connection.Id(), error);
}

}  // namespace cv
