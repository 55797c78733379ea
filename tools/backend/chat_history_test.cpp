/*
 * Runs the history service against a real Mosquitto broker and over HTTPS, and in part on its own.
 * The fixture starts a broker and writes certificates; StartService then runs the service and
 * waits for its subscription, and only after that does a publisher send. What was sent is read
 * back through Answer, or through Get and the chat client's own parser, which holds both ends to
 * one format. The service works on threads of its own, so the tests poll with WaitFor and collect
 * its log lines under a lock. Two tests need no broker: one calls Keep and Answer directly, the
 * other expects Start to refuse.
 */
#include "tools/backend/chat_history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "chat/service/chat_message_json.h"
#include "chat/service/chat_message_list.h"
#include "platform/files/json.h"
#include "platform/net/http_client.h"
#include "platform/testing/libmosquitto_client.h"
#include "platform/testing/mosquitto_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"

namespace cv {
namespace {

constexpr const char* kGlobal = "chat/corvantis/room/global";
constexpr const char* kClan = "chat/corvantis/room/clan/c1";
// The tests search the service's log lines for this text, so it must be one that cannot turn up
// there by chance.
constexpr const char* kPassword = "history-secret-7f3a";

// 2026-01-01T00:00:00Z: the time every message arrives at the service.
const auto kArrival = std::chrono::system_clock::time_point(std::chrono::seconds(1767225600));

// The number shows in the id, the text and the time, so an entry can be traced to its message: n =
// 45 gives "m45", "text 45" and 1045 s, which is 00:17:25 on the first day of Unix time.
std::string UserMessage(int n) {
  ChatMessage m;
  m.id = "m" + std::to_string(n);
  m.timestamp = 1000 + n;
  m.type = ChatMessageType::UserMessage;
  m.player = ChatMessage::UserInfo{};
  m.player->publicID = "p1";
  m.message = "text " + std::to_string(n);
  m.gameID = "corvantis";
  return ChatMessageJson::Write(m);
}

// Bounded wait for what other threads bring about.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds bound = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // The condition is tried before the clock is looked at, so something already true returns at
  // once, and even a bound of zero gets one try.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The chat's user names hold a ':', which a password file cannot.
testing::MosquittoFixture::Options AnyUser() {
  testing::MosquittoFixture::Options options;
  options.anyUser = true;
  return options;
}

class ChatHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(broker.Start(&error)) << error;
    certificates.WriteTo(folder.Path());
  }
  void TearDown() override {
    // Stops the service while logLock and logLines still exist: both are declared after it and so
    // are destroyed before it, and its log callback uses them. The pointer is null when SetUp
    // failed or the test never started a service.
    if (service) service->Stop();
  }

  ChatHistoryOptions Options() {
    ChatHistoryOptions options;
    options.brokerPort = broker.Port();
    options.brokerCaFile = broker.CaFile();
    options.password = kPassword;
    // The pause doubles after each failure, so a base of 20 ms keeps the retries far below
    // WaitFor's 20 seconds. The HTTPS port stays 0 and is asked for in Get.
    options.firstPauseMs = 20;
    options.certificatePem = certificates.serverCertPem;
    options.keyPem = certificates.serverKeyPem;
    options.now = [] { return kArrival; };
    return options;
  }
  void StartService(ChatHistoryOptions options) {
    service = std::make_unique<ChatHistoryService>(std::move(options));
    // Set before Start, which starts the subscriber's thread: SetLog takes no lock. The callback
    // then runs on the service's threads, hence the lock around logLines.
    service->SetLog([this](const std::string& line) {
      std::lock_guard lock(logLock);
      logLines.push_back(line);
    });
    std::string error;
    ASSERT_TRUE(service->Start(&error)) << error;
    // Publishing has to wait for this: a message sent before the broker took the subscription
    // might not reach the service.
    ASSERT_TRUE(WaitFor([&] { return service->Subscribed(); })) << broker.Log();
  }
  void ConnectPublisher() {
    std::string error;
    ASSERT_TRUE(publisher.Connect("127.0.0.1", broker.Port(), broker.CaFile(), &error)) << error;
  }
  // Publishes and waits until the service holds `expected` messages of the topic.
  void PublishAndWait(const std::string& topic, const std::string& payload, std::size_t expected) {
    ASSERT_GE(publisher.Publish(topic, payload, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return Json::parse(service->Answer(topic, 40)).size() == expected; })) << topic;
  }
  HttpResponse Get(const std::string& pathAndQuery) {
    HttpRequest request;
    request.url = "https://localhost:" + std::to_string(service->Port()) + pathAndQuery;
    request.caFile = certificates.CaFile(folder.Path()).string();
    request.timeout = std::chrono::seconds(20);
    return HttpClient::SendBlocking(request);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(logLock);
    return logLines;
  }

  testing::MosquittoFixture broker{AnyUser()};
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  testing::TempFolder folder;
  testing::LibMosquittoClient publisher{"history-test-publisher", "corvantis:p1", "p1"};
  std::unique_ptr<ChatHistoryService> service;
  std::mutex logLock;
  std::vector<std::string> logLines;
};

