#pragma once
// A TCP client, plain or TLS (OpenSSL). TLS always verifies the server's
// chain (against the CA file, else the system store) and its host name, and
// sends SNI for names. Connect blocks up to its timeout, or until Abort from
// another thread; received bytes are delivered on a background thread; Send
// is safe from any thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/net/socket_util.h"

namespace cv {

struct TcpConnectOptions {
  std::string host;
  std::uint16_t port = 0;
  bool tls = false;
  std::string caFile;      // empty: the system store
  std::string serverName;  // name to verify and send as SNI; empty: the host
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds sendTimeout{10000};
};

class TcpClient {
 public:
  using DataHandler = std::function<void(std::string_view data)>;
  // Called once when the peer closes or the connection fails (not after Close()).
  using ClosedHandler = std::function<void(const std::string& reason)>;

  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  bool Connect(const TcpConnectOptions& options, std::string* error = nullptr);
  // Ends a Connect in progress on another thread at once (its TCP connect or
  // TLS handshake fails as "aborted"), and fails every later Connect: an
  // owner going away need not wait out the connect time. Name resolution is
  // not interrupted. Safe from any thread; a connection already made stays.
  void Abort();
  bool StartReceiving(DataHandler onData, ClosedHandler onClosed);
  // Writes everything or fails (timeout, closed connection).
  bool Send(std::string_view data, std::string* error = nullptr);
  // May be called from the handlers; the client must not be destroyed from inside them.
  void Close();
  bool IsConnected() const { return connected_; }

 private:
  void ReceiveLoop();
  void Teardown();

  int fd_ = -1;
  void* ctx_ = nullptr;  // SSL_CTX
  void* ssl_ = nullptr;  // SSL
  std::chrono::milliseconds sendTimeout_{10000};
  std::mutex io_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> aborted_{false};
  net_detail::Wakeup wakeup_;
  net_detail::Wakeup abortWakeup_;  // never drained: an abort holds for good
  std::mutex closeLock_;  // guards receiver_ between concurrent closes
  std::thread receiver_;
  DataHandler onData_;
  ClosedHandler onClosed_;
};

}  // namespace cv
