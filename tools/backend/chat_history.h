#pragma once
// The chat history of corvantis-backend: a subscriber of its own on the chat
// broker (our MQTT client) to the rooms' topic tree, "chat/corvantis/room/#",
// keeps the last 40 messages of each topic as they arrive, and answers the
// chat client's
//
//   GET /history/<topic>?userid=<chat id>&limit=<n>
//
// over HTTPS with a JSON array, newest first, of
//   {"payload": "<the message's JSON text>", "topic": "<topic>",
//    "timestamp": "YYYY-MM-DDTHH:MM:SSZ"}      (UTC)
// where the time is the message's own integer "timestamp" (Unix seconds),
// else the time it arrived here: the client takes this time for the
// message's, and a message it also got live must come back with the same.
// at most min(n, 40) of them; a topic outside the tree is 404, one with a
// wildcard or an empty level 400.
//
// The subscriber's loop makes a client, connects, subscribes, and after a
// failure, refusal or loss releases it and tries again after 1 s × 2^min(n, 5)
// (an accepted connection starts n afresh); what it kept stays. A payload
// that is no JSON object is logged and dropped. The broker's password is
// never logged.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "chat/mqtt/mqtt_client.h"
#include "chat/mqtt/topic_tree.h"

namespace cv {

class HttpsServer;
struct HttpsServerRequest;
struct HttpsServerResponse;

struct ChatHistoryOptions {
  // The broker and how the subscriber logs in to it.
  std::string brokerHost = "127.0.0.1";
  int brokerPort = 0;
  bool useTls = true;        // without TLS, loopback only (the password would travel in the clear)
  std::string brokerCaFile;  // empty: the system store
  std::string clientId = "corvantis-backend-history";
  std::string user = "corvantis-backend";
  std::string password;  // never logged
  std::string topicFilter = "chat/corvantis/room/#";
  std::size_t keep = 40;  // per topic, and the most one answer gives
  int firstPauseMs = 1000;
  mqtt::MqttClientOptions mqtt;
  // The HTTPS server: where it listens (port 0: the kernel's choice) and its certificate.
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  std::string certificatePem;
  std::string keyPem;
  // The time a message arrived (tests).
  std::function<std::chrono::system_clock::time_point()> now;
};

class ChatHistoryService {
 public:
  explicit ChatHistoryService(ChatHistoryOptions options);
  ~ChatHistoryService();
  ChatHistoryService(const ChatHistoryService&) = delete;
  ChatHistoryService& operator=(const ChatHistoryService&) = delete;

  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  // Listens and starts the subscriber's loop; false (with why) when it cannot listen.
  bool Start(std::string* error);
  void Stop();
  std::uint16_t Port() const;

  // Keeps one message of a topic (any thread); false when it was dropped.
  bool Keep(const std::string& topic, const std::string& payload);
  // The answer's body for a topic: its last `limit` (at most `keep`) messages, newest first.
  std::string Answer(const std::string& topic, std::size_t limit) const;
  // Whether the broker confirmed the subscription of the connection that is up.
  bool Subscribed() const;

 private:
  struct Kept {
    std::string payload;
    std::int64_t seconds = 0;  // Unix time of the answer's "timestamp"
  };

  void Loop();
  bool Pause(int& failures);
  // The broker confirmed the subscription (under lock_).
  void Confirm();
  HttpsServerResponse Serve(const HttpsServerRequest& request) const;
  void Log(const std::string& line) const;

  const ChatHistoryOptions options_;
  std::function<void(const std::string&)> log_;
  mqtt::TopicTree<int> filter_;
  std::unique_ptr<HttpsServer> server_;

  mutable std::mutex keptLock_;
  std::map<std::string, std::deque<Kept>> kept_;

  // The loop's state.
  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool accepted_ = false;
  bool lost_ = false;
  bool subscribed_ = false;
  int subscribeId_ = -1;
  int subackId_ = -1;
  std::uint64_t generation_ = 0;
  int attemptState_ = -1;  // mqtt::NetWorkState of the attempt running, -1 before its report
  std::thread loop_;
};

}  // namespace cv
