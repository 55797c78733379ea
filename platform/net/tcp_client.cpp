/*
 * Connects a non-blocking socket, optionally runs a TLS handshake on it, then moves bytes: Send
 * writes on the caller's thread while ReceiveLoop reads on its own. Both take io_ around their SSL
 * or socket calls, as does Teardown, and release it before waiting or calling a handler. Waits go
 * through poll; wakeup_ ends the receiver's, abortWakeup_ those inside Connect. The order is
 * Connect, StartReceiving, Send, Close. After the peer has gone, Close is still needed before a
 * new Connect, because fd_ stays set until then.
 */
#include "platform/net/tcp_client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cv {

using namespace net_detail;
using Clock = std::chrono::steady_clock;

namespace {

int Remaining(Clock::time_point deadline) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped because poll takes a negative timeout as "wait forever".
  return ms < 0 ? 0 : static_cast<int>(ms);
}

// True means the call is worth retrying, not that it will succeed: poll also returns for POLLERR
// and POLLHUP. After EINTR the timeout is computed anew, so signals cannot stretch the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  while (true) {
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, Remaining(deadline));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

enum class ConnectWait { Ready, TimedOut, Aborted };

// As WaitFor, but an abort signalled on abortFd ends the wait first.
ConnectWait WaitForConnect(int fd, short events, int abortFd, Clock::time_point deadline) {
  while (true) {
    pollfd p[2] = {{fd, events, 0}, {abortFd, POLLIN, 0}};
    int rc = ::poll(p, 2, Remaining(deadline));
    // When the socket and the abort are both ready, the abort wins.
    if (rc > 0) return p[1].revents != 0 ? ConnectWait::Aborted : ConnectWait::Ready;
    if (rc == 0 || errno != EINTR) return ConnectWait::TimedOut;
  }
}

constexpr const char* kAborted = "aborted";

std::string SslErrors() {
  std::string out;
  // ERR_get_error removes what it returns, so this also empties the thread's error queue.
  while (unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!out.empty()) out += "; ";
    out += buf;
  }
  return out.empty() ? "TLS error" : out;
}

