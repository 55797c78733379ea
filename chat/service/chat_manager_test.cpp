#include "chat/service/chat_manager.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "app/environment/environment.h"
#include "shell/log/logger.h"
#include "app/model/in_memory_caches.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "app/testing/logged_console.h"
#include "chat/mqtt/testing/capture_log.h"
#include "chat/mqtt/testing/scripted_broker.h"
#include "chat/service/chat_client.h"
#include "chat/service/chat_message_json.h"
#include "platform/files/json.h"
#include "chat/service/testing/chat_recorder.h"
#include "chat/service/testing/test_main_thread.h"
#include "platform/testing/free_port.h"
#include "platform/testing/test_http_server.h"

namespace cv {
namespace {

using chat_testing::ChatRecorder;
using chat_testing::TestMainThread;

ChatMessage UserMessage(std::int64_t timestamp, std::string id, std::string text = "hi") {
  ChatMessage m;
  m.id = std::move(id);
  m.timestamp = timestamp;
  m.type = ChatMessageType::UserMessage;
  m.player = ChatMessage::UserInfo{};
  m.message = std::move(text);
  return m;
}

class ChatRoomsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    EnvPlayerPrefs::SetLastSeenChatMessageTimestamp(0);
  }
  void TearDown() override {
    if (manager) manager->Dispose();
    manager.reset();
    mainThread.RunFrame();
    EnvPlayerPrefs::SetStore(nullptr);
  }
  std::shared_ptr<ChatManager> Make(ChatConfiguration config = {}, ChatManager::Options options = {}) {
    manager = ChatManager::Create(std::move(config), [this] { return std::vector<IChatObserver*>{&recorder}; },
                                  std::move(options));
    return manager;
  }

  LoggedConsole console;
  TestMainThread mainThread;
  ChatRecorder recorder;
  std::shared_ptr<ChatManager> manager;
};

TEST_F(ChatRoomsTest, TheHundredAndFirstMessageDropsTheOldestAndStillCounts) {
  Make();
  for (int i = 1; i <= 101; ++i) manager->AddMessage(ChatTopic::Global, UserMessage(100 + i, "m" + std::to_string(i)), false);
  // Older than all hundred: taken and trimmed at once, still newer than last seen.
  manager->AddMessage(ChatTopic::Global, UserMessage(50, "old"), false);
  mainThread.RunFrame();
  auto messages = manager->GetMessages(ChatTopic::Global);
  ASSERT_EQ(messages.size(), 100u);
  EXPECT_EQ(messages.front().id, "m2");
  EXPECT_EQ(messages.back().id, "m101");
  EXPECT_EQ(manager->GetUnreadMessagesCountByTopic(ChatTopic::Global), 102);
  EXPECT_EQ(manager->GetUnreadMessagesCount(), 102);
}

TEST_F(ChatRoomsTest, AMessageLiveAndInTheHistoryIsHeldAndCountedOnce) {
  Make();
  manager->AddMessage(ChatTopic::Clan, UserMessage(10, "same"), true);
  manager->AddMessage(ChatTopic::Clan, UserMessage(10, "same"), false);
  mainThread.Advance(1.0);
  EXPECT_EQ(manager->GetMessages(ChatTopic::Clan).size(), 1u);
  EXPECT_EQ(manager->GetUnreadMessagesCountByTopic(ChatTopic::Clan), 1);
  EXPECT_EQ(manager->GetUnreadMessagesCountByTopic(ChatTopic::Global), 0);
}

