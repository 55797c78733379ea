#pragma once
// Named routes over one transport. Every outgoing message is stamped with
// NetTime::tick; every incoming message goes to its route's one handler with
// the sending peer and that tick. The datagram layout is in router.cpp.
#include <concepts>
#include <functional>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <unordered_map>

#include "match/net/datagram.h"
#include "match/net/peer.h"
#include "match/net/rpc.h"
#include "match/net/transport.h"
#include "platform/core/event.h"

namespace cv {

class Router {
 public:
  using RouteFn = std::function<void(const Peer& peer, const Rpc& rpc)>;

  explicit Router(Transport* transport = nullptr) : transport_(transport) {}
  ~Router() { OnDisable(); }
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // The transport is authored with the scene; set it while disabled.
  void SetTransport(Transport* transport) { transport_ = transport; }
  Transport* GetTransport() const { return transport_; }

  // Subscribes to the transport; routes survive disabling.
  void OnEnable();
  void OnDisable();

  // callback(const Peer&, int32_t tick, T payload), with a fresh T per message.
  // A later registration of the same route replaces the earlier one.
  template <SchemeRecord T, typename F>
    requires std::invocable<F&, const Peer&, std::int32_t, T>
  void RegisterRoute(std::string route, F&& callback) {
    RegisterRouteFn(std::move(route), [cb = std::forward<F>(callback)](const Peer& peer, const Rpc& rpc) mutable {
      cb(peer, rpc.tick, Rpc::Deserialize<T>(rpc.payload));
    });
  }
  // A route without payload: the payload bytes are ignored.
  template <typename F>
    requires std::invocable<F&, const Peer&, std::int32_t>
  void RegisterRoute(std::string route, F&& callback) {
    RegisterRouteFn(std::move(route), [cb = std::forward<F>(callback)](const Peer& peer, const Rpc& rpc) mutable {
      cb(peer, rpc.tick);
    });
  }
  void RegisterRouteFn(std::string route, RouteFn fn);
  // Removing an absent route does nothing.
  void UnregisterRoute(std::string_view route);
  bool HasRoute(std::string_view route) const { return routes_.find(route) != routes_.end(); }

  // One datagram with one message.
  template <SchemePayload T>
  void Send(std::string_view route, T&& payload, DeliveryMode mode) {
    if (!transport_) return;
    datagram::ScratchWriters::Lease lease(scratch_);
    datagram::WriteSingle(lease.Datagram(), lease.Payload(), route, std::forward<T>(payload));
    transport_->Send(lease.Datagram().Data(), mode);
  }
  void Send(std::string_view route, DeliveryMode mode);

  template <SchemePayload T>
  void SendEvent(std::string_view route, T&& payload) {
    Send(route, std::forward<T>(payload), DeliveryMode::ReliableUnordered);
  }
  void SendEvent(std::string_view route) { Send(route, DeliveryMode::ReliableUnordered); }
  template <SchemePayload T>
  void SendSnapshot(std::string_view route, T&& payload) {
    Send(route, std::forward<T>(payload), DeliveryMode::Unreliable);
  }
  void SendSnapshot(std::string_view route) { Send(route, DeliveryMode::Unreliable); }

  // One unreliable datagram of every queued message, oldest first, each with
  // the tick it was stamped with. An empty queue sends nothing; the queue is
  // not changed.
  template <std::ranges::sized_range Q>
    requires std::same_as<std::ranges::range_value_t<Q>, Rpc>
  void Send(std::string_view route, const Q& buffer) {
    if (!transport_ || std::ranges::empty(buffer)) return;
    datagram::ScratchWriters::Lease lease(scratch_);
    SchemeWriter& out = lease.Datagram();
    out.Clear();
    datagram::WriteHeader(out, route, static_cast<std::int32_t>(std::ranges::size(buffer)));
    for (const Rpc& rpc : buffer) datagram::WriteMessage(out, rpc.tick, rpc.payload);
    transport_->Send(out.Data(), DeliveryMode::Unreliable);
  }

  // Raised when the transport reports a lost connection.
  Event<const Peer&> OnPeerDisconnected;

  // The transport's OnReceived handler: dispatches one datagram. Undecodable
  // input and failing handlers end that datagram, never more, and are
  // reported to the drop handler (by default: logged, one line each).
  void Receive(const UdpConnection& connection, std::span<const std::uint8_t> bytes);

  // Receives every dropped datagram instead of the log: the server limits
  // the lines per connection and closes connections that keep sending junk.
  using DropFn = std::function<void(const Peer& peer, std::string_view route, std::string_view error)>;
  void SetDropHandler(DropFn fn) { onDrop_ = std::move(fn); }

 private:
  struct RouteHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
  };
  // Handlers are shared so that one may unregister itself (or its route be
  // replaced) while it runs.
  std::unordered_map<std::string, std::shared_ptr<RouteFn>, RouteHash, std::equal_to<>> routes_;
  void Dropped(const UdpConnection& connection, std::string_view route, std::string_view error);

  Transport* transport_ = nullptr;
  DropFn onDrop_;
  datagram::ScratchWriters scratch_;
  EventSubscription<const UdpConnection&> disconnectedSubscription_;
  EventSubscription<const UdpConnection&, std::span<const std::uint8_t>> receivedSubscription_;
};

}  // namespace cv