// Tries the resolved addresses in order and returns the first connected descriptor, which the
// caller then owns, or -1. After a failure, error holds the text of the last attempt.
int ConnectSocket(const std::string& host, std::uint16_t port, int abortFd, Clock::time_point deadline,
                  std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::string h = host;
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  int rc = ::getaddrinfo(h.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0) {
    error = "cannot resolve " + host + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  error = "no address for " + host;
  for (addrinfo* a = list; a; a = a->ai_next) {
    // Non-blocking from the start, so connect returns EINPROGRESS and the wait can obey the
    // deadline and an abort.
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = ErrnoText("socket");
      continue;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    if (errno == EINPROGRESS) {
      ConnectWait wait = WaitForConnect(fd, POLLOUT, abortFd, deadline);
      if (wait == ConnectWait::Ready) {
        // Writable only means the attempt has finished; SO_ERROR tells whether it succeeded.
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError == 0) break;
        error = "connect: " + std::string(std::strerror(soError));
      } else if (wait == ConnectWait::Aborted) {
        error = kAborted;
        ::close(fd);
        fd = -1;
        // An abort gives up the whole list, while a refused address moves on to the next.
        break;
      } else {
        error = "connect: timed out";
      }
    } else {
      error = ErrnoText("connect");
    }
    ::close(fd);
    fd = -1;
    // All addresses share one deadline. With the default 10000 ms, a first address that never
    // answers uses it up and the second is not tried.
    if (Remaining(deadline) == 0) break;
  }
  ::freeaddrinfo(list);
  if (fd >= 0) {
    // TCP_NODELAY sends small writes at once instead of holding them back until earlier data is
    // acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

}  // namespace

TcpClient::~TcpClient() { Close(); }

bool TcpClient::Connect(const TcpConnectOptions& options, std::string* error) {
  std::string err;
  // Teardown copes with any partly built state, since it frees only those of ssl_, ctx_ and fd_
  // that are set.
  auto fail = [&](std::string text) {
    Teardown();
    if (error) *error = std::move(text);
    return false;
  };
  if (connected_ || fd_ >= 0) return fail("already connected");
  auto deadline = Clock::now() + options.connectTimeout;
  sendTimeout_ = options.sendTimeout;
  // An earlier Close left the flag set and wakeup_ signalled; both are reset here, before a new
  // receiver can see them.
  closing_ = false;
  wakeup_.Drain();
  if (aborted_) return fail(kAborted);
  fd_ = ConnectSocket(options.host, options.port, abortWakeup_.Fd(), deadline, err);
  if (fd_ < 0) return fail(err);

  if (options.tls) {
    // SSL_get_error also looks at the thread's error queue, so stale entries would make a later
    // result look like a failure.
    ERR_clear_error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ctx_ = ctx;
    if (!ctx) return fail(SslErrors());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // With SSL_VERIFY_PEER and no callback, a chain that does not verify fails the handshake
    // itself.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (!options.caFile.empty()) {
      if (SSL_CTX_load_verify_locations(ctx, options.caFile.c_str(), nullptr) != 1) {
        return fail("cannot load CA file " + options.caFile + ": " + SslErrors());
      }
    } else if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
      return fail(SslErrors());
    }
    SSL* ssl = SSL_new(ctx);
    ssl_ = ssl;
    if (!ssl) return fail(SslErrors());
    SSL_set_fd(ssl, fd_);
    std::string name = options.serverName.empty() ? options.host : options.serverName;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    // An IP literal is matched against the certificate's IP entries and sends no SNI, which
    // carries host names only.
    if (IsIpLiteral(name)) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl, name.c_str());
      // Refuses patterns such as "w*.example.com"; a whole-label "*.example.com" still matches.
      SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      if (SSL_set1_host(ssl, name.c_str()) != 1) return fail("cannot set host name");
    }
    while (true) {
      int rc = SSL_connect(ssl);
      if (rc == 1) break;
      int e = SSL_get_error(ssl, rc);
      if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        const short events = e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        // The deadline is the one the TCP connect used, so connectTimeout bounds both stages
        // together.
        ConnectWait wait = WaitForConnect(fd_, events, abortWakeup_.Fd(), deadline);
        if (wait == ConnectWait::Aborted) return fail(kAborted);
        if (wait == ConnectWait::TimedOut) return fail("TLS handshake timed out");
        continue;
      }
      // Looked at first because it names the certificate problem, where the error queue gives just
      // a general handshake failure.
      long verify = SSL_get_verify_result(ssl);
      if (verify != X509_V_OK) {
        return fail(std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify));
      }
      return fail("TLS handshake failed: " + SslErrors());
    }
  }
  connected_ = true;
  return true;
}

void TcpClient::Abort() {
  // The flag covers a Connect that has not reached its wait yet, the signal
  // one that waits already.
  aborted_ = true;
  abortWakeup_.Signal();
}

bool TcpClient::StartReceiving(DataHandler onData, ClosedHandler onClosed) {
  // A receiver that ended by itself stays joinable until Close takes it, so handlers cannot be
  // replaced during a connection.
  if (!connected_ || receiver_.joinable()) return false;
  onData_ = std::move(onData);
  onClosed_ = std::move(onClosed);
  receiver_ = std::thread([this] { ReceiveLoop(); });
  return true;
}

// The deadline covers the whole call, however many partial writes it takes. io_ is taken anew for
// each attempt, and data shrinks by what was accepted.
bool TcpClient::Send(std::string_view data, std::string* error) {
  auto deadline = Clock::now() + sendTimeout_;
  while (!data.empty()) {
    if (!connected_ || closing_) {
      if (error) *error = "not connected";
      return false;
    }
    short waitFor = 0;
    {
      std::lock_guard lock(io_);
      if (fd_ < 0) {
        if (error) *error = "not connected";
        return false;
      }
      if (ssl_) {
        auto* ssl = static_cast<SSL*>(ssl_);
        ERR_clear_error();
        int n;
        {
          ScopedSigpipeBlock noSigpipe;
          // The cap of 1 MiB keeps the length within int; a payload of 2.5 MiB takes three
          // successful writes.
          n = SSL_write(ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
        }
        if (n > 0) {
          data.remove_prefix(static_cast<std::size_t>(n));
          continue;
        }
        // For the two WANT results data is left untouched, so the retry passes the same pointer
        // and length, as OpenSSL requires of a repeated SSL_write.
        int e = SSL_get_error(ssl, n);
        if (e == SSL_ERROR_WANT_WRITE) waitFor = POLLOUT;
        else if (e == SSL_ERROR_WANT_READ) waitFor = POLLIN;
        else {
          if (error) *error = "TLS write failed: " + SslErrors();
          return false;
        }
      } else {
        // MSG_NOSIGNAL does for the plain socket what ScopedSigpipeBlock does for the TLS write.
        ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
          data.remove_prefix(static_cast<std::size_t>(n));
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
          waitFor = POLLOUT;
        } else {
          if (error) *error = ErrnoText("send");
          return false;
        }
      }
    }
    // Wait without the lock so the receiver keeps reading meanwhile.
    if (!WaitFor(fd_, waitFor, deadline)) {
      if (error) *error = "send timed out";
      return false;
    }
  }
  return true;
}

