/*
 * Queries one time server per Sync over UDP and publishes the transmit time of the first answer
 * that passes the checks. Sync picks the host and starts the name lookup, OnResolved opens the
 * socket and sends the request, and the receive handler checks datagrams on the socket's thread.
 * Both threads meet in the exchange's atomic state, which leaves Pending only once. Update has to
 * keep running, since it closes the socket after an answer and ends an exchange that runs out of
 * time.
 */
#include "app/time/ntp_clock.h"

#include <random>

#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"
#include "platform/net/host_resolver.h"
#include "platform/net/udp_socket.h"
#include "platform/scene/time.h"
#include "platform/text/format.h"

namespace cv {

namespace {

enum ExchangeState : int { Pending = 0, Answered = 1, Ended = 2 };

// Reads four bytes in network order, highest first: 00 00 01 02 gives 258. The caller must have
// checked that offset + 4 bytes exist.
std::uint32_t ReadU32(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

NtpClock::Nonce RandomNonce() {
  static std::random_device device;
  NtpClock::Nonce nonce{};
  // An all-zero value would match a server that leaves the originate field empty.
  do {
    for (auto& b : nonce) b = static_cast<unsigned char>(device() & 0xff);
  } while (nonce == NtpClock::Nonce{});
  return nonce;
}

}  // namespace

struct NtpClock::Exchange {
  std::string host;
  std::string address;
  std::uint16_t port = 0;
  Nonce nonce{};
  double deadline = 0.0;
  std::atomic<int> state{Pending};
  UdpSocket socket;  // last: closed (and its thread joined) first

