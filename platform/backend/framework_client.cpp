/*
 * Runs one client connection to the backend: connecting, handshake, requests with timeouts,
 * pushes, heartbeats and optional reconnecting. Public calls change the state under one lock and
 * leave connecting and closing to a worker thread, which also checks the timers. Received bytes
 * pass through the frame reader to a handler per frame type. Outcomes become queued callbacks, run
 * in order by a delivery thread or by Poll, with no lock held. A generation number ties socket
 * callbacks and connection attempts to the connection they belong to, so late ones are ignored.
 */
#include "platform/backend/framework_client.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend/frame.h"
#include "platform/core/console.h"
#include "platform/net/tcp_client.h"

namespace cv {

using Clock = std::chrono::steady_clock;

// A code without a name keeps its number in the text, so a log still shows what arrived.
std::string FrameworkCodeText(int code) {
  switch (code) {
    case framework_code::Ok: return "VMR-OK";
    case framework_code::Internal: return "VMR-INTERNAL";
    case framework_code::NotConnected: return "VMR-NOT-CONNECTED";
    case framework_code::InvalidHandshake: return "VMR-INVALID-HANDSHAKE";
    case framework_code::Timeout: return "VMR-TIMEOUT";
    case framework_code::ConnectionLost: return "VMR-CONNECTION-LOST";
    case framework_code::Busy: return "VMR-BUSY";
    case framework_code::ServerError: return "VMR-SERVER-ERROR";
    default: return "VMR-UNKNOWN(" + std::to_string(code) + ")";
  }
}

std::string FrameworkEventText(int event) {
  switch (event) {
    case framework_event::Connected: return "Connected";
    case framework_event::ConnectFailed: return "ConnectFailed";
    case framework_event::HandshakeFailed: return "HandshakeFailed";
    case framework_event::Disconnected: return "Disconnected";
    case framework_event::Kicked: return "Kicked";
    case framework_event::ConnectionLost: return "ConnectionLost";
    case framework_event::Error: return "Error";
    default: return "Unknown(" + std::to_string(event) + ")";
  }
}

// Held by shared_ptr so that queued jobs can keep it alive through shared_from_this. Emit takes
// `dm` while its callers hold `m`, so code holding `dm` must never take `m`, or the two could
// deadlock.
struct FrameworkClient::Impl : std::enable_shared_from_this<Impl> {
  FrameworkClientOptions options;
  FrameworkClientHandlers handlers;

  // Connection state, guarded by `m`. `generation` moves on whenever a
  // connection is dropped, so callbacks of an old socket find themselves stale.
  mutable std::mutex m;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;  // run by the worker, without `m`
  bool stopping = false;
  FrameworkClientState state = FrameworkClientState::Inited;
  std::uint64_t generation = 0;
  std::shared_ptr<TcpClient> tcp;
  FrameReader reader;
  FrameworkSerializer serializer = FrameworkSerializer::Json;
  std::uint32_t heartbeatMs = 0;
  Clock::time_point handshakeDeadline{}, lastReceived{}, lastHeartbeatSent{};
  // Request id to deadline. An id is erased at the moment its outcome is settled, which is what
  // keeps a request from being answered twice.
  std::map<std::uint32_t, Clock::time_point> inFlight;
  std::string host;
  int port = 0;
  std::string handshake;
  std::optional<Clock::time_point> reconnectAt;
  bool reconnecting = false;  // the attempt under way is one of the library's own
  std::thread worker;

  // Callbacks wait here, in order, for the deliverer thread (or Poll).
  std::mutex dm;
  std::condition_variable dcv;
  std::deque<std::function<void()>> deliveries;
  bool deliveryStopping = false;
  std::thread deliverer;

  void Start() {
    worker = std::thread([this] { WorkerLoop(); });
    if (!options.polling) deliverer = std::thread([this] { DeliveryLoop(); });
  }