void TcpClient::ReceiveLoop() {
  char buffer[16384];
  std::string reason;
  while (!closing_) {
    // Drain what is readable now (TLS may hold decrypted bytes already).
    bool wouldBlock = false;
    while (!closing_ && !wouldBlock && reason.empty()) {
      // The bytes are copied out so that the handler runs after io_ is released. Send and Close
      // lock io_ themselves, and calling them from the handler would otherwise deadlock.
      std::string chunk;
      {
        std::lock_guard lock(io_);
        if (fd_ < 0) break;
        if (ssl_) {
          auto* ssl = static_cast<SSL*>(ssl_);
          ERR_clear_error();
          int n = SSL_read(ssl, buffer, sizeof buffer);
          if (n > 0) {
            chunk.assign(buffer, static_cast<std::size_t>(n));
          } else {
            // A close_notify and a connection dropped without one (SYSCALL with an empty error
            // queue) are both reported as "closed by peer".
            int e = SSL_get_error(ssl, n);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) wouldBlock = true;
            else if (e == SSL_ERROR_ZERO_RETURN) reason = "closed by peer";
            else if (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) reason = "closed by peer";
            else reason = "TLS read failed: " + SslErrors();
          }
        } else {
          ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
          if (n > 0) chunk.assign(buffer, static_cast<std::size_t>(n));
          else if (n == 0) reason = "closed by peer";
          else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) wouldBlock = true;
          else reason = ErrnoText("recv");
        }
      }
      if (!chunk.empty() && onData_ && !closing_) onData_(chunk);
    }
    if (!reason.empty() || closing_) break;
    // No timeout is needed: Close signals wakeup_, which makes this poll return.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeup_.Fd(), POLLIN, 0}};
    int rc = ::poll(fds, 2, -1);
    if (rc < 0 && errno != EINTR) {
      reason = ErrnoText("poll");
      break;
    }
  }
  // A local Close stays silent. connected_ is cleared before the handler runs, so IsConnected is
  // already false inside it.
  if (!closing_ && !reason.empty()) {
    connected_ = false;
    if (onClosed_) onClosed_(reason);
  }
}

// May be called repeatedly, but not with io_ held. SSL_free leaves the descriptor open, because
// SSL_set_fd does not hand over ownership, so it is closed separately.
void TcpClient::Teardown() {
  std::lock_guard lock(io_);
  if (ssl_) {
    SSL_free(static_cast<SSL*>(ssl_));
    ssl_ = nullptr;
  }
  if (ctx_) {
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
    ctx_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  connected_ = false;
}

void TcpClient::Close() {
  // The flag must be set before the signal, or the woken loop could find it clear and go back to
  // polling.
  closing_ = true;
  wakeup_.Signal();
  // The receiver may close on its own (peer gone) while another thread
  // closes too: one of them takes the thread, the other leaves it alone.
  std::thread receiver;
  {
    std::lock_guard lock(closeLock_);
    if (receiver_.joinable()) {
      // A thread cannot join itself, so a Close from a handler detaches; the loop then ends on
      // closing_ once the handler returns.
      if (receiver_.get_id() == std::this_thread::get_id()) receiver_.detach();
      else receiver = std::move(receiver_);
    }
  }
  // Joined with neither lock held, as the loop may still need io_ to finish its read.
  if (receiver.joinable()) receiver.join();
  {
    std::lock_guard lock(io_);
    // connected_ is false once the receiver has seen the stream end or fail, and then no
    // close_notify is attempted.
    if (ssl_ && connected_) {  // best effort, non-blocking
      ScopedSigpipeBlock noSigpipe;
      SSL_shutdown(static_cast<SSL*>(ssl_));
    }
  }
  Teardown();
}

}  // namespace cv
