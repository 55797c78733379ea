#pragma once
// Asks one SNTP server for the time. Each Sync moves to the next of the ten
// hosts, resolves it off the main thread and sends one request from a fresh
// UDP socket; the answer arrives on the socket's thread.
//
// Request (48 bytes): byte 0 = 0x23 (LI 0, version 4, mode 3 = client),
// bytes 40-47 = a random value, everything else 0. A server copies our
// bytes 40-47 into its originate field (24-31), which is how we know an
// answer belongs to our request and not to a stray or forged datagram.
//
// An answer counts when it comes from the server's address and port, has
// 48 bytes or more, mode 4, a stratum from 1 to 15, a non-zero transmit
// timestamp (40-47) and our value as its originate timestamp. Anything else
// is logged and ignored; without a valid answer the exchange ends after 5 s,
// logged as a failed source. The transmit timestamp S.F (seconds since
// 1900-01-01 and 2^-32 s) is taken as the server's time, without round-trip
// correction: S * 1000 + (F * 1000 >> 32) milliseconds.
//
// ServerTime is written before Ready is published (release), so a reader on
// the main thread that sees Ready (acquire) sees the matching ServerTime.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/text/date_time.h"

namespace cv {

class NtpClock {
 public:
  static constexpr std::size_t m_offTime = 40;  // transmit timestamp
  static constexpr double AnswerTimeoutSeconds = 5.0;
  using Nonce = std::array<unsigned char, 8>;

  // `monotonicSeconds` measures the time-out (the runtime's real time by default).
  NtpClock(std::vector<std::string> servers, int port, std::function<double()> monotonicSeconds = {});
  ~NtpClock();
  NtpClock(const NtpClock&) = delete;
  NtpClock& operator=(const NtpClock&) = delete;

  // Main thread. Abandons a running exchange and starts one with the next host.
  void Sync();
  // Main thread, every frame: ends an exchange that outlived its time-out.
  void Update();

  bool Ready() const { return ready_.load(std::memory_order_acquire); }
  // Valid once Ready.
  DateTime ServerTime() const { return serverTime_; }
  // Raised on the main thread after Ready was set.
  Event<> OnReady;

  std::uint32_t LastServerIndex() const { return m_lastSrv; }
  // An exchange waits for its host's address or answer.
  bool Busy() const;

  // 48-byte request carrying `nonce` in bytes 40-47.
  static std::string BuildRequest(const Nonce& nonce);
  // The server time of a valid answer to the request with `nonce`; otherwise
  // none, with the reason.
  static std::optional<DateTime> ReadAnswer(std::string_view datagram, const Nonce& nonce, std::string* reason);
  // 1900-01-01 plus seconds and fraction, in whole milliseconds.
  static DateTime TransmitTime(std::uint32_t seconds, std::uint32_t fraction);

 private:
  struct Exchange;
  void OnResolved(const std::shared_ptr<Exchange>& exchange, std::vector<std::string> addresses, std::string error);
  void Fail(const std::string& why);

  std::vector<std::string> srvs;
  std::uint32_t m_lastSrv = 0;
  int m_port = 123;
  std::function<double()> monotonic_;
  std::shared_ptr<Exchange> exchange_;
  // Counts exchanges; answers of an older one raise nothing.
  std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
  std::atomic<bool> ready_{false};
  DateTime serverTime_;
};

}  // namespace cv
