// The chat client against a real mosquitto over TLS, with the history
// served over HTTPS from loopback, both trusted through test CAs.
#include "chat/service/chat_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>

#include "app/environment/environment.h"
#include "app/model/in_memory_caches.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "app/testing/logged_console.h"
#include "chat/mqtt/mqtt_log.h"
#include "chat/mqtt/testing/capture_log.h"
#include "chat/service/chat_message_json.h"
#include "chat/service/testing/chat_recorder.h"
#include "chat/service/testing/test_main_thread.h"
#include "platform/files/json.h"
#include "platform/testing/mosquitto_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/test_http_server.h"

namespace cv {
namespace {

using chat_testing::ChatRecorder;
using chat_testing::TestMainThread;

// A credential of the environment, distinct from anything else the chat
// sends, so that any line holding it is a leak.
constexpr const char* kPassword = "broker-secret-7f3a";

const std::string kGlobal = "chat/corvantis/room/general";
const std::string kRegional = "chat/corvantis/room/general/en-US";
const std::string kClan = "chat/corvantis/room/clan/c1";

// A TCP port that takes connections and never says a word: a slow broker.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class ChatClientBrokerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::MosquittoFixture::Options options;
    // The chat's user names ("corvantis:" + id) cannot stand in a password
    // file; the loop's tests see the credentials on the wire.
    options.anyUser = true;
    broker = new testing::MosquittoFixture(options);
    std::string error;
    if (!broker->Start(&error)) FAIL() << error;
  }
  static void TearDownTestSuite() {
    delete broker;
    broker = nullptr;
  }

  void SetUp() override {
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    EnvPlayerPrefs::SetLastSeenChatMessageTimestamp(0);
    certificates.WriteTo(folder.Path());
    history.Routes().Get(R"(/history/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string topic = req.matches[1];
      {
        std::lock_guard lock(mutex);
        historyRequests[topic] = req.get_param_value("userid") + "|" + req.get_param_value("limit");
      }
      ChatMessage stored;
      stored.id = "h-" + topic;
      stored.type = ChatMessageType::UserMessage;
      stored.player = ChatMessage::UserInfo{};
      stored.message = "history of " + topic;
      OrderedJson body = OrderedJson::array();
      body.push_back({{"payload", ChatMessageJson::Write(stored)}, {"topic", topic}, {"timestamp", "2026-01-01T00:00:00"}});
      res.set_content(body.dump(), "application/json");
      res.set_header("Connection", "close");
    });
    history.Start();
    PointAt(broker->Port());
    player1.Player->Update([](PlayerValues& v) {
      v.PlayerId = "p1";
      v.Name = "Ace";
      v.CountryCode = "de";
      v.XP = 42;
    });
    player2.Player->Update([](PlayerValues& v) { v.PlayerId = "p2"; });
    mainThread.RunFrame();
  }

  void TearDown() override {
    clients.clear();
    mainThread.RunFrame();
    history.Stop();
    EnvironmentChooser::SetHosts({});
    EnvPlayerPrefs::SetStore(nullptr);
    // No line of the chat's log or the MQTT library's holds the password.
    EXPECT_FALSE(console.Contains(kPassword));
    for (const std::string& line : mqttLog.Lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }

  void PointAt(int port) {
    EnvironmentHosts hosts;
    hosts.prodChatHost = "127.0.0.1";
    hosts.prodChatPort = port;
    hosts.chatBrokerCaFile = broker->CaFile();
    hosts.prodChatHistoryUrl = history.BaseUrl();
    hosts.chatHistoryCaFile = certificates.CaFile(folder.Path()).string();
    hosts.chatPassword = kPassword;
    EnvironmentChooser::SetHosts(hosts);
  }

  ChatClient& MakeClient(InMemoryCacheCollection& caches, ChatRecorder& recorder) {
    ChatManager::Options options;
    options.onAttempt = [this] { ++attempts; };
    clients.push_back(std::make_unique<ChatClient>(caches.Collection(), options));
    clients.back()->AddObserver(&recorder);
    return *clients.back();
  }

  bool Pump(const std::function<bool()>& done) {
    if (mainThread.PumpUntil(done, 0.5)) return true;
    for (const auto& line : console.capture.Lines()) ADD_FAILURE() << line.text;
    for (const auto& c : recorder1.Calls()) ADD_FAILURE() << "observed " << c;
    return false;
  }

  std::map<std::string, std::string> HistoryRequests() {
    std::lock_guard lock(mutex);
    return historyRequests;
  }

  static testing::MosquittoFixture* broker;
  LoggedConsole console;
  mqtt::testing::CaptureLog mqttLog;
  TestMainThread mainThread;
  testing::TempFolder folder;
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  testing::TestHttpServer history{certificates};
  std::mutex mutex;
  std::map<std::string, std::string> historyRequests;
  InMemoryCacheCollection player1, player2;
  ChatRecorder recorder1, recorder2;
  std::atomic<int> attempts{0};
  std::vector<std::unique_ptr<ChatClient>> clients;
};

