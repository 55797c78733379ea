// The local game backend against real peers: devices over the framework
// client on loopback TLS, and a match server's side through a real
// nats-server and etcd.
#include "tools/backend/game_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "app/testing/logged_console.h"
#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "find_match.pb.h"
#include "intermediate.pb.h"
#include "match_found.pb.h"
#include "metagame/client/backend_routes.h"
#include "platform/backend/framework_client.h"
#include "platform/core/sha1.h"
#include "platform/files/atomic_file.h"
#include "platform/testing/cluster_servers.h"
#include "platform/testing/temp_folder.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kDocument =
    R"({"Scores": {"MatchFinishedSoftCurrencyReward": 100}, "Lootbox": {"InventoryLimit": 1}, )"
    R"("Ranks": [{"Id": "r1", "XpNeeded": 0}, {"Id": "r2", "XpNeeded": 300, "HardCurrencyReward": 5, )"
    R"("SoftCurrencyReward": 50}, {"Id": "r3", "XpNeeded": 900, "SoftCurrencyReward": 70}], )"
    R"("Energy": {"MaxCharges": 5, "ChargesPerMatch": 1, "FreeRechargeDurationSeconds": 1800}})";
constexpr std::int64_t kStart = 1767225600;

// One device's connection, with blocking requests.
class Device {
 public:
  explicit Device(const std::string& caFile) {
    FrameworkClientOptions options;
    options.caFile = caFile;
    options.connectionTimeout = 5s;
    options.requestTimeout = 5s;
    client_ = std::make_unique<FrameworkClient>(
        options, FrameworkClientHandlers{
                     [this](std::uint32_t id, std::string body) { Put(id, {0, std::move(body)}); },
                     [this](std::uint32_t id, int code, std::string payload) { Put(id, {code, std::move(payload)}); },
                     [this](std::string route, std::string body) {
                       std::lock_guard lock(mutex_);
                       pushes_.emplace_back(std::move(route), std::move(body));
                       changed_.notify_all();
                     },
                     [this](int event, std::string, std::string) {
                       std::lock_guard lock(mutex_);
                       events_.push_back(event);
                       changed_.notify_all();
                     }});
  }

  bool Connect(int port) {
    if (client_->Connect("127.0.0.1", port, "{}") != 0) return false;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return !events_.empty(); }) &&
           events_.front() == framework_event::Connected;
  }

  // The answer's code (0: an answer) and body.
  std::pair<int, std::string> Request(const std::string& route, const std::string& body) {
    const std::uint32_t id = ++nextId_;
    if (client_->Request(route, body, id, -1) != 0) return {-100, ""};
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 10s, [&] { return answers_.count(id) > 0; })) return {-101, ""};
    return answers_[id];
  }

  std::optional<protos::MatchFoundPush> WaitMatchFound(std::chrono::seconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return !pushes_.empty(); })) return std::nullopt;
    protos::MatchFoundPush push;
    if (pushes_.front().first != BackendRoutes::MatchmakingMatchFoundPush || !push.ParseFromString(pushes_.front().second))
      return std::nullopt;
    return push;
  }

 private:
  void Put(std::uint32_t id, std::pair<int, std::string> answer) {
    std::lock_guard lock(mutex_);
    answers_[id] = std::move(answer);
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint32_t, std::pair<int, std::string>> answers_;
  std::vector<std::pair<std::string, std::string>> pushes_;
  std::vector<int> events_;
  std::uint32_t nextId_ = 0;
  // Last: it goes first, and no callback runs after it.
  std::unique_ptr<FrameworkClient> client_;
};

template <typename T>
T EnvelopeValue(const std::string& bytes) {
  protos::Intermediate envelope;
  T value;
  EXPECT_TRUE(envelope.ParseFromString(bytes) && envelope.values_size() == 1 && value.ParseFromString(envelope.values(0)));
  return value;
}

struct Account {
  std::string id;
  std::string token;
  protos::CreateAccountResponse snapshot;
};

Account CreateAccount(Device& device) {
  protos::auth::CreateAccountArgs args;
  auto [code, body] = device.Request(BackendRoutes::AuthenticationCreateAccount, args.SerializeAsString());
  EXPECT_EQ(code, 0);
  protos::auth::CreateAccountResponse response;
  EXPECT_TRUE(response.ParseFromString(body));
  return {response.id(), response.security_token(),
          EnvelopeValue<protos::CreateAccountResponse>(response.additional_payload())};
}

