/*
 * Plays an MQTT broker on a loopback port, for tests. One thread serves one client at a time: it
 * accepts, cuts the bytes into packets, records each and answers as the script says. The tests
 * send, close and wait from their own threads; one mutex guards the client's descriptor and the
 * records, and a condition variable announces changes. A byte in a pipe wakes the thread out of
 * poll when the broker is destroyed.
 */
#include "chat/mqtt/testing/scripted_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace cv::mqtt::testing {
namespace {

// Writes the length seven bits at a time, lowest first, with the top bit set while more follow:
// 321 becomes 0xC1 0x02. The loop runs at least once, so an empty body still gets its zero length
// byte.
std::string Packet(std::uint8_t header, const std::string& body) {
  std::string out(1, static_cast<char>(header));
  std::size_t length = body.size();
  do {
    std::uint8_t byte = length % 128;
    length /= 128;
    if (length > 0) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (length > 0);
  return out + body;
}

// High byte first: 300 becomes 0x01 0x2C.
std::string Id(int id) { return std::string{static_cast<char>(id >> 8), static_cast<char>(id & 0xFF)}; }

int ReadId(const std::string& body, std::size_t at) {
  // -1 stands for a body too short to hold the two bytes.
  if (body.size() < at + 2) return -1;
  return (static_cast<std::uint8_t>(body[at]) << 8) | static_cast<std::uint8_t>(body[at + 1]);
}

}  // namespace

int BrokerPacket::LeadingId() const { return ReadId(body, 0); }

// The identifier follows the topic: for "abc" it is read at byte 2 + 3 = 5. A QoS 0 PUBLISH
// carries none, so the QoS has to be checked first, as Handle does.
int BrokerPacket::PublishId() const {
  int topicLength = ReadId(body, 0);
  return topicLength < 0 ? -1 : ReadId(body, 2 + static_cast<std::size_t>(topicLength));
}

ScriptedBroker::ScriptedBroker(BrokerScript script) : script_(script) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::pipe(wake_) != 0) throw std::runtime_error("scripted broker: no socket");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays zero, so the system picks a free one and getsockname reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 4) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("scripted broker: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, when the socket already listens and the port is known.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedBroker::~ScriptedBroker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  char byte = 0;
  // Serve sits in poll without a timeout, so it needs this byte to notice the end. The descriptors
  // are closed only after the join, while nothing polls them any more.
  [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void ScriptedBroker::Serve() {
  while (true) {
    pollfd waitAccept[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // An interrupted poll leaves revents at zero, and the loop then simply comes round again.
    if (::poll(waitAccept, 2, -1) < 0 && errno != EINTR) return;
    if (waitAccept[1].revents) return;
    if (!(waitAccept[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard lock(mutex_);
      // Stored under the lock and announced below, since Send may already be waiting for a client.
      clientFd_ = fd;
      clientClosed_ = false;
      ++connections_;
    }
    changed_.notify_all();
    std::string buffer;
    bool open = true;
    while (open) {
      pollfd waitData[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(waitData, 2, -1) < 0 && errno != EINTR) break;
      if (waitData[1].revents) {
        std::lock_guard lock(mutex_);
        if (clientFd_ >= 0) ::close(clientFd_);
        clientFd_ = -1;
        return;
      }
      // Hang-ups and errors go on to recv as well, which reports them by returning zero or less.
      if (!waitData[0].revents) continue;
      char chunk[4096];
      ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(got));
      while (buffer.size() >= 2) {
        std::size_t length = 0, multiplier = 1, at = 1;
        bool complete = false;
        // Afterwards at is the index just past the length bytes, and so the size of the fixed
        // header.
        while (at < buffer.size() && at <= 4) {
          auto byte = static_cast<std::uint8_t>(buffer[at++]);
          length += (byte & 0x7F) * multiplier;
          multiplier *= 128;
          if (!(byte & 0x80)) {
            complete = true;
            break;
          }
        }
        // Part of a packet stays in the buffer until more bytes arrive.
        if (!complete || buffer.size() < at + length) break;
        BrokerPacket packet{static_cast<std::uint8_t>(buffer[0]), buffer.substr(at, length)};
        buffer.erase(0, at + length);
        {
          std::lock_guard lock(mutex_);
          // Recorded and announced before it is answered, so a test's WaitFor can return before
          // the answer is sent. The lock is released in between because Handle takes it again.
          received_.push_back(packet);
        }
        changed_.notify_all();
        Handle(packet);
      }
    }
    std::lock_guard lock(mutex_);
    // After a reset CloseClient has closed the descriptor and set clientFd_ to -1, and it must not
    // be closed twice.
    if (clientFd_ == fd) {
      ::close(fd);
      clientFd_ = -1;
    }
    clientClosed_ = true;
    changed_.notify_all();
  }
}

void ScriptedBroker::Handle(const BrokerPacket& packet) {
  std::lock_guard lock(mutex_);
  switch (packet.Type()) {
    case 1:  // CONNECT
      // Without a code in the script the CONNECT stays unanswered. The braces build two bytes, a
      // zero and the code.
      if (script_.connackCode) WriteLocked(Packet(0x20, std::string{0, static_cast<char>(*script_.connackCode)}));
      break;
    case 3:  // PUBLISH
      if (!script_.acknowledgePublish || packet.Qos() == 0) break;
      // QoS 1 is answered with PUBACK, QoS 2 with PUBREC.
      WriteLocked(Packet(packet.Qos() == 1 ? 0x40 : 0x50, Id(packet.PublishId())));
      break;
    case 6:  // PUBREL
      if (script_.acknowledgePublish) WriteLocked(Packet(0x70, Id(packet.LeadingId())));
      break;
    case 8:  // SUBSCRIBE: grant what was asked
      if (script_.acknowledgeSubscribe) {
        std::string granted = Id(packet.LeadingId());
        // Past the identifier, each entry is a two-byte length, the topic and one QoS byte. For
        // the body 0 3 0 1 'a' 1 the length at 2 is 1, the QoS is found at 5, and the answer's
        // body is 0 3 1.
        std::size_t at = 2;
        while (at + 2 <= packet.body.size()) {
          std::size_t length = static_cast<std::size_t>(ReadId(packet.body, at));
          at += 2 + length;
          if (at < packet.body.size()) granted.push_back(packet.body[at]);
          ++at;
        }
        WriteLocked(Packet(0x90, granted));
      }
      break;
    case 10:  // UNSUBSCRIBE
      if (script_.acknowledgeSubscribe) WriteLocked(Packet(0xB0, Id(packet.LeadingId())));
      break;
    case 12:  // PINGREQ
      if (script_.answerPing) WriteLocked(Packet(0xD0, ""));
      break;
    default:
      break;
  }
}

// The caller holds mutex_. send may take only part of the bytes, hence the loop, and MSG_NOSIGNAL
// makes a closed peer a failed call instead of a SIGPIPE.
bool ScriptedBroker::WriteLocked(const std::string& bytes) {
  if (clientFd_ < 0) return false;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(clientFd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The bytes go out as given, without framing, so a test can send broken or partial packets. If no
// client comes within ten seconds the result is false.
bool ScriptedBroker::Send(const std::string& bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(10), [this] { return clientFd_ >= 0; });
  return WriteLocked(bytes);
}

void ScriptedBroker::CloseClient(bool reset) {
  std::lock_guard lock(mutex_);
  if (clientFd_ < 0) return;
  if (reset) {
    // Lingering for zero seconds makes close reset the connection. The other branch only shuts it
    // down, and Serve then sees the end in recv and closes the descriptor.
    linger hard{1, 0};
    ::setsockopt(clientFd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(clientFd_);
    clientFd_ = -1;
  } else {
    ::shutdown(clientFd_, SHUT_RDWR);
  }
}

std::vector<BrokerPacket> ScriptedBroker::WaitFor(int type, std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::vector<BrokerPacket> matching;
  // The list is rebuilt from all recorded packets at each wake-up, so packets from before the call
  // count too. After a timeout the caller gets what there is, possibly fewer than count.
  changed_.wait_for(lock, timeout, [&] {
    matching.clear();
    for (const auto& packet : received_) {
      if (packet.Type() == type) matching.push_back(packet);
    }
    return matching.size() >= count;
  });
  return matching;
}

std::vector<BrokerPacket> ScriptedBroker::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool ScriptedBroker::WaitClientClosed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Serve clears the flag at each accept, so it speaks of the latest connection.
  return changed_.wait_for(lock, timeout, [this] { return clientClosed_; });
}

int ScriptedBroker::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

}  // namespace cv::mqtt::testing