  // The worker is joined before the deliverer, and callbacks still queued by then are dropped, not
  // run.
  void Stop() {
    std::shared_ptr<TcpClient> old;
    {
      std::lock_guard lock(m);
      stopping = true;
      old = std::move(tcp);
      // Makes the old socket's callbacks stale, and makes an attempt still inside its connect give
      // up when it returns.
      ++generation;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
    if (old) old->Close();
    // Jobs left behind hold sockets (and the attempts a reference to this);
    // they are destroyed without the lock, as closing joins receive threads.
    std::deque<std::function<void()>> left;
    {
      std::lock_guard lock(m);
      left.swap(jobs);
    }
    left.clear();
    {
      std::lock_guard lock(dm);
      deliveryStopping = true;
      deliveries.clear();
    }
    dcv.notify_all();
    if (deliverer.joinable()) {
      // A handler that destroys its own client must not wait for itself.
      if (deliverer.get_id() == std::this_thread::get_id()) deliverer.detach();
      else deliverer.join();
    }
  }

  // --- delivery -------------------------------------------------------------

  void Emit(std::function<void()> callback) {
    {
      std::lock_guard lock(dm);
      if (deliveryStopping) return;
      deliveries.push_back(std::move(callback));
    }
    dcv.notify_one();
  }

  void EmitEvent(int event, std::string description) {
    // The handler is copied into the callback, and with no handler set nothing is queued at all.
    if (!handlers.onEvent) return;
    Emit([h = handlers.onEvent, event, d = std::move(description)] { h(event, FrameworkEventText(event), d); });
  }

  void EmitError(std::uint32_t id, int code, std::string payload) {
    if (!handlers.onError) return;
    Emit([h = handlers.onError, id, code, p = std::move(payload)] { h(id, code, p); });
  }

  void DeliveryLoop() {
    std::unique_lock lock(dm);
    while (true) {
      dcv.wait(lock, [&] { return deliveryStopping || !deliveries.empty(); });
      if (deliveryStopping) return;
      auto callback = std::move(deliveries.front());
      deliveries.pop_front();
      // Handlers run unlocked, so they may call back into the client and other threads can go on
      // queuing meanwhile.
      lock.unlock();
      RunCallback(callback);
      lock.lock();
    }
  }

  static void RunCallback(const std::function<void()>& callback) {
    try {
      callback();
    } catch (const std::exception& e) {
      Console::LogError(std::string("[FrameworkClient] A callback threw: ") + e.what());
    } catch (...) {
      Console::LogError("[FrameworkClient] A callback threw");
    }
  }

  // Takes the whole queue at once: what a callback causes to be queued waits for the next Poll, so
  // one call cannot go on forever. The count includes callbacks that threw.
  std::size_t Poll() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(dm);
      batch.swap(deliveries);
    }
    for (auto& callback : batch) RunCallback(callback);
    return batch.size();
  }

  // --- connection -----------------------------------------------------------

  void FailInFlightLocked() {
    for (auto& [id, deadline] : inFlight) EmitError(id, framework_code::ConnectionLost, "");
    inFlight.clear();
  }

  void CloseLater(std::shared_ptr<TcpClient> old) {
    // Close joins the socket's receive thread, which may be the caller.
    if (old) jobs.push_back([old] { old->Close(); });
    wake.notify_all();
  }

  // The connection is gone: while connecting the handshake failed, else it was lost.
  void FailLocked(const std::string& reason) {
    // Read before the state is overwritten, as it decides between HandshakeFailed and
    // ConnectionLost below.
    bool wasConnecting = state == FrameworkClientState::Connecting;
    state = FrameworkClientState::Inited;
    ++generation;
    CloseLater(std::move(tcp));
    // The errors of open requests are queued ahead of the event that tells of the loss.
    FailInFlightLocked();
    if (wasConnecting) {
      EmitEvent(framework_event::HandshakeFailed, reason);
      RetryReconnectLocked();
    } else {
      EmitEvent(framework_event::ConnectionLost, reason);
      if (options.reconnect) reconnectAt = Clock::now() + options.reconnectDelay;
    }
  }

  // A reconnection of its own keeps trying until connected or told to disconnect.
  void RetryReconnectLocked() {
    // A first attempt asked for through Connect is not retried when it fails; only attempts
    // started by the reconnect timer are.
    if (reconnecting && options.reconnect) reconnectAt = Clock::now() + options.reconnectDelay;
  }

  void ProtocolErrorLocked(const std::string& what) {
    Console::LogError("[FrameworkClient] " + what + "; closing the connection");
    FailLocked(what);
  }

  void StartAttemptLocked() {
    state = FrameworkClientState::Connecting;
    // The job carries its generation, so a Disconnect before it runs turns it into a no-op.
    std::uint64_t g = ++generation;
    jobs.push_back([self = shared_from_this(), g] { self->Attempt(g); });
    wake.notify_all();
  }