testing::MosquittoFixture* ChatClientBrokerTest::broker = nullptr;

TEST_F(ChatClientBrokerTest, WithoutAClanTwoRoomsEachLoadingItsHistory) {
  ChatClient& chat = MakeClient(player1, recorder1);
  chat.Connect();
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Updated(Global)") == 1 && recorder1.Count("Updated(Regional)") == 1; }))
;
  EXPECT_TRUE(chat.IsConnected());
  EXPECT_EQ(recorder1.Count("Connected"), 1u);
  const auto requests = HistoryRequests();
  EXPECT_EQ(requests, (std::map<std::string, std::string>{{kGlobal, "corvantis:p1|40"}, {kRegional, "corvantis:p1|40"}}));
  ASSERT_EQ(chat.GetMessages(ChatTopic::Global).size(), 1u);
  EXPECT_EQ(chat.GetMessages(ChatTopic::Global)[0].message, "history of " + kGlobal);
  EXPECT_EQ(chat.GetMessages(ChatTopic::Global)[0].timestamp, 1767225600);
  EXPECT_TRUE(chat.GetMessages(ChatTopic::Clan).empty());
  // The configuration took the identity from the caches and the password from the setting.
  EXPECT_EQ(chat.LastConfiguration().ChatId, "corvantis:p1");
  EXPECT_EQ(chat.LastConfiguration().ClientId, "p1");
  EXPECT_EQ(chat.LastConfiguration().Password, kPassword);

  // Connect while connected changes nothing.
  chat.Connect();
  mainThread.Advance(1.0);
  EXPECT_EQ(attempts.load(), 1);
  EXPECT_EQ(recorder1.Count("Disconnected"), 0u);
}

TEST_F(ChatClientBrokerTest, WithAClanThreeRoomsAndItsUnsubackEmptiesTheClanRoom) {
  player1.Clan->Update([](ClanValues& v) {
    v.ClanId = "c1";
    v.Tag = "[ACE]";
  });
  ChatClient& chat = MakeClient(player1, recorder1);
  chat.Connect();
  ASSERT_TRUE(Pump([&] {
    return recorder1.Count("Updated(Global)") == 1 && recorder1.Count("Updated(Regional)") == 1 &&
           recorder1.Count("Updated(Clan)") == 1;
  }));
  EXPECT_EQ(HistoryRequests().size(), 3u);
  EXPECT_EQ(HistoryRequests().count(kClan), 1u);
  ASSERT_EQ(chat.GetMessages(ChatTopic::Clan).size(), 1u);

  chat.UnsubscribeToTopic(kClan);
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Updated(Clan)") == 2; }));
  EXPECT_TRUE(chat.GetMessages(ChatTopic::Clan).empty());
  EXPECT_EQ(chat.GetMessages(ChatTopic::Global).size(), 1u);
}