// The login's code and, when it succeeded, its snapshot.
std::pair<int, protos::AuthenticateResponse> LogIn(Device& device, const std::string& id, const std::string& token) {
  protos::auth::AuthenticateArgs args;
  args.set_id(id);
  args.set_security_token(token);
  auto [code, body] = device.Request(BackendRoutes::AuthenticationAuthenticate, args.SerializeAsString());
  protos::auth::AuthenticateResponse response;
  if (code != 0 || !response.ParseFromString(body)) return {code, {}};
  return {code, EnvelopeValue<protos::AuthenticateResponse>(response.additional_payload())};
}

int FindMatch(Device& device) {
  protos::FindMatchArgs args;
  args.set_regionname("na");
  for (const char* missile : {"missile_fast", "missile_strong", "missile_tracking", "missile_fast"})
    args.add_missiles(missile);
  args.add_countermeasures("flare");
  return device.Request(BackendRoutes::MatchmakingFindMatch, args.SerializeAsString()).first;
}

class GameBackendTest : public ::testing::Test {
 protected:
  GameBackendTest() {
    records = folder / "records.json";
    caFile = folder / "ca.pem";
    certificates.WriteTo(folder.Path());
  }

  GameBackendOptions Options() const {
    GameBackendOptions options;
    options.recordsFile = records;
    options.document = kDocument;
    options.matchPort = 4242;
    options.clock = [this] { return now.load(); };
    // Long enough for two devices to queue, even on a loaded machine.
    options.matchmaking = {6, 1500ms};
    return options;
  }

  std::unique_ptr<GameBackend> StartBackend(GameBackendOptions options) {
    auto backend = std::make_unique<GameBackend>(options, certificates);
    backend->SetLog([this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log.push_back(line);
    });
    std::string error;
    EXPECT_TRUE(backend->Start(&error)) << error;
    return backend;
  }

  testing::TempFolder folder;
  fs::path records;
  fs::path caFile;
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  std::mutex logMutex;
  std::vector<std::string> log;
  std::atomic<std::int64_t> now{kStart};
};