TEST_F(ChatHistoryTest, KeepsTheLastFortyOfEachTopicAndAnswersTheClientsGet) {
  StartService(Options());
  ConnectPublisher();
  // From the 41st message on the count stays at 40, so this wait no longer shows that the message
  // arrived. The dropped line awaited below does: it belongs to the last message on the same
  // topic, and the broker keeps one publisher's order.
  for (int n = 1; n <= 45; ++n) PublishAndWait(kGlobal, UserMessage(n), std::min(n, 40));
  PublishAndWait(kClan, UserMessage(100), 1);
  // Not a message: logged and dropped, the room keeps what it had.
  ASSERT_GE(publisher.Publish(kGlobal, "not json {", 1), 0);
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& line : Lines())
      if (line.find("dropped a message on \"chat/corvantis/room/global\"") != std::string::npos) return true;
    return false;
  }));

  // The chat client's request: each level and the user id percent-encoded.
  HttpResponse global = Get("/history/chat/corvantis/room/global?userid=corvantis%3Ap1&limit=40");
  ASSERT_TRUE(global.IsSuccess()) << global.status << " " << global.error;
  const Json entries = Json::parse(global.body);
  ASSERT_EQ(entries.size(), 40u);
  EXPECT_EQ(entries[0]["topic"], kGlobal);
  EXPECT_EQ(entries[0]["timestamp"], "1970-01-01T00:17:25Z");  // m45's own time, not its arrival
  // Read as the client reads it: the last entry first, each with its sender's time.
  const auto messages = ChatHistory::Parse(global.body).ValidMessages();
  ASSERT_EQ(messages.size(), 40u);
  // Of 45 messages the first five were pushed out, so the oldest one held is m6.
  EXPECT_EQ(messages.front().id, "m6");
  EXPECT_EQ(messages.back().id, "m45");
  EXPECT_EQ(messages.back().message, "text 45");
  EXPECT_EQ(messages.back().timestamp, 1045);

  struct Case {
    std::string request;
    int status;
    std::size_t entries;  // when answered
  };
  const std::vector<Case> cases = {
      {"/history/chat/corvantis/room/global?userid=u&limit=3", 200, 3},
      {"/history/chat/corvantis/room/global?userid=u&limit=500", 200, 40},
      {"/history/chat/corvantis/room/global?userid=u", 200, 40},
      {"/history/chat/corvantis/room/clan/c1?userid=u&limit=40", 200, 1},
      {"/history/chat/corvantis/room/clan/c2?userid=u&limit=40", 200, 0},
      {"/history/chat/corvantis/room/global?userid=u&limit=lots", 400, 0},
      {"/history/chat/other/room/global?userid=u&limit=40", 404, 0},
      {"/history/chat/corvantis/room/%23?userid=u&limit=40", 400, 0},
      {"/history/chat/corvantis/room//x?userid=u&limit=40", 400, 0},
      {"/nothing", 404, 0},
      // Control bytes, decoded, would forge log lines or steer a terminal.
      {"/history/chat/corvantis/room/x%1B%5B2J?userid=u%0D%0A%5BERROR%5D%20forged&limit=40", 200, 0},
      {"/history/chat/other%0Bforged?userid=u", 404, 0},
      {"/history/chat/corvantis/room/%1B/?userid=u", 400, 0},
      {"/history/chat/corvantis/room/x?limit=1%0Aforged", 400, 0},
      {"/history/chat/corvantis/room/x%0Aforged?userid=u", 404, 0},  // no route takes a line break
  };
  for (const Case& c : cases) {
    HttpResponse response = Get(c.request);
    // Completed and not IsSuccess, because the 400 and 404 answers are expected results here.
    ASSERT_TRUE(response.Completed()) << c.request << ": " << response.error;
    EXPECT_EQ(response.status, c.status) << c.request;
    if (c.status == 200) {
      EXPECT_EQ(Json::parse(response.body).size(), c.entries) << c.request;
    }
  }
  EXPECT_EQ(ChatHistory::Parse(Get("/history/chat/corvantis/room/global?limit=3").body).ValidMessages().back().id,
            "m45");

  std::size_t quoted = 0;
  for (const auto& line : Lines()) {
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    // Looks for a backslash followed by an x, the form in which a control byte shows in the log.
    // The four are the requests with x%1B%5B2J, other%0B, room/%1B/ and limit=1%0A; the one with
    // x%0A reaches no route and adds no line.
    if (line.find("\\x") != std::string::npos) ++quoted;
  }
  EXPECT_EQ(quoted, 4u);  // one line for each forged request that is served
}

