/*
 * Turns a host name into numeric address strings through getaddrinfo. The blocking function does
 * the lookup and reports failure as text in the result; the asynchronous one runs it on a detached
 * thread, then moves the answer and the callback into a task for the main thread.
 */
#include "platform/net/host_resolver.h"

#include <cstring>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

#include "platform/core/main_thread_queue.h"
#include "platform/net/socket_util.h"

namespace cv {

HostAddresses ResolveHost(const std::string& host, AddressFamily family) {
  HostAddresses out;
  // Value-initialized because getaddrinfo requires the unused hint fields to be zero or null.
  addrinfo hints{};
  hints.ai_family = family == AddressFamily::IPv4 ? AF_INET : family == AddressFamily::IPv6 ? AF_INET6 : AF_UNSPEC;
  // Naming one socket type keeps an address from being listed again for each type; no socket is
  // opened.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* result = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
  if (rc != 0) {
    out.error = "cannot resolve " + host + ": " + gai_strerror(rc);
    return out;
  }
  for (addrinfo* a = result; a; a = a->ai_next) {
    sockaddr_storage storage{};
    std::memcpy(&storage, a->ai_addr, a->ai_addrlen);
    out.addresses.push_back(net_detail::AddressHost(storage));
  }
  ::freeaddrinfo(result);
  return out;
}

void ResolveHostAsync(std::string host, AddressFamily family, std::function<void(HostAddresses)> done) {
  // Detached: getaddrinfo cannot be cancelled, and the answer only reaches
  // the caller through the queue.
  std::thread([host = std::move(host), family, done = std::move(done)]() mutable {
    HostAddresses answer = ResolveHost(host, family);
    MainThreadQueue::Instance().Post(
        [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
  }).detach();
}

}  // namespace cv