TEST_F(GameBackendTest, DevicesCreateAccountsLogInAndAfterTheWaitGetAMatchWithComputerSeats) {
  auto backend = StartBackend(Options());
  Device first(caFile.string()), second(caFile.string()), stranger(caFile.string());
  ASSERT_TRUE(first.Connect(backend->Port()));
  ASSERT_TRUE(second.Connect(backend->Port()));
  ASSERT_TRUE(stranger.Connect(backend->Port()));

  // Bad bytes are refused, and the backend goes on.
  EXPECT_EQ(first.Request(BackendRoutes::AuthenticationCreateAccount, "\xff\xff\xff").first,
            framework_code::ServerError);
  EXPECT_EQ(FindMatch(stranger), framework_code::ServerError);  // not logged in

  const Account p1 = CreateAccount(first);
  const Account p2 = CreateAccount(second);
  EXPECT_EQ(p1.id, "p1");
  EXPECT_EQ(p2.id, "p2");
  EXPECT_NE(p1.token, p2.token);
  EXPECT_EQ(p1.snapshot.playersoftcurrency(), 500);
  EXPECT_EQ(p1.snapshot.aircrafts(0).aircraftid(), "aircraft_a");
  // The records keep a digest, never the token.
  const std::string stored = ReadWholeFile(records).value_or("");
  EXPECT_EQ(stored.find(p1.token), std::string::npos);
  EXPECT_NE(stored.find("\"p2\""), std::string::npos);

  EXPECT_EQ(LogIn(stranger, p1.id, p2.token).first, framework_code::ServerError);
  EXPECT_EQ(LogIn(stranger, "p7", p1.token).first, framework_code::ServerError);
  auto [code, login] = LogIn(stranger, p1.id, p1.token);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(login.playerid(), "p1");

  // The document goes out once; a device holding it gets nothing again.
  protos::v1::GetConfigsArgs configs;
  configs.set_id(p1.id);
  configs.set_security_token(p1.token);
  configs.add_configs()->set_name("corvantis");
  auto [configCode, configBody] = first.Request(BackendRoutes::ConfigurationGetConfigs, configs.SerializeAsString());
  ASSERT_EQ(configCode, 0);
  protos::v1::GetConfigsResponse sent;
  ASSERT_TRUE(sent.ParseFromString(configBody));
  ASSERT_EQ(sent.updated_configs_size(), 1);
  EXPECT_EQ(sent.updated_configs(0).data(), kDocument);
  configs.mutable_configs(0)->set_hash(Sha1Hex(kDocument));
  ASSERT_TRUE(sent.ParseFromString(first.Request(BackendRoutes::ConfigurationGetConfigs, configs.SerializeAsString()).second));
  EXPECT_EQ(sent.updated_configs_size(), 0);

  ASSERT_EQ(FindMatch(first), 0);
  ASSERT_EQ(FindMatch(second), 0);
  const auto pushed = first.WaitMatchFound();
  ASSERT_TRUE(pushed);
  const auto pushedToSecond = second.WaitMatchFound();
  ASSERT_TRUE(pushedToSecond);
  EXPECT_EQ(pushed->SerializeAsString(), pushedToSecond->SerializeAsString());
  EXPECT_EQ(pushed->matchid(), "match-1");
  EXPECT_EQ(pushed->host(), "127.0.0.1");
  EXPECT_EQ(pushed->port(), 4242);
  const auto& seats = pushed->matchinfo().players();
  ASSERT_EQ(seats.size(), 6);
  EXPECT_EQ(seats[0].id(), "p1");
  EXPECT_EQ(seats[1].id(), "p2");
  EXPECT_TRUE(seats[0].attacker());
  EXPECT_FALSE(seats[1].attacker());
  // The loadout as owned, each kind once.
  EXPECT_EQ(seats[0].missiles_size(), 3);
  EXPECT_EQ(seats[0].missiles(0).amount(), 3);
  EXPECT_EQ(seats[0].countermeasures(0).amount(), 5);
  for (int i = 2; i < 6; ++i) {
    EXPECT_TRUE(seats[i].id().empty()) << i;
    EXPECT_EQ(seats[i].name(), "Bot" + std::to_string(i - 1));
  }
}

TEST_F(GameBackendTest, AFullMatchFormsWithoutWaiting) {
  auto options = Options();
  options.matchmaking = {2, std::chrono::hours(1)};
  auto backend = StartBackend(options);
  Device first(caFile.string()), second(caFile.string());
  ASSERT_TRUE(first.Connect(backend->Port()));
  ASSERT_TRUE(second.Connect(backend->Port()));
  CreateAccount(first);
  CreateAccount(second);
  ASSERT_EQ(FindMatch(first), 0);
  ASSERT_EQ(FindMatch(second), 0);
  const auto pushed = first.WaitMatchFound();
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->matchinfo().players_size(), 2);
}

// A device that leaves while queued takes no seat: the match server would
// wait for it, and the human seats must come first.
TEST_F(GameBackendTest, ADeviceThatLeftTheQueueTakesNoSeat) {
  auto backend = StartBackend(Options());
  auto leaving = std::make_unique<Device>(caFile.string());
  Device staying(caFile.string());
  ASSERT_TRUE(leaving->Connect(backend->Port()));
  ASSERT_TRUE(staying.Connect(backend->Port()));
  CreateAccount(*leaving);
  const Account p2 = CreateAccount(staying);
  ASSERT_EQ(FindMatch(*leaving), 0);
  leaving.reset();
  ASSERT_EQ(FindMatch(staying), 0);
  const auto pushed = staying.WaitMatchFound();
  ASSERT_TRUE(pushed);
  const auto& seats = pushed->matchinfo().players();
  ASSERT_EQ(seats.size(), 6);
  EXPECT_EQ(seats[0].id(), p2.id);
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(seats[i].id().empty()) << i;
  std::lock_guard lock(logMutex);
  EXPECT_NE(std::find(log.begin(), log.end(), "left the queue p1 (its connection closed)"), log.end());
}