TEST_F(ChatRoomsTest, OnlyMessagesNewerThanLastSeenAreUnread) {
  EnvPlayerPrefs::SetLastSeenChatMessageTimestamp(5'000'000'000LL);
  Make();
  manager->AddMessage(ChatTopic::Regional, UserMessage(5'000'000'000LL, "equal"), false);
  manager->AddMessage(ChatTopic::Regional, UserMessage(4'999'999'999LL, "older"), false);
  manager->AddMessage(ChatTopic::Regional, UserMessage(5'000'000'001LL, "newer"), false);
  // A type outside the catalogue is not taken at all.
  ChatMessage odd = UserMessage(6'000'000'000LL, "odd");
  odd.type = static_cast<ChatMessageType>(2);
  manager->AddMessage(ChatTopic::Regional, odd, false);
  mainThread.RunFrame();
  EXPECT_EQ(manager->GetMessages(ChatTopic::Regional).size(), 3u);
  EXPECT_EQ(manager->GetUnreadMessagesCountByTopic(ChatTopic::Regional), 1);
}

TEST_F(ChatRoomsTest, UnreadCountAndNewMessageReachObserversHalfASecondLater) {
  Make();
  manager->AddMessage(ChatTopic::Global, UserMessage(10, "a", "hello"), true);
  mainThread.RunFrame();  // the increment lands first
  EXPECT_EQ(manager->GetUnreadMessagesCountByTopic(ChatTopic::Global), 1);
  mainThread.Advance(0.4);
  EXPECT_TRUE(recorder.Calls().empty());
  mainThread.Advance(0.1);
  EXPECT_EQ(recorder.Calls(), (std::vector<std::string>{"Unread(Global,1)", "Message(Global,hello)"}));

  recorder.Clear();
  manager->MarkAllAsRead(ChatTopic::Global);
  manager->TopicChanged(ChatTopic::Clan);
  mainThread.RunFrame();
  EXPECT_EQ(recorder.Calls(), (std::vector<std::string>{"Changed(Clan)"}));
  mainThread.Advance(0.5);
  EXPECT_EQ(recorder.Calls().back(), "Unread(Global,0)");
}

TEST_F(ChatRoomsTest, ClearingARoomEmptiesItAndTellsTheObservers) {
  Make();
  manager->AddMessage(ChatTopic::Clan, UserMessage(10, "a"), false);
  mainThread.RunFrame();
  manager->ClearMessages(ChatTopic::Clan);
  mainThread.Advance(0.5);
  EXPECT_TRUE(manager->GetMessages(ChatTopic::Clan).empty());
  EXPECT_EQ(manager->GetUnreadMessagesCountByTopic(ChatTopic::Clan), 0);
  EXPECT_EQ(recorder.Count("Updated(Clan)"), 1u);
  EXPECT_EQ(recorder.Count("Unread(Clan,0)"), 1u);
}

TEST_F(ChatRoomsTest, PublishingFailsOnAnEmptyTopicOrWithoutConnection) {
  Make();
  struct Case {
    std::string topic;
    const char* logged;
  };
  for (const Case& c : {Case{"", "topic can't be null"}, Case{"chat/corvantis/room/general", "Client is null or not connected"}}) {
    int success = 0, failure = 0;
    manager->PublishMessage(UserMessage(1, "x"), c.topic, [&] { ++success; }, [&] { ++failure; });
    EXPECT_EQ(success, 0) << c.topic;
    EXPECT_EQ(failure, 1) << c.topic;
    EXPECT_TRUE(console.Contains(c.logged)) << c.topic;
  }
}

TEST_F(ChatRoomsTest, HistoryUrlEncodesEveryLevelAndTheUserId) {
  ChatConfiguration config;
  config.ChatHistoryServerHost = "https://history.example/";
  config.ChatId = "corvantis:p/1&x";
  Make(config);
  EXPECT_EQ(manager->HistoryUrl("chat/corvantis/room/clan/a b?#&limit=1"),
            "https://history.example/history/chat/corvantis/room/clan/a%20b%3F%23%26limit%3D1"
            "?userid=corvantis%3Ap%2F1%26x&limit=40");
}

TEST_F(ChatRoomsTest, HistoryComesOverHttpsOrFromLoopbackOnly) {
  testing::TestHttpServer server;
  std::atomic<int> requests{0};
  std::mutex targetLock;
  std::string target;
  server.Routes().Get(R"(/history/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    ++requests;
    {
      std::lock_guard lock(targetLock);
      target = req.target;
    }
    res.status = 404;
    res.set_header("Connection", "close");
  });
  server.Start();

  ChatConfiguration plainRemote;
  plainRemote.ChatHistoryServerHost = "http://history.example";
  Make(plainRemote)->GetChatHistory("chat/corvantis/room/general");
  EXPECT_TRUE(console.Contains("HTTPS only"));

  ChatConfiguration loopback;
  loopback.ChatHistoryServerHost = server.BaseUrl();
  loopback.ChatId = "corvantis:p1";
  Make(loopback)->GetChatHistory("chat/corvantis/room/general");
  ASSERT_TRUE(mainThread.PumpUntil([&] { return console.Contains("Failed to get chat history"); }));
  EXPECT_EQ(requests.load(), 1);
  EXPECT_TRUE(console.Contains("Code: 404 topic: chat/corvantis/room/general"));
  std::lock_guard lock(targetLock);
  EXPECT_EQ(target, "/history/chat/corvantis/room/general?userid=corvantis%3Ap1&limit=40");
  // The address carries the user id (the broker password when none is set).
  EXPECT_FALSE(console.Contains("userid="));
}

TEST_F(ChatRoomsTest, HistoryAnswerFillsTheRoomFromItsTopic) {
  testing::TestHttpServer server;
  server.Routes().Get(R"(/history/.*)", [&](const httplib::Request&, httplib::Response& res) {
    const std::string payload = ChatMessageJson::Write(UserMessage(1, "h1", "from history"));
    OrderedJson body = OrderedJson::array();
    body.push_back({{"payload", payload}, {"topic", "t"}, {"timestamp", "2026-01-01T00:00:00Z"}});
    body.push_back({{"payload", "nonsense"}, {"topic", "t"}, {"timestamp", "2026-01-01T00:00:00Z"}});
    res.set_content(body.dump(), "application/json");
    res.set_header("Connection", "close");
  });
  server.Start();
  ChatConfiguration config;
  config.ChatHistoryServerHost = server.BaseUrl();
  Make(config)->GetChatHistory("chat/corvantis/room/clan/c1");
  ASSERT_TRUE(mainThread.PumpUntil([&] { return recorder.Count("Updated(Clan)") == 1; }));
  auto messages = manager->GetMessages(ChatTopic::Clan);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, "from history");
  EXPECT_EQ(messages[0].timestamp, 1767225600);
  EXPECT_TRUE(console.Contains("History entry skipped"));
}

// The loop against brokers that fail: every pause is told before it starts,
// in units of the first pause (1 ms here).
class ChatLoopTest : public ChatRoomsTest {
 protected:
  ChatConfiguration Plain(int port, int firstPauseMs = 1) {
    ChatConfiguration config;
    config.ChatServerHost = "127.0.0.1";
    config.ChatServerPort = port;
    config.UseSsl = false;
    config.ChatHistoryServerHost = "http://127.0.0.1:1";
    config.ChatTopics = {"chat/corvantis/room/general"};
    config.ClientId = "p1";
    config.ChatId = "corvantis:p1";
    config.Password = "pw-of-p1";
    config.RetryInitialTimeoutInMs = firstPauseMs;
    return config;
  }
  ChatManager::Options Counting() {
    ChatManager::Options options;
    options.onPause = [this](int ms) {
      std::lock_guard lock(mutex);
      pauses.push_back(ms);
    };
    options.onAttempt = [this] { ++attempts; };
    return options;
  }
  std::vector<int> Pauses() {
    std::lock_guard lock(mutex);
    return pauses;
  }
  void TearDown() override {
    ChatRoomsTest::TearDown();
    // Refusals and failures are logged too; none of their lines holds the password.
    EXPECT_FALSE(console.Contains("pw-of-p1"));
    for (const std::string& line : mqttLog.Lines()) EXPECT_EQ(line.find("pw-of-p1"), std::string::npos) << line;
  }
  mqtt::testing::CaptureLog mqttLog;
  std::mutex mutex;
  std::vector<int> pauses;
  std::atomic<int> attempts{0};
};

// A loopback port where the TCP connect completes and TLS never does: one
// that accepts and stays mute, or one that leaves the connection in its
// backlog. Either holds an attempt for its whole connect time.
class MuteTlsPort {
 public:
  explicit MuteTlsPort(bool accepts) : accepts_(accepts) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~MuteTlsPort() {
    if (peer_ >= 0) ::close(peer_);
    ::close(listener_);
  }
  int Port() const { return port_; }
  // True once a client's TCP connect has completed (and, when accepting, its
  // ClientHello has come): it is inside its TLS handshake.
  bool WaitForHandshake() {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 20000) != 1) return false;
    if (!accepts_) return true;
    peer_ = ::accept(listener_, nullptr, nullptr);
    pollfd hello{peer_, POLLIN, 0};
    return peer_ >= 0 && ::poll(&hello, 1, 20000) == 1;
  }

 private:
  bool accepts_;
  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

// The main thread disposes (a pause of the app, a second Connect, the end)
// while the attempt waits on the broker's TLS: it must not wait out the
// default 8 s connect time.
TEST_F(ChatLoopTest, DisposeInsideATlsHandshakeThatNeverEndsReturnsPromptly) {
  for (bool accepts : {true, false}) {
    SCOPED_TRACE(accepts ? "accepts and stays mute" : "never accepts");
    MuteTlsPort mute(accepts);
    ChatConfiguration config = Plain(mute.Port());
    config.UseSsl = true;
    attempts = 0;
    ChatManager::Options options = Counting();
    ASSERT_EQ(options.mqtt.connectTimeout, std::chrono::seconds(8));
    Make(config, options)->ConnectToEmqServer();
    ASSERT_TRUE(mute.WaitForHandshake());
    const auto started = std::chrono::steady_clock::now();
    manager->Dispose();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(attempts.load(), 1);
    EXPECT_TRUE(Pauses().empty());
    mainThread.RunFrame();
    EXPECT_EQ(recorder.Calls(), (std::vector<std::string>{"Disconnected"}));
    recorder.Clear();
    manager.reset();
  }
}

TEST_F(ChatLoopTest, AnUnreachableBrokerIsAskedAgainAfterGrowingPauses) {
  Make(Plain(testing::FreeLoopbackPort()), Counting())->ConnectToEmqServer();
  ASSERT_TRUE(mainThread.PumpUntil([&] { return Pauses().size() >= 8; }, 0.0));
  manager->Dispose();
  const auto seen = Pauses();
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 8), (std::vector<int>{1, 2, 4, 8, 16, 32, 32, 32}));
}

TEST_F(ChatLoopTest, ARefusingBrokerIsAskedAgainAfterGrowingPausesToo) {
  mqtt::testing::ScriptedBroker broker(mqtt::testing::BrokerScript{.connackCode = 5});
  Make(Plain(broker.Port()), Counting())->ConnectToEmqServer();
  ASSERT_TRUE(mainThread.PumpUntil([&] { return Pauses().size() >= 3; }, 0.0));
  manager->Dispose();
  const auto seen = Pauses();
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 3), (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(console.Contains("refused the connection"));
}

TEST_F(ChatLoopTest, AnAcceptedConnectionResetsThePauseAfterItsLoss) {
  mqtt::testing::ScriptedBroker broker;
  Make(Plain(broker.Port(), 5), Counting())->ConnectToEmqServer();
  for (int loss = 1; loss <= 3; ++loss) {
    ASSERT_TRUE(mainThread.PumpUntil([&] { return recorder.Count("Connected") == static_cast<std::size_t>(loss); }, 0.0));
    EXPECT_TRUE(manager->IsConnected());
    broker.CloseClient();
    ASSERT_TRUE(mainThread.PumpUntil([&] { return recorder.Count("Disconnected") == static_cast<std::size_t>(loss); }, 0.0));
  }
  manager->Dispose();
  for (int pause : Pauses()) EXPECT_EQ(pause, 5);
  // CONNECT carried the user name and the password.
  const auto connects = broker.WaitFor(1, 1);
  ASSERT_FALSE(connects.empty());
  EXPECT_NE(connects[0].body.find("corvantis:p1"), std::string::npos);
  EXPECT_NE(connects[0].body.find("pw-of-p1"), std::string::npos);
}

TEST_F(ChatLoopTest, AClientThatCannotBeMadeIsMadeAgainAfterThePause) {
  mqtt::testing::ScriptedBroker broker;
  auto options = Counting();
  std::atomic<int> made{0};
  options.makeClient = [&made](const ChatConfiguration& c, const mqtt::MqttClientOptions& o) {
    if (++made <= 2) throw std::runtime_error("no threads left");
    return mqtt::MqttClientFactory::CreateClient(c.ConnString, c.ClientId, c.ChatId, c.Password, nullptr, o);
  };
  Make(Plain(broker.Port(), 3), options)->ConnectToEmqServer();
  ASSERT_TRUE(mainThread.PumpUntil([&] { return recorder.Count("Connected") == 1; }, 0.0));
  EXPECT_TRUE(manager->IsConnected());
  manager->Dispose();
  EXPECT_EQ(made.load(), 3);
  EXPECT_EQ(attempts.load(), 1);
  const auto seen = Pauses();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 2), (std::vector<int>{3, 6}));
  EXPECT_TRUE(console.Contains("could not be made"));
}

TEST_F(ChatLoopTest, DisposeDuringAPauseEndsTheLoopWithoutAnotherAttempt) {
  Make(Plain(testing::FreeLoopbackPort(), 60'000), Counting())->ConnectToEmqServer();
  ASSERT_TRUE(mainThread.PumpUntil([&] { return Pauses().size() == 1; }, 0.0));
  const auto started = std::chrono::steady_clock::now();
  manager->Dispose();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(attempts.load(), 1);
  mainThread.RunFrame();
  EXPECT_EQ(recorder.Calls(), (std::vector<std::string>{"Disconnected"}));
  manager->ConnectToEmqServer();  // disposed: nothing starts
  EXPECT_EQ(attempts.load(), 1);
}

TEST_F(ChatLoopTest, APlainConnectionGoesToLoopbackOnly) {
  ChatConfiguration config = Plain(1883);
  config.ChatServerHost = "chat.corvantis.example";
  Make(config, Counting())->ConnectToEmqServer();
  EXPECT_TRUE(console.Contains("without TLS is only spoken to on loopback"));
  manager->Dispose();
  EXPECT_EQ(attempts.load(), 0);
}

// The chat client before any connection: nothing to read, nothing sent,
// and the current room changes without telling anybody.
TEST_F(ChatRoomsTest, ChatClientBeforeTheFirstConnect) {
  InMemoryCacheCollection caches;
  ChatClient client(caches.Collection());
  client.AddObserver(&recorder);
  EXPECT_TRUE(client.GetMessages(ChatTopic::Global).empty());
  EXPECT_EQ(client.GetUnreadMessagesCount(), 0);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_TRUE(client.CanConnect());
  int callbacks = 0;
  client.SendMessage("hi", ChatTopic::Global, ChatMessageType::UserMessage, [&] { ++callbacks; }, [&] { ++callbacks; });
  client.ChangeCurrentTopic(ChatTopic::Clan);
  EXPECT_EQ(client.Topic(), ChatTopic::Clan);
  mainThread.Advance(1.0);
  EXPECT_EQ(callbacks, 0);
  EXPECT_TRUE(recorder.Calls().empty());
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

TEST(ChatClientConfiguration, IdentityFromTheCachesAndThePasswordFromTheEnvironment) {
  InMemoryCacheCollection caches;
  caches.Player->Update([](PlayerValues& v) { v.PlayerId = "p9"; });
  ChatClient client(caches.Collection());
  EnvironmentHosts hosts;
  hosts.prodChatHost = "chat.example";
  hosts.prodChatPort = 8884;
  EnvironmentChooser::SetHosts(hosts);
  ChatConfiguration config = client.BuildConfiguration();
  EXPECT_EQ(config.ChatServerHost, "chat.example");
  EXPECT_EQ(config.ChatServerPort, 8884);
  EXPECT_TRUE(config.UseSsl);
  EXPECT_EQ(config.ClientId, "p9");
  EXPECT_EQ(config.ChatId, "corvantis:p9");
  // No credential set: the player id, as today's broker expects.
  EXPECT_EQ(config.Password, "p9");
  EXPECT_EQ(config.ChatTopics.size(), 2u);

  hosts.chatPassword = "issued-secret";
  EnvironmentChooser::SetHosts(hosts);
  caches.Clan->Update([](ClanValues& v) { v.ClanId = "c7"; });
  config = client.BuildConfiguration();
  EXPECT_EQ(config.Password, "issued-secret");
  ASSERT_EQ(config.ChatTopics.size(), 3u);
  EXPECT_EQ(config.ChatTopics[2], "chat/corvantis/room/clan/c7");
  // The credential is no part of the settings' written form.
  EXPECT_EQ(Json(hosts).dump().find("issued-secret"), std::string::npos);
  EnvironmentChooser::SetHosts({});
}

}  // namespace
}  // namespace cv