TEST_F(ChatClientBrokerTest, TwoClientsExchangeAMessage) {
  player1.Clan->Update([](ClanValues& v) {
    v.ClanId = "c1";
    v.Tag = "[ACE]";
  });
  ChatClient& sender = MakeClient(player1, recorder1);
  ChatClient& receiver = MakeClient(player2, recorder2);
  sender.Connect();
  receiver.Connect();
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Connected") == 1 && recorder2.Count("Connected") == 1; }));
  // The SUBACKs are in once the histories arrived.
  ASSERT_TRUE(Pump([&] { return recorder2.Count("Updated(Global)") == 1; }));
  int sent = 0, failed = 0;
  sender.SendMessage("Global-hello", ChatTopic::Global, ChatMessageType::UserMessage, [&] { ++sent; }, [&] { ++failed; });
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(failed, 0);
  ASSERT_TRUE(Pump([&] { return recorder2.Count("Message(Global,Global-hello)") == 1; }));
  const ChatMessage got = recorder2.Messages().back();
  ASSERT_TRUE(got.player);
  EXPECT_EQ(got.player->publicID, "p1");
  EXPECT_EQ(got.player->name, "Ace");
  EXPECT_EQ(got.player->xp, 42);
  EXPECT_EQ(got.player->clanId, "c1");
  EXPECT_EQ(got.player->clanTag, "[ACE]");
  EXPECT_FALSE(got.player->roleKey);
  EXPECT_FALSE(got.actor);
  EXPECT_FALSE(got.target);
  EXPECT_EQ(got.gameID, "corvantis");
  ASSERT_TRUE(got.id);
  EXPECT_EQ(got.id->size(), 36u);
  EXPECT_EQ(got.id->find_first_not_of("0123456789abcdef-"), std::string::npos);
  EXPECT_EQ(receiver.GetMessages(ChatTopic::Global).size(), 2u);
  EXPECT_EQ(receiver.GetUnreadMessagesCountByTopic(ChatTopic::Global), 2);
  // The sender hears its own message on the room too.
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Message(Global,Global-hello)") == 1; }));
}

TEST_F(ChatClientBrokerTest, AStoppedBrokerEmptiesTheRoomsAndARestartedOneBringsThemBack) {
  ChatClient& chat = MakeClient(player1, recorder1);
  chat.Connect();
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Updated(Global)") == 1 && recorder1.Count("Updated(Regional)") == 1; }));
  EXPECT_EQ(chat.GetUnreadMessagesCount(), 2);

  broker->Pause();
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Disconnected") == 1; }));
  EXPECT_FALSE(chat.IsConnected());
  EXPECT_TRUE(chat.GetMessages(ChatTopic::Global).empty());
  EXPECT_EQ(chat.GetUnreadMessagesCount(), 0);

  std::string error;
  ASSERT_TRUE(broker->Resume(&error)) << error;
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Connected") == 2 && recorder1.Count("Updated(Global)") == 2; }));
  EXPECT_EQ(chat.GetMessages(ChatTopic::Global).size(), 1u);
}

TEST_F(ChatClientBrokerTest, PausingReleasesTheRoomsAndResumingReloadsThem) {
  ChatClient& chat = MakeClient(player1, recorder1);
  chat.Connect();
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Updated(Regional)") == 1; }));
  chat.OnApplicationPause(true);
  mainThread.RunFrame();
  EXPECT_EQ(recorder1.Count("Disconnected"), 1u);
  EXPECT_TRUE(chat.GetMessages(ChatTopic::Regional).empty());
  // Released: the room change is no longer told.
  chat.ChangeCurrentTopic(ChatTopic::Regional);
  chat.OnApplicationPause(false);
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Updated(Regional)") == 2; }));
  EXPECT_EQ(recorder1.Count("Changed(Regional)"), 0u);
  chat.ChangeCurrentTopic(ChatTopic::Clan);
  mainThread.RunFrame();
  EXPECT_EQ(recorder1.Count("Changed(Clan)"), 1u);
}

TEST_F(ChatClientBrokerTest, ConnectTwiceOnASlowBrokerKeepsTheSecond) {
  SilentListener slow;
  PointAt(slow.Port());
  ChatClient& chat = MakeClient(player1, recorder1);
  chat.Connect();
  ASSERT_TRUE(Pump([&] { return attempts.load() == 1; }));
  PointAt(broker->Port());
  chat.Connect();  // the first manager goes, its loop with it
  ASSERT_TRUE(Pump([&] { return recorder1.Count("Updated(Global)") == 1; }));
  EXPECT_TRUE(chat.IsConnected());
  EXPECT_EQ(attempts.load(), 2);
  EXPECT_EQ(recorder1.Count("Connected"), 1u);
  EXPECT_EQ(recorder1.Calls().front(), "Disconnected");
}

}  // namespace
}  // namespace cv
