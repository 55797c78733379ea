#pragma once
// A UDP socket: bind, send to host:port, receive on a background thread.
// The receive handler runs on that thread; hand results to the main thread
// yourself (MainThreadQueue). Close() may be called from the handler; the
// socket must not be destroyed from inside it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/net/socket_util.h"

namespace cv {

struct Endpoint {
  std::string host;
  std::uint16_t port = 0;
};

class UdpSocket {
 public:
  using ReceiveHandler = std::function<void(std::string_view datagram, const Endpoint& from)>;
  using ErrorHandler = std::function<void(const std::string& error)>;

  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Port 0 picks a free port. The host fixes the address family ("127.0.0.1", "::1", "0.0.0.0").
  bool Bind(std::string_view host = "0.0.0.0", std::uint16_t port = 0, std::string* error = nullptr);
  std::uint16_t LocalPort() const;
  bool IsOpen() const { return fd_ >= 0; }

  // Safe from any thread.
  bool SendTo(std::string_view host, std::uint16_t port, std::string_view datagram, std::string* error = nullptr);

  // Starts the receive thread; errors other than the socket closing go to onError.
  bool StartReceiving(ReceiveHandler onReceive, ErrorHandler onError = {});
  void Close();

 private:
  void ReceiveLoop();

  int fd_ = -1;
  int family_ = 0;
  std::atomic<bool> closing_{false};
  net_detail::Wakeup wakeup_;
  std::thread receiver_;
  ReceiveHandler onReceive_;
  ErrorHandler onError_;
};

}  // namespace cv