  // Runs on the worker. The settings are copied under the lock and the connect is made without it,
  // so State, Request or Disconnect need not wait for the network.
  void Attempt(std::uint64_t g) {
    TcpConnectOptions o;
    auto started = Clock::now();
    {
      std::lock_guard lock(m);
      if (stopping || g != generation || state != FrameworkClientState::Connecting) return;
      o.host = host;
      o.port = static_cast<std::uint16_t>(port);
      o.tls = options.tls;
      o.caFile = options.caFile;
      o.serverName = options.certificateName;
      o.connectTimeout = options.connectionTimeout;
    }
    auto client = std::make_shared<TcpClient>();
    std::string error;
    bool ok = client->Connect(o, &error);
    std::unique_lock lock(m);
    // Things may have changed during the connect: if this attempt was given up meanwhile, its
    // socket is closed and no event is queued from here.
    if (stopping || g != generation || state != FrameworkClientState::Connecting) {
      lock.unlock();
      client->Close();
      return;
    }
    if (!ok) {
      state = FrameworkClientState::Inited;
      EmitEvent(framework_event::ConnectFailed, error);
      RetryReconnectLocked();
      return;
    }
    tcp = client;
    // Drops the bytes and any broken mark left by the previous connection, which would spoil the
    // new stream.
    reader.Reset();
    // Counted from before the connect, so both steps share one timeout: with 10 s allowed and 4 s
    // spent connecting, 6 s remain for HELLO_OK.
    handshakeDeadline = started + options.connectionTimeout;
    // The socket's callbacks hold only a weak reference; a strong one would form a cycle, as this
    // object holds the socket.
    std::weak_ptr<Impl> weak = shared_from_this();
    client->StartReceiving(
        [weak, g](std::string_view data) {
          if (auto self = weak.lock()) self->OnData(g, data);
        },
        [weak, g](const std::string& reason) {
          if (auto self = weak.lock()) self->OnClosed(g, reason);
        });
    lock.unlock();
    if (!client->Send(EncodeFrame(FrameType::Hello, handshake), &error)) {
      lock.lock();
      // The lock was released for the send, so the receive side may have failed this attempt
      // already; the check prevents a second HandshakeFailed.
      if (g == generation && state == FrameworkClientState::Connecting) FailLocked("cannot send the handshake: " + error);
    }
  }

  void OnData(std::uint64_t g, std::string_view data) {
    std::lock_guard lock(m);
    if (g != generation) return;
    std::vector<Frame> frames;
    std::string error;
    // Whole frames that came in the same bytes ahead of the broken one are dropped with it.
    if (!reader.Feed(data, frames, error)) {
      ProtocolErrorLocked("Broken stream from the server: " + error);
      return;
    }
    // Any received bytes count as a sign of life, not just heartbeats.
    lastReceived = Clock::now();
    for (auto& frame : frames) {
      // A KICK or a protocol error moves the generation on, and the frames behind it are then
      // ignored.
      if (g != generation) return;
      HandleFrameLocked(frame);
    }
  }

  void OnClosed(std::uint64_t g, const std::string& reason) {
    std::lock_guard lock(m);
    if (g != generation) return;
    if (reader.HasPartialFrame()) Console::LogError("[FrameworkClient] The server's stream ended inside a frame");
    FailLocked("closed by the server: " + reason);
  }