// A records file the backend cannot read is logged and kept aside; the
// backend serves on with what it could read.
TEST_F(GameBackendTest, ACorruptRecordsFileIsLoggedAndKeptAside) {
  std::ofstream(records, std::ios::binary) << "{\"version\": 1, \"players\": {\"p1\": ";
  LoggedConsole console;
  auto backend = StartBackend(Options());
  EXPECT_TRUE(console.Contains("[BackendRecords]"));
  ASSERT_FALSE(backend->RecordsBackup().empty());
  EXPECT_EQ(ReadWholeFile(backend->RecordsBackup()), "{\"version\": 1, \"players\": {\"p1\": ");
  Device device(caFile.string());
  ASSERT_TRUE(device.Connect(backend->Port()));
  EXPECT_EQ(CreateAccount(device).id, "p1");
  EXPECT_EQ(ReadWholeFile(backend->RecordsBackup()), "{\"version\": 1, \"players\": {\"p1\": ");
}

// An account the records cannot keep would be gone after a restart: none
// is issued, and the records already there stay as they were.
TEST_F(GameBackendTest, AnAccountThatCannotBeStoredIsNotIssued) {
  auto backend = StartBackend(Options());
  Device device(caFile.string());
  ASSERT_TRUE(device.Connect(backend->Port()));
  const Account p1 = CreateAccount(device);
  const std::string before = ReadWholeFile(records).value_or("");
  // The records' place is taken by a folder: no write can replace it.
  fs::rename(records, folder / "kept.json");
  fs::create_directory(records);
  std::ofstream(records / "blocker") << "x";
  LoggedConsole console;
  protos::auth::CreateAccountArgs args;
  EXPECT_EQ(device.Request(BackendRoutes::AuthenticationCreateAccount, args.SerializeAsString()).first,
            framework_code::ServerError);
  EXPECT_TRUE(console.Contains("[BackendRecords] Cannot write"));
  EXPECT_FALSE(backend->Record("p2"));
  EXPECT_EQ(LogIn(device, p1.id, p1.token).first, 0);
  EXPECT_EQ(ReadWholeFile(folder / "kept.json"), before);
}

class GameBackendClusterTest : public GameBackendTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(servers.Start(&error)) << error;
  }
  GameBackendOptions ClusterOptions() const {
    auto options = Options();
    options.matchmaking = {2, std::chrono::hours(1)};  // the two devices fill it
    options.natsUrl = servers.nats.Url();
    options.etcdUrl = servers.etcd.Url();
    return options;
  }
  // The match server's side: a member of type "game" that calls the backend.
  void Join() {
    velmora::NatsConfig nats;
    nats.endpoint = servers.nats.Url();
    velmora::SDConfig sd;
    sd.endpoints = servers.etcd.Url();
    matchServer.Initialize(nats, sd, {"match-1", "game", "{}", "localhost", 0}, velmora::NativeLogLevel::Warn, nullptr);
  }
  velmora::RpcResult Call(const std::string& method, const std::string& payload) {
    return matchServer.RpcBlocking("metagame-1", {"metagame", "matchRemote", method},
                                   velmora::Bytes(payload.begin(), payload.end()));
  }

  cluster_testing::ClusterServers servers;
  velmora::VelmoraCluster matchServer;
};

