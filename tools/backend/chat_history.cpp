/*
 * Keeps the latest chat messages of each topic in memory and serves them over HTTPS. A thread
 * running Loop holds a subscription at the MQTT broker and reconnects when it is lost; each
 * message that arrives goes through Keep into kept_, and a GET under /history/ goes through Serve
 * to Answer, which reads it back. Two locks divide the state: lock_ guards the connection flags
 * and the stop signal, keptLock_ the messages, so a request does not wait on the connection. Start
 * brings up the server before the thread, and Stop ends both.
 */
#include "tools/backend/chat_history.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/files/json.h"
#include "platform/net/https_server.h"
#include "shell/log/logger.h"

namespace cv {

namespace {

constexpr const char* kHistoryPrefix = "/history/";

bool IsLoopbackBroker(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

// The times the answer's text carries with a four-digit year: 1970 to 9999.
constexpr std::int64_t kFirstSecond = 0;
// 9999-12-31T23:59:59Z, the last second before the year needs a fifth digit.
constexpr std::int64_t kLastSecond = 253402300799;

// For example 1767225600 gives "2026-01-01T00:00:00Z". gmtime_r fills a struct of the caller's,
// where gmtime would share one between threads.
std::string UtcText(std::int64_t unixSeconds) {
  const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// A message's own integer "timestamp", when the answer's text can carry it.
std::optional<std::int64_t> OwnSeconds(const Json& message) {
  auto it = message.find("timestamp");
  if (it == message.end() || !it->is_number_integer()) return std::nullopt;
  // Compared as unsigned, before the conversion to a signed type. A time in milliseconds, such as
  // 1767225600000, is above the limit too, so Keep falls back to the arrival time for it.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(kLastSecond))
    return std::nullopt;
  const auto seconds = it->get<std::int64_t>();
  if (seconds < kFirstSecond || seconds > kLastSecond) return std::nullopt;
  return seconds;
}

// A topic a client may ask for: levels without wildcards, none empty.
bool IsPlainTopic(const std::string& topic) {
  // "room/a" passes; "/room", "room/" and "room//a" each have an empty level, and "room/+" or "#"
  // would stand for many topics.
  if (topic.empty() || topic.front() == '/' || topic.back() == '/') return false;
  if (topic.find("//") != std::string::npos) return false;
  return topic.find_first_of("+#") == std::string::npos;
}

HttpsServerResponse Refusal(int status, std::string why) {
  HttpsServerResponse response;
  response.status = status;
  response.body = std::move(why);
  response.contentType = "text/plain";
  return response;
}

}  // namespace

// The filter the service subscribes with also decides in Serve which topics may be asked for, so
// the two cannot drift apart.
ChatHistoryService::ChatHistoryService(ChatHistoryOptions options) : options_(std::move(options)) {
  filter_.Add(options_.topicFilter, 1);
}

// Both the thread and the request handler use this object, and destroying a std::thread that is
// still joinable would end the process.
ChatHistoryService::~ChatHistoryService() { Stop(); }

void ChatHistoryService::Log(const std::string& line) const {
  if (log_) log_(line);
}

// `error` must not be null. Call it again only after Stop: assigning to loop_ while its thread is
// still joinable ends the process. The thread comes last, so a failure before it leaves nothing
// running.
bool ChatHistoryService::Start(std::string* error) {
  if (!options_.useTls && !IsLoopbackBroker(options_.brokerHost)) {
    *error = "a chat broker without TLS is only spoken to on loopback, not " + options_.brokerHost;
    return false;
  }
  try {
    server_ = std::make_unique<HttpsServer>(options_.certificatePem, options_.keyPem);
  } catch (const std::exception& e) {
    *error = std::string("chat history: ") + e.what();
    return false;
  }
  server_->Get(kHistoryPrefix, [this](const HttpsServerRequest& request) { return Serve(request); });
  if (!server_->Start(options_.host, options_.port, error)) {
    server_.reset();
    return false;
  }
  {
    std::lock_guard lock(lock_);
    stop_ = false;
  }
  loop_ = std::thread([this] { Loop(); });
  return true;
}

// The flag is set under the lock, so a wait in Loop or Pause cannot miss it between its check and
// its sleep. Must not be called on the loop's own thread, for instance from the log callback, as a
// thread cannot join itself.
void ChatHistoryService::Stop() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
    wake_.notify_all();
  }
  if (loop_.joinable()) loop_.join();
  if (server_) server_->Stop();
}

std::uint16_t ChatHistoryService::Port() const { return server_ ? server_->Port() : 0; }

// A loss sets lost_ at once, while subscribed_ is cleared only when Loop gets round to it; asking
// for both closes that gap.
bool ChatHistoryService::Subscribed() const {
  std::lock_guard lock(lock_);
  return subscribed_ && !lost_;
}

// The payload is parsed only to check it and to find its time; what is stored is the text as it
// came. False tells the caller that the message was dropped.
bool ChatHistoryService::Keep(const std::string& topic, const std::string& payload) {
  const Json message = Json::parse(payload, nullptr, false);
  if (!message.is_object()) {
    Log("chat history: dropped a message on " + QuotedForLog(topic, 200) + ": its payload is no JSON object");
    return false;
  }
  // The sender's time, as the client holds the message it got live; the
  // arrival only for a message without one.
  std::optional<std::int64_t> seconds = OwnSeconds(message);
  if (!seconds) {
    const auto at = options_.now ? options_.now() : std::chrono::system_clock::now();
    seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  }
  std::lock_guard lock(keptLock_);
  // Newest at the back, oldest dropped from the front: with a `keep` of 3, a fourth message pushes
  // out the first.
  auto& messages = kept_[topic];
  messages.push_back({payload, *seconds});
  while (messages.size() > options_.keep) messages.pop_front();
  return true;
}

// Newest first: with five messages kept and a limit of 2, the fifth comes before the fourth. An
// unknown topic gives an empty array, not an error. The payload goes in as a string, not as nested
// JSON.
std::string ChatHistoryService::Answer(const std::string& topic, std::size_t limit) const {
  OrderedJson answer = OrderedJson::array();
  std::lock_guard lock(keptLock_);
  auto it = kept_.find(topic);
  if (it == kept_.end()) return answer.dump();
  // Bounded by what is there, or the iterator arithmetic below would run past the end of the
  // deque.
  const std::size_t count = std::min({limit, options_.keep, it->second.size()});
  for (auto kept = it->second.rbegin(); kept != it->second.rbegin() + static_cast<std::ptrdiff_t>(count); ++kept) {
    OrderedJson entry;
    entry["payload"] = kept->payload;
    entry["topic"] = topic;
    entry["timestamp"] = UtcText(kept->seconds);
    answer.push_back(std::move(entry));
  }
  // A topic that is no UTF-8 (the broker should have refused it) is not worth a failed answer.
  return answer.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Checks the form of the topic, then whether it is a chat topic, then the limit, and logs each
// refusal with its reason. Answer is reached only once all three hold.
HttpsServerResponse ChatHistoryService::Serve(const HttpsServerRequest& request) const {
  // The path comes decoded: quoted, so that a "%0A" in it forges no line.
  const std::string topic = request.path.substr(std::char_traits<char>::length(kHistoryPrefix));
  if (!IsPlainTopic(topic)) {
    Log("chat history: refused GET of " + QuotedForLog(topic, 200) + ": no topic");
    return Refusal(400, "no topic");
  }
  if (filter_.CollectMatches(topic).empty()) {
    Log("chat history: refused GET of " + QuotedForLog(topic, 200) + ": not a chat room");
    return Refusal(404, "no such topic");
  }
  std::size_t limit = options_.keep;
  if (const std::string text = request.Query("limit"); !text.empty()) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // `end` stops at the first character that is no part of the number, so "20x" is refused. A
    // number too large for long long comes back as its maximum and is cut to `keep` below.
    if (*end != '\0' || value < 0) {
      Log("chat history: refused GET of " + QuotedForLog(topic, 200) + ": limit " + QuotedForLog(text, 20) +
          " is no count");
      return Refusal(400, "limit is no count");
    }
    limit = static_cast<std::size_t>(std::min<long long>(value, static_cast<long long>(options_.keep)));
  }
  HttpsServerResponse response;
  response.body = Answer(topic, limit);
  Log("chat history " + QuotedForLog(topic, 200) + " for " + QuotedForLog(request.Query("userid"), 80));
  return response;
}

// Called with lock_ held, from whichever of the two handlers in Loop sees the matching ids; the
// early return keeps the line from being logged twice. The log callback runs under the lock here,
// so it must not call Subscribed().
void ChatHistoryService::Confirm() {
  if (subscribed_) return;
  subscribed_ = true;
  Log("chat history subscribed " + options_.topicFilter);
}

// Doubles with each failure up to 32 times the first pause: from 1000 ms it goes 1000, 2000, 4000
// and on to 32000, where it stays. Stop cuts the wait short, and false then tells Loop to end.
bool ChatHistoryService::Pause(int& failures) {
  const int pause = options_.firstPauseMs * (1 << std::min(failures, 5));
  ++failures;
  std::unique_lock lock(lock_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(pause), [this] { return stop_; });
}

// Each pass is one connection attempt: reset the state, connect, wait until the connection ends or
// Stop is called, release the client, pause.
void ChatHistoryService::Loop() {
  int failures = 0;
  while (true) {
    std::unique_ptr<mqtt::IMqtt> client;
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(lock_);
      if (stop_) return;
      accepted_ = lost_ = subscribed_ = false;
      subscribeId_ = subackId_ = -1;
      attemptState_ = -1;
      // Names this attempt. The state callback below carries the number, so a late report from an
      // earlier client is not taken for this one.
      generation = ++generation_;
    }
    try {
      client = mqtt::MqttClientFactory::CreateClient("", options_.clientId, options_.user, options_.password, nullptr,
                                                     options_.mqtt);
      mqtt::IMqtt* raw = client.get();
      // Subscribing runs without the lock: a failed write may report the loss at once.
      client->AddConnected([this, raw](const void*, const mqtt::MqttConnackEventArgs&) {
        {
          std::lock_guard lock(lock_);
          accepted_ = true;
        }
        int id = -1;
        try {
          id = raw->Subscribe(options_.topicFilter, mqtt::QoS::BestEfforts);
        } catch (const std::exception& e) {
          Log(std::string("chat history: subscribing ") + options_.topicFilter + " failed: " + e.what());
          return;
        }
        std::lock_guard lock(lock_);
        subscribeId_ = id;
        // Its SUBACK may have come first.
        if (subackId_ == id) Confirm();
      });
      client->AddSubscribed([this](const void*, const mqtt::CompleteArgs& e) {
        std::lock_guard lock(lock_);
        // The id is kept even when it matches nothing yet. If the SUBACK for id 1 arrives while
        // subscribeId_ is still -1, nothing is confirmed here, and the connected handler finds the
        // match once Subscribe has returned.
        subackId_ = e.MessageID;
        if (e.MessageID == subscribeId_) Confirm();
      });
      client->AddConnectionLost([this](const void*, const mqtt::MqttConnackEventArgs& e) {
        if (e.ConnectionResponse)
          Log("chat history: the broker refused the connection: code " +
              std::to_string(static_cast<int>(*e.ConnectionResponse)));
        std::lock_guard lock(lock_);
        lost_ = true;
        wake_.notify_all();
      });
      client->AddPublishArrived(
          [this](const void*, const mqtt::PublishArrivedArgs& e) {
            return Keep(e.Topic, e.Payload.ToString());
          });
      client->InitClient(options_.brokerHost, options_.brokerPort, options_.useTls, options_.brokerCaFile,
                         [this, generation](mqtt::NetWorkState state) {
                           std::lock_guard lock(lock_);
                           // Only the first state reported in an attempt counts; later ones would
                           // overwrite the result the loop is waiting for.
                           if (generation != generation_ || attemptState_ >= 0) return;
                           attemptState_ = static_cast<int>(state);
                           wake_.notify_all();
                         });
      std::unique_lock lock(lock_);
      wake_.wait(lock, [this] { return stop_ || attemptState_ >= 0; });
      // This state moves on to the second wait, which lasts as long as the connection. A loss
      // reported before that wait begins is not missed, as the condition is checked before
      // sleeping.
      if (!stop_ && attemptState_ == static_cast<int>(mqtt::NetWorkState::CONNECTING)) {
        wake_.wait(lock, [this] { return stop_ || lost_; });
      } else if (!stop_) {
        Log("chat history: no connection to the broker at " + options_.brokerHost + ":" +
            std::to_string(options_.brokerPort));
      }
    } catch (const std::exception& e) {
      Log(std::string("chat history: the broker connection failed: ") + e.what());
    }
    bool wasAccepted = false;
    bool stopping = false;
    {
      std::lock_guard lock(lock_);
      wasAccepted = accepted_;
      stopping = stop_;
      subscribed_ = false;
      // From here on the state callback of this client is ignored, even while the client is being
      // taken down.
      ++generation_;
    }
    // Released here, never on the client's own threads.
    if (client) {
      try {
        if (client->IsConnected()) client->Disconnect();
      } catch (const std::exception&) {
        // The connection is going anyway.
      }
      // Runs without lock_, which the client's callbacks take: holding it here could leave a
      // callback and this thread waiting for each other.
      client.reset();
    }
    if (stopping) return;
    // Only a connection the broker accepted resets the pauses; one that was refused or never came
    // about keeps lengthening them.
    if (wasAccepted) {
      failures = 0;
      Log("chat history: lost the broker; connecting again");
    }
    if (!Pause(failures)) return;
  }
}

}  // namespace cv