  void HandleFrameLocked(const Frame& frame) {
    bool connected = state == FrameworkClientState::Connected;
    switch (frame.type) {
      case FrameType::HelloOk: {
        HelloOk hello;
        if (state != FrameworkClientState::Connecting) return ProtocolErrorLocked("HELLO_OK after the handshake");
        if (!DecodeHelloOk(frame.payload, hello)) return ProtocolErrorLocked("Malformed HELLO_OK");
        state = FrameworkClientState::Connected;
        // The library's own attempt has succeeded; a later loss schedules a new one through
        // FailLocked.
        reconnecting = false;
        serializer = hello.serializer == 1 ? FrameworkSerializer::Protobuf : FrameworkSerializer::Json;
        heartbeatMs = hello.heartbeatMs;
        // Puts the first heartbeat one full interval after the handshake.
        lastHeartbeatSent = Clock::now();
        EmitEvent(framework_event::Connected, "");
        return;
      }
      case FrameType::Heartbeat:
        // Nothing is left to do, since OnData has already noted the time.
        return;
      case FrameType::Response: {
        ResponseFrame response;
        if (!connected) return ProtocolErrorLocked("RESPONSE before the handshake");
        if (!DecodeResponse(frame.payload, response)) return ProtocolErrorLocked("Malformed RESPONSE");
        // An id not in flight timed out already: its one answer has been given.
        if (inFlight.erase(response.id) == 0) return;
        if (response.isError) {
          EmitError(response.id, framework_code::ServerError, std::move(response.body));
        } else if (handlers.onResponse) {
          Emit([h = handlers.onResponse, id = response.id, b = std::move(response.body)] { h(id, b); });
        }
        return;
      }
      case FrameType::Push: {
        PushFrame push;
        if (!connected) return ProtocolErrorLocked("PUSH before the handshake");
        if (!DecodePush(frame.payload, push)) return ProtocolErrorLocked("Malformed PUSH");
        if (handlers.onPush) Emit([h = handlers.onPush, r = std::move(push.route), b = std::move(push.body)] { h(r, b); });
        return;
      }
      case FrameType::Kick: {
        // Ends the connection as FailLocked does but sets no reconnect time, so a kicked client
        // stays offline until Connect is called.
        state = FrameworkClientState::Inited;
        ++generation;
        CloseLater(std::move(tcp));
        FailInFlightLocked();
        EmitEvent(framework_event::Kicked, frame.payload);
        return;
      }
      case FrameType::Hello:
      case FrameType::Request:
        return ProtocolErrorLocked("A client frame came from the server");
    }
  }

  // --- worker ---------------------------------------------------------------

  void WorkerLoop() {
    std::unique_lock lock(m);
    while (true) {
      // Waking at least every 10 ms is what drives the timers, so a deadline is noticed a little
      // after it passes.
      wake.wait_for(lock, std::chrono::milliseconds(10), [&] { return stopping || !jobs.empty(); });
      // Jobs come before the stop check, so sockets already queued for closing are closed before
      // the worker ends.
      if (!jobs.empty()) {
        auto job = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
        continue;
      }
      if (stopping) return;
      CheckTimersLocked(lock);
    }
  }

  void CheckTimersLocked(std::unique_lock<std::mutex>& lock) {
    auto now = Clock::now();
    // Until `tcp` is set, the deadline still belongs to an earlier attempt and must not be
    // applied.
    if (state == FrameworkClientState::Connecting && tcp && now >= handshakeDeadline) {
      FailLocked("the handshake timed out");
      return;
    }
    for (auto it = inFlight.begin(); it != inFlight.end();) {
      if (it->second <= now) {
        EmitError(it->first, framework_code::Timeout, "");
        // With the id gone, an answer that comes in after the timeout is ignored.
        it = inFlight.erase(it);
      } else {
        ++it;
      }
    }
    if (reconnectAt && now >= *reconnectAt) {
      reconnectAt.reset();
      // A reconnect that falls due in any other state is dropped, not put off.
      if (state == FrameworkClientState::Inited) {
        reconnecting = true;
        StartAttemptLocked();
      }
      return;
    }
    if (state != FrameworkClientState::Connected || heartbeatMs == 0 || !tcp) return;
    auto interval = std::chrono::milliseconds(heartbeatMs);
    // With a 15000 ms interval, the connection is given up after more than 45000 ms of silence.
    if (now - lastReceived > 3 * interval) {
      Console::LogError("[FrameworkClient] No heartbeat from the server; closing the connection");
      FailLocked("the heartbeat timed out");
      return;
    }
    if (now - lastHeartbeatSent >= interval) {
      lastHeartbeatSent = now;
      // The copy keeps the socket alive during the unlocked send, even if another thread drops the
      // connection. The lock is taken again because WorkerLoop expects to hold it.
      auto t = tcp;
      lock.unlock();
      t->Send(EncodeFrame(FrameType::Heartbeat, ""));
      lock.lock();
    }
  }

  // --- calls ----------------------------------------------------------------