TEST_F(GameBackendClusterTest, TheMatchServerGetsTheRosterAndTheResultsAreBookedForTheNextLoginAndRestart) {
  auto backend = StartBackend(ClusterOptions());
  Join();
  Device first(caFile.string()), second(caFile.string());
  ASSERT_TRUE(first.Connect(backend->Port()));
  ASSERT_TRUE(second.Connect(backend->Port()));
  const Account p1 = CreateAccount(first);
  const Account p2 = CreateAccount(second);
  ASSERT_EQ(FindMatch(first), 0);
  ASSERT_EQ(FindMatch(second), 0);
  const auto pushed = first.WaitMatchFound();
  ASSERT_TRUE(pushed);

  // The roster of the push, and the document.
  protos::GetMatchInfoArgs ask;
  ask.set_matchid(pushed->matchid());
  velmora::RpcResult result = Call("getMatchInfo", ask.SerializeAsString());
  ASSERT_TRUE(result.ok) << result.error;
  protos::GetMatchInfoResponse roster;
  ASSERT_TRUE(roster.ParseFromArray(result.payload.data(), static_cast<int>(result.payload.size())));
  EXPECT_EQ(roster.matchinfo().SerializeAsString(), pushed->matchinfo().SerializeAsString());
  EXPECT_EQ(roster.config(), kDocument);
  // What no match formed, and bytes that are no request, are refused.
  ask.set_matchid("match-99");
  EXPECT_EQ(Call("getMatchInfo", ask.SerializeAsString()).code, "NOT_FOUND");
  EXPECT_EQ(Call("getMatchInfo", "\xff\xff").code, "BAD_REQUEST");
  EXPECT_EQ(Call("endMatch", "\x0a\x05\x0a\x03zzz").code, "NOT_FOUND");

  protos::EndMatchArgs end;
  auto* won = end.add_players();
  won->set_id("p1");
  won->set_haswon(true);
  won->set_xpgain(350);
  won->set_softcurrencygain(100);
  (*won->mutable_usedconsumables())["missile_fast"] = 2;
  auto* lost = end.add_players();
  lost->set_id("p2");
  lost->set_xpgain(-40);  // refused: nothing is taken away
  lost->set_softcurrencygain(100);
  result = Call("endMatch", end.SerializeAsString());
  ASSERT_TRUE(result.ok) << result.error;
  protos::EndMatchResponse awarded;
  ASSERT_TRUE(awarded.ParseFromArray(result.payload.data(), static_cast<int>(result.payload.size())));
  ASSERT_EQ(awarded.lootboxes_size(), 2);
  EXPECT_EQ(awarded.lootboxes(0).quality(), "Bronze");
  EXPECT_FALSE(awarded.lootboxes(0).lootboxid().empty());
  EXPECT_TRUE(awarded.lootboxes(1).lootboxid().empty());
  // Sent again, the results are not booked twice.
  result = Call("endMatch", end.SerializeAsString());
  ASSERT_TRUE(result.ok) << result.error;

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    Device device(caFile.string());
    ASSERT_TRUE(device.Connect(backend->Port()));
    auto [code, p1Now] = LogIn(device, p1.id, p1.token);
    ASSERT_EQ(code, 0);
    // 350 xp reach the second rank and its rewards, not the third.
    EXPECT_EQ(p1Now.playerxp(), 350);
    EXPECT_EQ(p1Now.playersoftcurrency(), 500 + 100 + 50);
    EXPECT_EQ(p1Now.playerhardcurrency(), 25 + 5);
    EXPECT_EQ(p1Now.wins(), 1);
    // The rank it reached filled the tank.
    EXPECT_EQ(p1Now.playerenergy().charges(), 5);
    EXPECT_EQ(p1Now.playerenergy().freerechargestartedatunix(), 0);
    ASSERT_EQ(p1Now.lootboxes_size(), 1);
    EXPECT_EQ(p1Now.lootboxes(0).lootboxid(), awarded.lootboxes(0).lootboxid());
    for (const auto& c : p1Now.consumables())
      if (c.itemid() == "missile_fast") {
        EXPECT_EQ(c.amount(), 1);
      }
    auto [code2, p2Now] = LogIn(device, p2.id, p2.token);
    ASSERT_EQ(code2, 0);
    EXPECT_EQ(p2Now.playerxp(), 0);
    EXPECT_EQ(p2Now.playersoftcurrency(), 600);
    EXPECT_EQ(p2Now.losses(), 1);
    EXPECT_EQ(p2Now.lootboxes_size(), 0);
    // The match took a charge of the full tank, which recharges from then on.
    EXPECT_EQ(p2Now.playerenergy().charges(), 4);
    EXPECT_EQ(p2Now.playerenergy().freerechargestartedatunix(), kStart);
  };
  check("the next login");
  backend->Stop();
  backend.reset();
  backend = StartBackend(ClusterOptions());
  check("after a restart");
  // One recharge period later the charge is back and no recharge runs.
  now = kStart + 1800;
  {
    Device device(caFile.string());
    ASSERT_TRUE(device.Connect(backend->Port()));
    auto [code, p2Later] = LogIn(device, p2.id, p2.token);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(p2Later.playerenergy().charges(), 5);
    EXPECT_EQ(p2Later.playerenergy().freerechargestartedatunix(), 0);
  }
  // The restart issues no id twice.
  Device third(caFile.string());
  ASSERT_TRUE(third.Connect(backend->Port()));
  EXPECT_EQ(CreateAccount(third).id, "p3");
  matchServer.Terminate();
}

}  // namespace
}  // namespace cv