// The answer's time is the one the client holds for the message it got
// live: the sender's, when the payload has an integer "timestamp".
TEST(ChatHistoryKeepTest, EachEntryCarriesTheSendersTimeElseItsArrival) {
  ChatHistoryOptions options;
  options.now = [] { return kArrival; };
  // Start is not called: Keep and Answer need neither the broker nor the HTTPS server.
  ChatHistoryService service(options);
  struct Case {
    std::string timestamp;  // the payload's "timestamp" as JSON text; empty: left out
    const char* answered;
  };
  // The values sit on both sides of each border: 0 is taken and -1 is not; 253402300799 is the
  // last second of the year 9999, and one more would need a fifth digit for the year; the last
  // value is too big for a signed 64-bit integer. Text, null and fractions fall back to the
  // arrival time.
  const std::vector<Case> cases = {
      {"1001", "1970-01-01T00:16:41Z"},
      {"0", "1970-01-01T00:00:00Z"},
      {"253402300799", "9999-12-31T23:59:59Z"},
      {"", "2026-01-01T00:00:00Z"},
      {"null", "2026-01-01T00:00:00Z"},
      {"\"1001\"", "2026-01-01T00:00:00Z"},
      {"1001.5", "2026-01-01T00:00:00Z"},
      {"-1", "2026-01-01T00:00:00Z"},
      {"253402300800", "2026-01-01T00:00:00Z"},
      {"18446744073709551615", "2026-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    // A topic for each case, so the answer holds one entry whatever the earlier cases kept.
    const std::string topic = "chat/corvantis/room/clan/" + c.timestamp;
    const std::string payload =
        c.timestamp.empty() ? R"({"id":"m1"})" : R"({"id":"m1","timestamp":)" + c.timestamp + "}";
    ASSERT_TRUE(service.Keep(topic, payload)) << payload;
    const Json answer = Json::parse(service.Answer(topic, 40));
    ASSERT_EQ(answer.size(), 1u) << payload;
    EXPECT_EQ(answer[0]["timestamp"], c.answered) << payload;
    // Compared as text: the payload comes back as it was sent, not written anew from parsed JSON.
    EXPECT_EQ(answer[0]["payload"], payload);
  }

  // A message that came live while its room's history was on its way is
  // held once: the history brings it back with the time it came with.
  const std::string live = UserMessage(7);
  ChatMessageList room;
  ASSERT_TRUE(room.Add(*ChatMessageJson::Read(live)));
  ASSERT_TRUE(service.Keep(kClan, live));
  const auto history = ChatHistory::Parse(service.Answer(kClan, 40)).ValidMessages();
  ASSERT_EQ(history.size(), 1u);
  // The history's copy has the message's own time, 1007 s, and not kArrival, so the list
  // recognises it as the one it already holds.
  EXPECT_FALSE(room.Add(history[0]));
  EXPECT_EQ(room.Count(), 1u);
}

TEST_F(ChatHistoryTest, ABrokerThatWentAwayIsSubscribedAgainAndTheHistoryStays) {
  StartService(Options());
  ConnectPublisher();
  PublishAndWait(kGlobal, UserMessage(1), 1);
  publisher.Disconnect();

  broker.Pause();
  // Waits until the loss is noticed; otherwise the wait after Resume could be met by the old
  // subscription.
  ASSERT_TRUE(WaitFor([&] { return !service->Subscribed(); }));
  // While the broker is away the history still answers.
  EXPECT_EQ(Json::parse(Get("/history/chat/corvantis/room/global?userid=u&limit=40").body).size(), 1u);
  std::string error;
  ASSERT_TRUE(broker.Resume(&error)) << error;
  ASSERT_TRUE(WaitFor([&] { return service->Subscribed(); })) << broker.Log();

  testing::LibMosquittoClient again("history-test-publisher-2", "corvantis:p2", "p2");
  ASSERT_TRUE(again.Connect("127.0.0.1", broker.Port(), broker.CaFile(), &error)) << error;
  ASSERT_GE(again.Publish(kGlobal, UserMessage(2), 1), 0);
  ASSERT_TRUE(WaitFor([&] { return Json::parse(service->Answer(kGlobal, 40)).size() == 2u; }));
  const auto messages = ChatHistory::Parse(service->Answer(kGlobal, 40)).ValidMessages();
  ASSERT_EQ(messages.size(), 2u);
  // m1 was kept before the loss and m2 after it, so this order shows that the new connection added
  // to the old history.
  EXPECT_EQ(messages[0].id, "m1");
  EXPECT_EQ(messages[1].id, "m2");
  for (const auto& line : Lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

TEST(ChatHistoryStartTest, APlainBrokerOffLoopbackAndABadCertificateAreRefused) {
  const auto certificates = testing::TestCertificates::Generate();
  ChatHistoryOptions plain;
  // Each set of options has one thing to refuse: here the certificate and key are good and only
  // TLS to a distant host is missing, while the second set turns TLS on and spoils the key. The
  // error text tells which check spoke.
  plain.brokerHost = "chat.corvantis.example";
  plain.brokerPort = 1883;
  plain.useTls = false;
  plain.certificatePem = certificates.serverCertPem;
  plain.keyPem = certificates.serverKeyPem;
  std::string error;
  EXPECT_FALSE(ChatHistoryService(plain).Start(&error));
  EXPECT_NE(error.find("loopback"), std::string::npos) << error;

  ChatHistoryOptions broken = plain;
  broken.useTls = true;
  broken.keyPem = "no key";
  error.clear();
  EXPECT_FALSE(ChatHistoryService(broken).Start(&error));
  EXPECT_NE(error.find("key"), std::string::npos) << error;
}

}  // namespace
}  // namespace cv
