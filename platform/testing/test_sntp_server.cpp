/*
 * Answers SNTP requests over UDP from a script. socket_ passes each datagram to OnRequest, which
 * records it and then either queues it or answers with a copy of the current script; stray_ only
 * sends. The mutex covers the script, the record and the queue, and is released before replies go
 * out.
 */
#include "platform/testing/test_sntp_server.h"

#include <stdexcept>

namespace cv::testing {

namespace {

void PutU32(std::string& packet, std::size_t offset, std::uint32_t value) {
  // Most significant byte first: the shifts are 24, 16, 8 and 0, so 0x01020304 is stored as 01 02
  // 03 04.
  for (int i = 0; i < 4; ++i) packet[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

}  // namespace

TestSntpServer::TestSntpServer() {
  std::string error;
  if (!socket_.Bind("127.0.0.1", 0, &error) || !stray_.Bind("127.0.0.1", 0, &error))
    throw std::runtime_error("[TestSntpServer] " + error);
  // Receiving starts only after both sockets are bound, so even the first request can be answered
  // from stray_.
  socket_.StartReceiving([this](std::string_view datagram, const Endpoint& from) { OnRequest(datagram, from); });
}

TestSntpServer::~TestSntpServer() { Stop(); }

void TestSntpServer::Stop() {
  socket_.Close();
  stray_.Close();
}

void TestSntpServer::Script(std::vector<SntpReply> replies, bool hold) {
  std::lock_guard lock(mutex_);
  replies_ = std::move(replies);
  hold_ = hold;
}

void TestSntpServer::ReleaseHeld() {
  std::vector<std::pair<std::string, Endpoint>> held;
  std::vector<SntpReply> replies;
  {
    std::lock_guard lock(mutex_);
    held.swap(held_);
    hold_ = false;
    // Held requests get the script in force at release, not the one from when they arrived.
    // Clearing hold_ in the same locked step means later requests are answered at once.
    replies = replies_;
  }
  for (const auto& [request, from] : held) Answer(replies, request, from);
}

std::vector<std::string> TestSntpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string TestSntpServer::BuildReply(const SntpReply& reply, std::string_view request) {
  std::string packet(48, '\0');
  // With the default mode 4 this is 32 | 4 = 0x24.
  packet[0] = static_cast<char>((4 << 3) | (reply.mode & 7));  // LI 0, version 4
  packet[1] = static_cast<char>(reply.stratum);
  // A shorter request has no full transmit timestamp to copy, so the originate field stays zero.
  // The XOR changes each byte, so a spoiled field cannot match the request.
  if (request.size() >= 48) {
    for (int i = 0; i < 8; ++i) packet[24 + i] = reply.echoOriginate ? request[40 + i] : static_cast<char>(request[40 + i] ^ 0x5a);
  }
  PutU32(packet, 32, reply.transmitSeconds);
  PutU32(packet, 40, reply.transmitSeconds);
  PutU32(packet, 44, reply.transmitFraction);
  // Cuts the packet when length is under 48 and pads it with zero bytes when it is over.
  packet.resize(reply.length);
  return packet;
}

void TestSntpServer::OnRequest(std::string_view datagram, const Endpoint& from) {
  std::vector<SntpReply> replies;
  {
    std::lock_guard lock(mutex_);
    requests_.emplace_back(datagram);
    if (hold_) {
      held_.emplace_back(std::string(datagram), from);
      return;
    }
    replies = replies_;
  }
  Answer(replies, datagram, from);
}

void TestSntpServer::Answer(const std::vector<SntpReply>& replies, std::string_view request, const Endpoint& to) {
  for (const SntpReply& reply : replies) {
    UdpSocket& sender = reply.fromOtherPort ? stray_ : socket_;
    sender.SendTo(to.host, to.port, BuildReply(reply, request));
  }
}

}  // namespace cv::testing