  // Moves Pending to the given state in one atomic step. When an answer and a time-out compete,
  // one caller gets true and the other leaves the state as it is.
  bool Finish(int to) {
    int expected = Pending;
    return state.compare_exchange_strong(expected, to);
  }
};

NtpClock::NtpClock(std::vector<std::string> servers, int port, std::function<double()> monotonicSeconds)
    : srvs(std::move(servers)), m_port(port), monotonic_(std::move(monotonicSeconds)) {
  if (!monotonic_) monotonic_ = [] { return Time::realtimeSinceStartupAsDouble(); };
}

// The handler writes ready_ and serverTime_, which are declared after exchange_ and would be
// destroyed before it. Dropping the exchange here joins the socket thread while they still exist.
NtpClock::~NtpClock() { exchange_.reset(); }

std::string NtpClock::BuildRequest(const Nonce& nonce) {
  std::string request(48, '\0');
  request[0] = 0x23;
  for (std::size_t i = 0; i < nonce.size(); ++i) request[m_offTime + i] = static_cast<char>(nonce[i]);
  return request;
}

DateTime NtpClock::TransmitTime(std::uint32_t seconds, std::uint32_t fraction) {
  // Both factors are widened to 64 bits first, as the products do not fit in 32. One second with
  // fraction 0x80000000 gives 1000 + 500 = 1500 ms.
  const std::uint64_t ms = static_cast<std::uint64_t>(seconds) * 1000u +
                           ((static_cast<std::uint64_t>(fraction) * 1000u) >> 32);
  return DateTime(1900, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc)
      .AddTicks(static_cast<std::int64_t>(ms) * TimeSpan::TicksPerMillisecond);
}

std::optional<DateTime> NtpClock::ReadAnswer(std::string_view d, const Nonce& nonce, std::string* reason) {
  auto refuse = [&](std::string why) -> std::optional<DateTime> {
    if (reason) *reason = std::move(why);
    return std::nullopt;
  };
  // The length check comes first because the reads below index up to byte 47 without checks of
  // their own.
  if (d.size() < 48) return refuse(Format("{0} bytes, fewer than 48", d.size()));
  // The mode is the low three bits of the first byte: 0x24 & 7 = 4.
  const int mode = static_cast<unsigned char>(d[0]) & 7;
  if (mode != 4) return refuse(Format("mode {0}, not a server answer", mode));
  const int stratum = static_cast<unsigned char>(d[1]);
  if (stratum < 1 || stratum > 15) return refuse(Format("stratum {0}", stratum));
  const std::uint32_t seconds = ReadU32(d, m_offTime);
  const std::uint32_t fraction = ReadU32(d, m_offTime + 4);
  if (seconds == 0 && fraction == 0) return refuse("no transmit timestamp");
  for (std::size_t i = 0; i < nonce.size(); ++i)
    if (static_cast<unsigned char>(d[24 + i]) != nonce[i]) return refuse("originate timestamp is not our request's");
  return TransmitTime(seconds, fraction);
}

void NtpClock::Sync() {
  // Ending the old exchange joins its socket thread, so nothing writes the
  // answer fields while they are cleared below.
  if (exchange_) exchange_->Finish(Ended);
  exchange_.reset();
  // An OnReady call already queued by an earlier exchange compares its own number with this one
  // and drops out.
  ++*generation_;
  ready_.store(false, std::memory_order_release);
  if (srvs.empty()) return;
  // Advances before use, so with three hosts the first Sync asks index 1, then 2, then 0.
  m_lastSrv = (m_lastSrv + 1) % static_cast<std::uint32_t>(srvs.size());

  auto exchange = std::make_shared<Exchange>();
  exchange->host = srvs[m_lastSrv];
  exchange->port = static_cast<std::uint16_t>(m_port);
  exchange->nonce = RandomNonce();
  // The time-out starts before the name lookup, so a slow lookup uses up part of the five seconds.
  exchange->deadline = monotonic_() + AnswerTimeoutSeconds;
  exchange_ = exchange;
  std::weak_ptr<Exchange> weak = exchange;
  ResolveHostAsync(exchange->host, AddressFamily::IPv4, [this, weak](HostAddresses answer) {
    // Gone: a later Sync, a time-out or the clock's end came first.
    if (auto current = weak.lock(); current && current == exchange_)
      OnResolved(current, std::move(answer.addresses), std::move(answer.error));
  });
}

void NtpClock::OnResolved(const std::shared_ptr<Exchange>& exchange, std::vector<std::string> addresses,
                          std::string error) {
  if (exchange->state.load() != Pending) return;
  if (!error.empty()) {
    Console::LogWarning("Exception occurred acquiring NTP server: " + error);
    exchange->Finish(Ended);
    exchange_.reset();
    return;
  }
  if (addresses.empty()) {
    Console::LogWarning("No NTP server found!");
    exchange->Finish(Ended);
    exchange_.reset();
    return;
  }
  exchange->address = addresses.front();
  std::string socketError;
  if (!exchange->socket.Bind("0.0.0.0", 0, &socketError)) return Fail(socketError);
  // A plain pointer, because a shared one held by the socket's handler would make the exchange own
  // itself. It stays valid in the handler since closing the socket joins the thread before the
  // other fields go.
  Exchange* self = exchange.get();
  const std::uint64_t generation = *generation_;
  std::weak_ptr<std::uint64_t> current = generation_;
  exchange->socket.StartReceiving([this, self, generation, current](std::string_view datagram, const Endpoint& from) {
    // Socket thread.
    if (self->state.load() != Pending) return;
    std::string reason;
    std::optional<DateTime> time;
    if (from.host != self->address || from.port != self->port)
      reason = "unexpected sender " + from.host + ":" + std::to_string(from.port);
    else
      time = ReadAnswer(datagram, self->nonce, &reason);
    if (!time) {
      Console::LogWarning(Format("[NtpClock] Ignored an answer from {0}: {1}", self->host, reason));
      return;
    }
    // Claims the exchange before writing the time, so a second valid datagram, or one that comes
    // after the exchange was ended, changes nothing.
    if (!self->Finish(Answered)) return;
    serverTime_ = *time;
    ready_.store(true, std::memory_order_release);
    // The socket stays open: the main thread closes it (Update or Sync),
    // which waits for this handler to return. Later datagrams are ignored.
    MainThreadQueue::Instance().Post([this, generation, current] {
      // Not after a later Sync, nor after the clock's end.
      if (auto now = current.lock(); now && *now == generation) OnReady.Raise();
    });
  });
  if (!exchange->socket.SendTo(exchange->address, exchange->port, BuildRequest(exchange->nonce), &socketError))
    Fail(socketError);
}

void NtpClock::Fail(const std::string& why) {
  // Logged before the reset, since the host's name is read from the exchange.
  Console::LogWarning(Format("[NtpClock] Time source {0} failed: {1}", exchange_ ? exchange_->host : "", why));
  if (exchange_) exchange_->Finish(Ended);
  exchange_.reset();
}

bool NtpClock::Busy() const { return exchange_ && exchange_->state.load() == Pending; }

void NtpClock::Update() {
  if (!exchange_) return;
  if (exchange_->state.load() == Answered) {
    exchange_.reset();  // closes the socket and joins its thread
    return;
  }
  if (monotonic_() >= exchange_->deadline && exchange_->state.load() == Pending)
    Fail(Format("no valid answer within {0} s", AnswerTimeoutSeconds));
}

}  // namespace cv