  int Connect(const std::string& h, int p, const std::string& json) {
    if (!json.empty()) {
      // With exceptions turned off, a parse error gives a discarded value instead of throwing.
      auto parsed = nlohmann::json::parse(json, nullptr, false);
      if (parsed.is_discarded() || !parsed.is_object()) return framework_code::InvalidHandshake;
    }
    if (p <= 0 || p > 65535) return framework_code::Internal;
    std::lock_guard lock(m);
    if (stopping) return framework_code::Internal;
    // Already on its way or there: the outcome of the first call stands.
    if (state == FrameworkClientState::Connecting || state == FrameworkClientState::Connected) return framework_code::Ok;
    reconnectAt.reset();
    reconnecting = false;
    host = h;
    port = p;
    handshake = json;
    StartAttemptLocked();
    return framework_code::Ok;
  }

  void Disconnect() {
    std::lock_guard lock(m);
    reconnectAt.reset();
    reconnecting = false;
    // Nothing is connected, so cancelling a waiting reconnect queues no Disconnected event.
    if (state == FrameworkClientState::Inited && !tcp) return;
    auto old = std::move(tcp);
    std::uint64_t g = ++generation;
    state = FrameworkClientState::Disconnecting;
    FailInFlightLocked();
    jobs.push_back([self = shared_from_this(), old, g] {
      if (old) old->Close();
      std::lock_guard inner(self->m);
      // If Connect was called in the meantime the generation has moved on, and the state must stay
      // Connecting. The event still goes out for the old connection.
      if (self->generation == g) self->state = FrameworkClientState::Inited;
      self->EmitEvent(framework_event::Disconnected, "");
    });
    wake.notify_all();
  }

  // Any result but Ok means that this call itself leads to no callback. A timeout of zero or less
  // selects the default from the options.
  int Request(const std::string& route, std::string body, std::uint32_t id, int timeoutMs) {
    std::shared_ptr<TcpClient> t;
    {
      std::lock_guard lock(m);
      if (state != FrameworkClientState::Connected || !tcp) return framework_code::NotConnected;
      if (inFlight.count(id)) return framework_code::Busy;
      auto timeout = timeoutMs > 0 ? std::chrono::milliseconds(timeoutMs) : options.requestTimeout;
      // Registered before sending: an answer arriving at once would otherwise find no such id and
      // be ignored.
      inFlight[id] = Clock::now() + timeout;
      t = tcp;
    }
    if (t->Send(EncodeFrame(FrameType::Request, EncodeRequest(id, route, body)))) return framework_code::Ok;
    std::lock_guard lock(m);
    // A connection that died meanwhile has already failed the request: one answer only.
    return inFlight.erase(id) ? framework_code::Internal : framework_code::Ok;
  }
};

FrameworkClient::FrameworkClient(FrameworkClientOptions options, FrameworkClientHandlers handlers)
    : impl_(std::make_shared<Impl>()) {
  // Options and handlers must be in place before Start, because the threads read them.
  impl_->options = std::move(options);
  impl_->handlers = std::move(handlers);
  impl_->Start();
}

FrameworkClient::~FrameworkClient() { impl_->Stop(); }

// Attempt copies the name when it begins, so a change applies from the next attempt on, including
// automatic ones.
void FrameworkClient::SetCertificateName(std::string name) {
  std::lock_guard lock(impl_->m);
  impl_->options.certificateName = std::move(name);
}

int FrameworkClient::Connect(const std::string& host, int port, const std::string& handshakeJson) {
  return impl_->Connect(host, port, handshakeJson);
}

void FrameworkClient::Disconnect() { impl_->Disconnect(); }

int FrameworkClient::Request(const std::string& route, std::string body, std::uint32_t id, int timeoutMs) {
  return impl_->Request(route, std::move(body), id, timeoutMs);
}

// The state can run ahead of the events, which may still be waiting for delivery.
FrameworkClientState FrameworkClient::State() const {
  std::lock_guard lock(impl_->m);
  return impl_->state;
}

// Keeps the last agreed value after a disconnect, and is Json before the first handshake.
FrameworkSerializer FrameworkClient::Serializer() const {
  std::lock_guard lock(impl_->m);
  return impl_->serializer;
}

// Without polling the delivery thread owns the queue; returning 0 keeps handlers from running on
// two threads at once.
std::size_t FrameworkClient::Poll() { return impl_->options.polling ? impl_->Poll() : 0; }

}  // namespace cv
