// The local game backend against real peers: devices over the framework
// client on loopback TLS, and a match server's side through a real
// nats-server and etcd.
#include "tools/backend/game_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "app/testing/logged_console.h"
#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "find_match.pb.h"
#include "intermediate.pb.h"
#include "match_found.pb.h"
#include "metagame/client/backend_routes.h"
#include "platform/backend/framework_client.h"
#include "platform/core/secret.h"
#include "platform/core/sha1.h"
#include "platform/files/atomic_file.h"
#include "platform/testing/cluster_servers.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"
#include "get_consumables.pb.h"
#include "get_league_info.pb.h"
#include "get_lootboxes.pb.h"
#include "leaderboard.pb.h"
#include "protos/associate_account_response.pb.h"
#include "protos/player_info_response.pb.h"
#include "platform/files/json.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tests below do their sums with these numbers, so a change here moves expected values far
// down. Bronze draws soft currency between 10 and 10, which makes the amount exactly 10. The quest
// win_matches needs one win, pays 100 soft and gives the one point that opens the chest. 300 xp
// reach rank r2 with its 5 hard and 50 soft, so a result of 350 xp stops short of r3 at 900. A
// match takes 1 of 5 charges, and a charge is back after 1800 seconds.
constexpr const char* kDocument =
    R"({"Scores": {"AttackerScorePerKill": 100, "DefenderScorePerKill": 100, "MatchFinishedSoftCurrencyReward": 100}, )"
    R"("Lootbox": {"InventoryLimit": 1, "Qualities": {"Bronze": {"Rewards": {"MinSoftCurrency": 10, )"
    R"("MaxSoftCurrency": 10}, "DeliveryDurationSeconds": 60}}}, )"
    R"("Quests": {"win_matches": {"metadata": {"goal": "1", "difficulty": "easy"}}, )"
    R"("destroy_jets": {"metadata": {"goal": "10", "difficulty": "medium"}}}, )"
    R"("QuestRewards": {"easy": {"Soft": 100}}, )"
    R"("QuestChest": {"Cycle": ["Bronze"], "PointsPerQuest": {"easy": 1}, "PointsToOpen": {"Bronze": 1}}, )"
    R"("Ranks": [{"Id": "r1", "XpNeeded": 0}, {"Id": "r2", "XpNeeded": 300, "HardCurrencyReward": 5, )"
    R"("SoftCurrencyReward": 50}, {"Id": "r3", "XpNeeded": 900, "SoftCurrencyReward": 70}], )"
    R"("Energy": {"MaxCharges": 5, "ChargesPerMatch": 1, "FreeRechargeDurationSeconds": 1800}})";
// Where the tests' clock starts, in epoch seconds. It is an exact multiple of 86400, so kStart %
// 86400 is 0 and the next day border, which the quest and free item tests work out, is kStart +
// 86400.
constexpr std::int64_t kStart = 1767225600;
// 0001-01-01 00:00, the device's "no recharge running", in epoch seconds.
constexpr std::int64_t kNoRecharge = -62135596800;

// One device's connection, with blocking requests.
class Device {
 public:
  // The handlers turn the client's callbacks into state a test can wait for: answers by request
  // id, pushes in order of arrival, connection events in order. Each one changes that state under
  // mutex_ and then notifies changed_, so a waiting test wakes and checks its own condition again.
  explicit Device(const std::string& caFile) {
    FrameworkClientOptions options;
    options.caFile = caFile;
    // Both limits are shorter than the 10 s the waits below allow, so a slow connection or request
    // is reported by the client itself before a wait here gives up.
    options.connectionTimeout = 5s;
    options.requestTimeout = 5s;
    // The lambdas keep a raw this, so a Device must stay where it was built. The mutex in it
    // already rules out copying and moving.
    client_ = std::make_unique<FrameworkClient>(
        options, FrameworkClientHandlers{
                     [this](std::uint32_t id, std::string body) { Put(id, {0, std::move(body)}); },
                     [this](std::uint32_t id, int code, std::string payload) { Put(id, {code, std::move(payload)}); },
                     [this](std::string route, std::string body) {
                       // A push has no request id to file it under, so it is appended with its
                       // route and the wait functions look for it by that.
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

  // Connecting has two stages: the call itself must return 0, and then the first event must be
  // Connected. Any other first event gives false at once, without sitting out the 10 s.
  bool Connect(int port) {
    if (client_->Connect("127.0.0.1", port, "{}") != 0) return false;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return !events_.empty(); }) &&
           events_.front() == framework_event::Connected;
  }

  // The answer's code (0: an answer) and body.
  std::pair<int, std::string> Request(const std::string& route, const std::string& body) {
    // Ids count up from 1 on each Device, so two connections use the same numbers. The restart
    // test relies on that.
    const std::uint32_t id = ++nextId_;
    // Two codes belong to this helper and not to the backend: -100 when the client did not take
    // the request, -101 when nothing came back within 10 s. Both come with an empty body.
    if (client_->Request(route, body, id, -1) != 0) return {-100, ""};
    std::unique_lock lock(mutex_);
    // Waits for this id alone, so an answer to another request does not end the wait. Answers stay
    // in the map after they are read, which is why Repeat has to erase one.
    if (!changed_.wait_for(lock, 10s, [&] { return answers_.count(id) > 0; })) return {-101, ""};
    return answers_[id];
  }

  // The last request sent again with its id, as a device that repeats itself would.
  std::pair<int, std::string> Repeat(const std::string& route, const std::string& body) {
    {
      // The first answer must go before the request is sent again. Otherwise the wait in Request
      // would find it under the same id and return it at once, and the test would pass without a
      // second answer. It needs the lock because Put writes the same map.
      std::lock_guard lock(mutex_);
      answers_.erase(nextId_);
    }
    // Request adds one before it sends, so stepping back gives the same id again: with nextId_ at
    // 3, this makes it 2 and Request sends 3. This works for the latest request only, and at least
    // one must have been sent.
    --nextId_;
    return Request(route, body);
  }

  // The body of the first push on `route`.
  std::optional<std::string> WaitPush(const std::string& route, std::chrono::seconds timeout = 10s) {
    // Pushes on other routes may come before or between; they are passed over and stay in pushes_.
    // Nothing is taken out, so a later wait on the same route is satisfied by what is already
    // there.
    std::unique_lock lock(mutex_);
    std::optional<std::string> body;
    changed_.wait_for(lock, timeout, [&] {
      for (const auto& [pushed, bytes] : pushes_)
        if (pushed == route) body = bytes;
      return body.has_value();
    });
    // Empty when the time ran out, since the predicate sets the body only on a match.
    return body;
  }

  // Stricter than WaitPush: it wakes on any push and looks at the first one ever received. If
  // something else came first, such as a match error, the result is nullopt even if a match
  // follows. Calling it again gives the same push.
  std::optional<protos::MatchFoundPush> WaitMatchFound(std::chrono::seconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return !pushes_.empty(); })) return std::nullopt;
    protos::MatchFoundPush push;
    if (pushes_.front().first != BackendRoutes::MatchmakingMatchFoundPush || !push.ParseFromString(pushes_.front().second))
      return std::nullopt;
    return push;
  }

 private:
  // The one place answers enter the map, for successes (code 0) and failures alike, so Request
  // needs a single condition for both.
  void Put(std::uint32_t id, std::pair<int, std::string> answer) {
    std::lock_guard lock(mutex_);
    answers_[id] = std::move(answer);
    changed_.notify_all();
  }

  // Guards answers_, pushes_ and events_, which the callbacks write while the test reads. nextId_
  // stays outside it, as the callbacks do not touch it.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint32_t, std::pair<int, std::string>> answers_;
  std::vector<std::pair<std::string, std::string>> pushes_;
  std::vector<int> events_;
  std::uint32_t nextId_ = 0;
  // Last: it goes first, and no callback runs after it.
  std::unique_ptr<FrameworkClient> client_;
};

// Account snapshots travel as bytes within bytes: an envelope whose single entry is the serialized
// T. Anything but exactly one entry counts as a failure. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value, so after a failure the caller gets whatever
// was parsed so far.
template <typename T>
T EnvelopeValue(const std::string& bytes) {
  protos::Intermediate envelope;
  T value;
  EXPECT_TRUE(envelope.ParseFromString(bytes) && envelope.values_size() == 1 && value.ParseFromString(envelope.values(0)));
  return value;
}

// What a test keeps to act as the player later. The token is here in plain form, as the creation
// answer gave it; the records hold a digest, so it cannot be read back from them.
struct Account {
  std::string id;
  std::string token;
  protos::CreateAccountResponse snapshot;
};

// Creating an account also logs the device in as that player, so tests go straight on to FindMatch
// or a purchase. Ids follow the order of creation on a fresh records file: p1, p2 and so on. Tests
// that name players by id depend on that order.
Account CreateAccount(Device& device) {
  protos::auth::CreateAccountArgs args;
  // The answer is unpacked in two steps: the outer response holds the id and the token, and its
  // additional payload is the envelope with the game's own snapshot.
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
  // A refusal carries no snapshot, so the caller gets the code with a default message and should
  // check the code before it reads any field.
  if (code != 0 || !response.ParseFromString(body)) return {code, {}};
  return {code, EnvelopeValue<protos::AuthenticateResponse>(response.additional_payload())};
}

// Returns only the code of the queueing request; the match itself comes later as a push. One
// missile is named twice on purpose of the roster check: four entries here become three kinds in
// the seat, each with the amount the player owns.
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
  // The certificates are made while the members are initialised and written out here, so ca.pem is
  // on disk before a Device is given its path. Derived fixtures may use caFile in their member
  // initialisers because this body has run by then.
  GameBackendTest() {
    records = folder / "records.db";
    caFile = folder / "ca.pem";
    certificates.WriteTo(folder.Path());
  }

  // A fresh set of options on every call, all naming the same records file. That is what lets a
  // test stop one backend and start another on the same players.
  GameBackendOptions Options() const {
    GameBackendOptions options;
    options.recordsFile = records;
    options.document = kDocument;
    // The port is only announced to devices in the match push. The tests compare the number and
    // open no connection to it.
    options.matchPort = 4242;
    // The backend reads time from here, so a test moves it by assigning to now instead of
    // sleeping. The matchmaking wait is still real time, which is why it is kept to 1.5 s.
    options.clock = [this] { return now.load(); };
    // Long enough for two devices to queue, even on a loaded machine.
    options.matchmaking = {6, 1500ms};
    // The rounds here count the lootboxes matches give.
    options.starting.lootboxes.clear();
    return options;
  }

  // Starts a backend on a certificate that belongs to the ca.pem the devices are given. The log
  // sink is set before Start, so lines written while starting are caught too. A failed start is
  // reported with its reason, but the pointer is still returned because the function cannot use
  // ASSERT.
  std::unique_ptr<GameBackend> StartBackend(GameBackendOptions options) {
    auto backend = std::make_unique<GameBackend>(
        options, FrameworkServerTls{certificates.serverCertPem, certificates.serverKeyPem});
    backend->SetLog([this](const std::string& line) {
      // Log lines may arrive while the test thread reads the vector, so both sides take logMutex.
      std::lock_guard lock(logMutex);
      log.push_back(line);
    });
    std::string error;
    EXPECT_TRUE(backend->Start(&error)) << error;
    return backend;
  }

  // A backend held by a test body or a derived fixture is destroyed before these members, so the
  // clock and the log its lambdas reach through this outlive it. The folder is declared ahead of
  // the paths and certificates that depend on it.
  testing::TempFolder folder;
  fs::path records;
  fs::path caFile;
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  std::mutex logMutex;
  std::vector<std::string> log;
  // Atomic because the backend's threads read it through the clock while the test changes it.
  std::atomic<std::int64_t> now{kStart};
};

TEST_F(GameBackendTest, DevicesCreateAccountsLogInAndAfterTheWaitGetAMatchWithComputerSeats) {
  auto backend = StartBackend(Options());
  // Three connections with different parts: two that play, and one without an account that first
  // shows what is refused and later logs in as p1 from a second device.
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
  // Ids are predictable, so the token is what tells a player from somebody who guesses the id. Two
  // accounts must not share one.
  EXPECT_NE(p1.token, p2.token);
  EXPECT_EQ(p1.snapshot.playersoftcurrency(), 500);
  EXPECT_EQ(p1.snapshot.aircrafts(0).aircraftid(), "aircraft_a");
  // The records keep a digest, never the token.
  const auto stored = backend->Record(p1.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->tokenSha256, Sha256Hex(p1.token));
  EXPECT_TRUE(backend->Record(p2.id));

  // One login has a real id with another player's token, the next a real token under an id nobody
  // has. Both must fail with the same code.
  EXPECT_EQ(LogIn(stranger, p1.id, p2.token).first, framework_code::ServerError);
  EXPECT_EQ(LogIn(stranger, "p7", p1.token).first, framework_code::ServerError);
  // The first device is still connected as p1. The match push further down must reach it all the
  // same, although p1 has since logged in here as well.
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
  // The same request again, now with the SHA-1 of the document as the device would hold it. Equal
  // hashes mean there is nothing to send, so the list of updated configs comes back empty.
  configs.mutable_configs(0)->set_hash(Sha1Hex(kDocument));
  ASSERT_TRUE(sent.ParseFromString(first.Request(BackendRoutes::ConfigurationGetConfigs, configs.SerializeAsString()).second));
  EXPECT_EQ(sent.updated_configs_size(), 0);

  // The queueing order decides the seats checked below: first gets seat 0 and second seat 1. The
  // match needs six, so it forms only after the 1.5 s wait, with the rest filled up.
  ASSERT_EQ(FindMatch(first), 0);
  ASSERT_EQ(FindMatch(second), 0);
  const auto pushed = first.WaitMatchFound();
  ASSERT_TRUE(pushed);
  const auto pushedToSecond = second.WaitMatchFound();
  ASSERT_TRUE(pushedToSecond);
  // Both devices must be told of the very same match, so the whole messages are compared byte for
  // byte and the fields need checking on one of them only.
  EXPECT_EQ(pushed->SerializeAsString(), pushedToSecond->SerializeAsString());
  EXPECT_EQ(pushed->matchid(), "match-1");
  EXPECT_EQ(pushed->host(), "127.0.0.1");
  EXPECT_EQ(pushed->port(), 4242);
  const auto& seats = pushed->matchinfo().players();
  ASSERT_EQ(seats.size(), 6);
  EXPECT_EQ(seats[0].id(), "p1");
  EXPECT_EQ(seats[1].id(), "p2");
  // The two humans are put on opposite sides.
  EXPECT_TRUE(seats[0].attacker());
  EXPECT_FALSE(seats[1].attacker());
  // The loadout as owned, each kind once.
  EXPECT_EQ(seats[0].missiles_size(), 3);
  // The request named missile_fast twice, yet the amount is the 3 the account owns and not a count
  // of the entries in the request.
  EXPECT_EQ(seats[0].missiles(0).amount(), 3);
  EXPECT_EQ(seats[0].countermeasures(0).amount(), 5);
  // A computer's seat is recognised by its empty id. Names count from 1 after the two humans: seat
  // 2 is Bot1 and seat 5 is Bot4.
  for (int i = 2; i < 6; ++i) {
    EXPECT_TRUE(seats[i].id().empty()) << i;
    EXPECT_EQ(seats[i].name(), "Bot" + std::to_string(i - 1));
  }
}

// The matchmaking wait is an hour while the test waits 10 s for the push, so a push can come only
// because both seats were taken. The other way to a match, by running out of wait, is covered by
// the test above.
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
  // Held by pointer so that the connection can be closed in the middle of the test by destroying
  // the device.
  auto leaving = std::make_unique<Device>(caFile.string());
  Device staying(caFile.string());
  ASSERT_TRUE(leaving->Connect(backend->Port()));
  ASSERT_TRUE(staying.Connect(backend->Port()));
  CreateAccount(*leaving);
  const Account p2 = CreateAccount(staying);
  ASSERT_EQ(FindMatch(*leaving), 0);
  // Destroying the client closes the connection while p1 is still queued. The 1.5 s until the
  // match forms give the backend time to notice it.
  leaving.reset();
  ASSERT_EQ(FindMatch(staying), 0);
  const auto pushed = staying.WaitMatchFound();
  ASSERT_TRUE(pushed);
  const auto& seats = pushed->matchinfo().players();
  ASSERT_EQ(seats.size(), 6);
  // p2 queued second but must sit in seat 0. Had p1 kept its place, p2 would be in seat 1 behind a
  // player who is gone.
  EXPECT_EQ(seats[0].id(), p2.id);
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(seats[i].id().empty()) << i;
  std::lock_guard lock(logMutex);
  // The line is compared whole, so a change in its wording breaks this check. The lock is held to
  // the end of the test, which is harmless because only the log sink competes for it.
  EXPECT_NE(std::find(log.begin(), log.end(), "left the queue p1 (its connection closed)"), log.end());
}

// The JSON records file of the earlier backend, beside the database, is read
// into it once and kept aside: its players log in as before, and a restart
// reads it no more.
TEST_F(GameBackendTest, TheJsonRecordsBesideAreImportedOnce) {
  BackendRecordsData old;
  // The next player number travels with the records. It is one past p7, so an account created
  // after the import has to become p8.
  old.nextPlayer = 8;
  PlayerRecord record;
  record.id = "p7";
  record.name = "Pilot 7";
  // The file holds the digest, as the backend's own records do. The login below sends the plain
  // token and must match it.
  record.tokenSha256 = Sha256Hex("token-7");
  record.xp = 1200;
  record.soft = 900;
  record.hard = 30;
  record.aircraftId = "aircraft_a";
  record.consumables = {{"flare", 4}};
  record.lootboxes = {{"lb-3", "Bronze"}};
  old.players[record.id] = record;
  // This has to be on disk before the backend starts, because the import happens during the start.
  ASSERT_TRUE(WriteFileAtomic(folder / "records.json", BackendRecords::Serialize(old)));

  auto backend = StartBackend(Options());
  EXPECT_EQ(backend->Imported(), folder / "records.json.imported");
  EXPECT_FALSE(fs::exists(folder / "records.json"));
  // The aircraft it flies is the one it owns; the xp it brings is no league period's gain.
  record.aircraft = {{"aircraft_a", {}}};
  record.leagueStartXp = 1200;
  // The whole record is compared, so a field lost in the import shows up even if no check names
  // it.
  EXPECT_EQ(backend->Record("p7"), record);
  Device device(caFile.string());
  ASSERT_TRUE(device.Connect(backend->Port()));
  auto [code, login] = LogIn(device, "p7", "token-7");
  ASSERT_EQ(code, 0);
  EXPECT_EQ(login.playerxp(), 1200);
  // The counters came along: no id is issued twice.
  EXPECT_EQ(CreateAccount(device).id, "p8");

  // The first backend must be gone before its files are moved and a second one opens the same
  // database.
  backend.reset();
  // Put back, it is not read again: the database is the records now.
  fs::rename(folder / "records.json.imported", folder / "records.json");
  // Three signs that the file was left alone: no import is reported, the file is still under its
  // own name, and p8, which was created after the import and is missing from the file, is still a
  // player.
  backend = StartBackend(Options());
  EXPECT_TRUE(backend->Imported().empty());
  EXPECT_TRUE(fs::exists(folder / "records.json"));
  EXPECT_TRUE(backend->Record("p8"));
}

// A JSON records file that does not read whole is logged and kept aside;
// what could be read is imported and served.
TEST_F(GameBackendTest, AnUnreadableJsonRecordsFileIsLoggedAndKeptAside) {
  // The JSON breaks off in the middle of the first player. The stream is a temporary, so it is
  // closed, and its bytes are written out, by the end of this statement.
  std::ofstream(folder / "records.json", std::ios::binary) << "{\"version\": 1, \"players\": {\"p1\": ";
  // Capturing must begin before the start, since the message is written while the file is being
  // read.
  LoggedConsole console;
  auto backend = StartBackend(Options());
  EXPECT_TRUE(console.Contains("[BackendRecords]"));
  bool keptAside = false;
  // The name it is kept under has a changing end, so the folder is searched for the fixed
  // beginning; rfind with position 0 is a test for a prefix. The content is compared as well,
  // because keeping the file aside is of use only if it is unchanged.
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    if (entry.path().filename().string().rfind("records.json.bad-", 0) == 0)
      keptAside = ReadWholeFile(entry.path()) == "{\"version\": 1, \"players\": {\"p1\": ";
  EXPECT_TRUE(keptAside);
  Device device(caFile.string());
  ASSERT_TRUE(device.Connect(backend->Port()));
  // No player could be read from the broken file, so numbering starts at p1 and the backend works
  // as a new one would.
  EXPECT_EQ(CreateAccount(device).id, "p1");
}

// "endMatch" as the cluster calls it, against a match two devices queued for.
class GameBackendEndMatchTest : public GameBackendTest {
 protected:
  // Leaves every test with a match formed at kStart, p1 in the first seat, p2 in the second, and
  // the clock 30 s later. An ASSERT that fails in here keeps the test body from running.
  void SetUp() override {
    auto options = Options();
    options.matchmaking = {2, std::chrono::hours(1)};  // the two devices fill it
    backend = StartBackend(options);
    for (auto* device : {&first, &second}) ASSERT_TRUE(device->Connect(backend->Port()));
    p1 = CreateAccount(first);
    p2 = CreateAccount(second);
    ASSERT_EQ(FindMatch(first), 0);
    ASSERT_EQ(FindMatch(second), 0);
    const auto pushed = first.WaitMatchFound();
    ASSERT_TRUE(pushed);
    matchId = pushed->matchid();
    // Thirty seconds of play.
    now = kStart + 30;
  }

  // A result that is just within every limit: 3 missile_fast are all that each player carried, 100
  // soft is the document's reward for a finished match, and 200 xp is well under the bound for 30
  // s. Tests change one thing in it, so a refusal can be put down to that change.
  protos::EndMatchArgs Played() const {
    protos::EndMatchArgs args;
    for (const auto& [account, won] : {std::pair{&p1, true}, std::pair{&p2, false}}) {
      auto* result = args.add_players();
      result->set_id(account->id);
      result->set_haswon(won);
      result->set_xpgain(200);
      result->set_softcurrencygain(100);
      (*result->mutable_usedconsumables())["missile_fast"] = 3;
    }
    return args;
  }

  // Calls the handler directly, without a cluster. The span points into bytes, which lives until
  // the call has returned.
  velmora::RemoteReply End(const protos::EndMatchArgs& args) {
    const std::string bytes = args.SerializeAsString();
    return backend->EndMatch(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }

  // Declared before the devices, so the connections close first and the backend is destroyed after
  // them.
  std::unique_ptr<GameBackend> backend;
  Device first{caFile.string()}, second{caFile.string()};
  Account p1, p2;
  std::string matchId;
};

// Each of these is refused whole: no seat is booked and the match stays open.
TEST_F(GameBackendEndMatchTest, AResultOutsideTheRosterOrTheRulesIsRefusedAndBooksNothing) {
  // Each case starts from a result that would be accepted and spoils it in one way. The code is
  // the refusal the match server must see.
  struct Case {
    const char* name;
    std::function<void(protos::EndMatchArgs&)> forge;
    std::string code;
  };
  // The place of a stranger matters: p99 in the second seat, after a p1 who has a match, is
  // BAD_REQUEST, while p99 in the first seat is NOT_FOUND. The amounts sit one past their limits
  // where there is one: 8001 xp against 200 * (30 + 10) = 8000, 101 soft against 100, and 4
  // missiles against the 3 carried.
  const Case cases[] = {
      {"a human seat left out", [](protos::EndMatchArgs& a) { a.mutable_players()->RemoveLast(); }, "BAD_REQUEST"},
      {"a player off the roster", [](protos::EndMatchArgs& a) { a.mutable_players(1)->set_id("p99"); }, "BAD_REQUEST"},
      {"a seat named twice", [](protos::EndMatchArgs& a) { *a.add_players() = a.players(1); }, "BAD_REQUEST"},
      {"only strangers", [](protos::EndMatchArgs& a) { a.mutable_players(0)->set_id("p99"); }, "NOT_FOUND"},
      // 30 s at 200 xp a second (the document's scores) and ten end events: 8 000 at most.
      {"xp beyond the rules for 30 s", [](protos::EndMatchArgs& a) { a.mutable_players(0)->set_xpgain(8001); },
       "BAD_REQUEST"},
      {"the forged maximum", [](protos::EndMatchArgs& a) {
         // Every gain in every seat is the largest 32-bit number, so adding them to each other or
         // to a balance in 32 bits would overflow. The refusal must hold here too.
         for (auto& p : *a.mutable_players()) {
           p.set_xpgain(2147483647);
           p.set_softcurrencygain(2147483647);
           p.set_hardcurrencygain(2147483647);
         }
       }, "BAD_REQUEST"},
      {"soft currency beyond the match's reward",
       [](protos::EndMatchArgs& a) { a.mutable_players(1)->set_softcurrencygain(101); }, "BAD_REQUEST"},
      {"any hard currency", [](protos::EndMatchArgs& a) { a.mutable_players(1)->set_hardcurrencygain(1); },
       "BAD_REQUEST"},
      {"a negative gain", [](protos::EndMatchArgs& a) { a.mutable_players(1)->set_xpgain(-40); }, "BAD_REQUEST"},
      {"more missiles than carried",
       [](protos::EndMatchArgs& a) { (*a.mutable_players(0)->mutable_usedconsumables())["missile_fast"] = 4; },
       "BAD_REQUEST"},
      {"an item not carried",
       [](protos::EndMatchArgs& a) { (*a.mutable_players(0)->mutable_usedconsumables())["missile_emp"] = 1; },
       "BAD_REQUEST"},
      {"consumables of 2^31-1", [](protos::EndMatchArgs& a) {
         (*a.mutable_players(1)->mutable_usedconsumables())["missile_fast"] = 2147483647;
         (*a.mutable_players(1)->mutable_usedconsumables())["flare"] = 2147483647;
       }, "BAD_REQUEST"},
  };
  // Whole records from before the first case. Comparing against them after each case also catches
  // a refusal that had already booked the seat in front of the bad one.
  const auto before1 = backend->Record(p1.id), before2 = backend->Record(p2.id);
  ASSERT_TRUE(before1 && before2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    protos::EndMatchArgs args = Played();
    c.forge(args);
    // Made anew for each case, so the line found below belongs to this refusal and not to an
    // earlier one.
    LoggedConsole console;
    const velmora::RemoteReply reply = End(args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.code, c.code);
    EXPECT_TRUE(console.Contains("endMatch"));
    EXPECT_EQ(backend->Record(p1.id), before1);
    EXPECT_EQ(backend->Record(p2.id), before2);
  }
  // The true result is still taken.
  EXPECT_TRUE(End(Played()).ok);
}

// A result formed a moment ago cannot carry a match's worth of xp.
TEST_F(GameBackendEndMatchTest, AResultForAMatchNeverPlayedIsBoundByItsLength) {
  // Takes back the 30 s that SetUp added. The match was formed at kStart, so its length is now
  // zero and only the allowance for the end events is left: 10 * 200 = 2000 xp.
  now = kStart;
  protos::EndMatchArgs args = Played();
  args.mutable_players(0)->set_xpgain(2001);  // no second played: ten end events at 200 each
  EXPECT_EQ(End(args).code, "BAD_REQUEST");
  // Exactly the limit is accepted. It also shows that the refusal just before did not close the
  // match.
  args.mutable_players(0)->set_xpgain(2000);
  EXPECT_TRUE(End(args).ok);
}

// Sent again (the match server retrying), the result gets the first answer and is booked once.
TEST_F(GameBackendEndMatchTest, ARepeatGetsTheFirstAnswerAndBooksNothingMore) {
  // The reply here hides the fixture's device of the same name for the rest of this test.
  const velmora::RemoteReply first = End(Played());
  ASSERT_TRUE(first.ok);
  const auto booked = backend->Record(p1.id);
  ASSERT_TRUE(booked);
  EXPECT_EQ(booked->xp, 200);
  EXPECT_EQ(booked->wins, 1);
  // All 3 missiles were used. The entry stays in the record with 0; if it were removed, at() would
  // throw.
  EXPECT_EQ(booked->consumables.at("missile_fast"), 0);
  const velmora::RemoteReply again = End(Played());
  ASSERT_TRUE(again.ok);
  // The payload must be the same bytes, so the match server is told of the same lootboxes and not
  // of newly issued ones.
  EXPECT_EQ(again.payload, first.payload);
  EXPECT_EQ(backend->Record(p1.id), booked);
}

// The match lives in the records: a restart between formation and the end answers for it.
TEST_F(GameBackendEndMatchTest, ARestartMidMatchStillAnswersForIt) {
  // The stop has to come first. In the assignment below the new backend is started before the old
  // object is destroyed, so without it two running backends would share one records file.
  backend->Stop();
  // These options ask for six seats instead of two. That makes no difference to the match, whose
  // roster was settled when it was formed.
  auto options = Options();
  backend = StartBackend(options);
  protos::GetMatchInfoArgs ask;
  ask.set_matchid(matchId);
  const std::string bytes = ask.SerializeAsString();
  const velmora::RemoteReply info =
      backend->GetMatchInfo(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(info.ok) << info.message;
  protos::GetMatchInfoResponse roster;
  ASSERT_TRUE(roster.ParseFromArray(info.payload.data(), static_cast<int>(info.payload.size())));
  ASSERT_EQ(roster.matchinfo().players_size(), 2);
  EXPECT_EQ(roster.matchinfo().players(0).id(), p1.id);
  // The result is still taken from a backend that did not form the match itself, and both the xp
  // and the loss reach the record.
  ASSERT_TRUE(End(Played()).ok);
  EXPECT_EQ(backend->Record(p2.id)->xp, 200);
  EXPECT_EQ(backend->Record(p2.id)->losses, 1);
}

class GameBackendClusterTest : public GameBackendTest {
 protected:
  // The message servers must be up before ClusterOptions is called, since it asks them for their
  // addresses.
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
    // The match server joins under its own id and type, which differ from the backend's, so calls
    // can be addressed to either side.
    matchServer.Initialize(nats, sd, {"match-1", "game", "{}", "localhost", 0}, velmora::NativeLogLevel::Warn, nullptr);
  }
  // Calls one named server, metagame-1, and waits for its reply. The payload is passed as raw
  // bytes, which lets a test send bytes that are no valid message.
  velmora::RpcResult Call(const std::string& method, const std::string& payload) {
    return matchServer.RpcBlocking("metagame-1", {"metagame", "matchRemote", method},
                                   velmora::Bytes(payload.begin(), payload.end()));
  }

  // Declared before matchServer, so the member of the cluster is destroyed while the servers it
  // talks to still exist.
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
  // Match server and device must agree on the seats, so the roster is compared whole with the one
  // that was pushed.
  EXPECT_EQ(roster.matchinfo().SerializeAsString(), pushed->matchinfo().SerializeAsString());
  EXPECT_EQ(roster.config(), kDocument);
  // What no match formed, and bytes that are no request, are refused.
  ask.set_matchid("match-99");
  EXPECT_EQ(Call("getMatchInfo", ask.SerializeAsString()).code, "NOT_FOUND");
  EXPECT_EQ(Call("getMatchInfo", "\xff\xff").code, "BAD_REQUEST");
  EXPECT_EQ(Call("endMatch", "\x0a\x05\x0a\x03zzz").code, "NOT_FOUND");

  // The clock has stood at kStart since the match formed, so only the allowance for end events
  // applies: 350 xp are within its 2000. p2's haswon is left unset, which in protobuf reads as
  // false and makes it a loss.
  protos::EndMatchArgs end;
  auto* won = end.add_players();
  won->set_id("p1");
  won->set_haswon(true);
  won->set_xpgain(350);
  won->set_softcurrencygain(100);
  (*won->mutable_usedconsumables())["missile_fast"] = 2;
  auto* lost = end.add_players();
  lost->set_id("p2");
  lost->set_xpgain(40);
  lost->set_softcurrencygain(100);
  result = Call("endMatch", end.SerializeAsString());
  ASSERT_TRUE(result.ok) << result.error;
  protos::EndMatchResponse awarded;
  ASSERT_TRUE(awarded.ParseFromArray(result.payload.data(), static_cast<int>(result.payload.size())));
  // There is one entry for each seat, in seat order. The loser's entry has an empty id, meaning no
  // box, so the match server can match entries to players by position.
  ASSERT_EQ(awarded.lootboxes_size(), 2);
  EXPECT_EQ(awarded.lootboxes(0).quality(), "Bronze");
  EXPECT_FALSE(awarded.lootboxes(0).lootboxid().empty());
  EXPECT_TRUE(awarded.lootboxes(1).lootboxid().empty());
  // Sent again, the results are not booked twice.
  result = Call("endMatch", end.SerializeAsString());
  ASSERT_TRUE(result.ok) << result.error;

  // Run once after the booking and once after a restart, with the same expected values both times.
  // backend is captured by reference, so the second run talks to the new one. An ASSERT that fails
  // in here leaves the lambda only, and the test goes on.
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    Device device(caFile.string());
    ASSERT_TRUE(device.Connect(backend->Port()));
    auto [code, p1Now] = LogIn(device, p1.id, p1.token);
    ASSERT_EQ(code, 0);
    // 350 xp reach the second rank and its rewards, not the third.
    EXPECT_EQ(p1Now.playerxp(), 350);
    // 500 to start with, 100 from the match and 50 for reaching r2. Booking the repeated result as
    // well would show here as another 100.
    EXPECT_EQ(p1Now.playersoftcurrency(), 500 + 100 + 50);
    // 25 to start with and the 5 that r2 gives.
    EXPECT_EQ(p1Now.playerhardcurrency(), 25 + 5);
    EXPECT_EQ(p1Now.wins(), 1);
    // The rank it reached filled the tank.
    EXPECT_EQ(p1Now.playerenergy().charges(), 5);
    // No recharge runs: the start is the device's "none", so its next spend starts one.
    EXPECT_EQ(p1Now.playerenergy().freerechargestartedatunix(), kNoRecharge);
    ASSERT_EQ(p1Now.lootboxes_size(), 1);
    EXPECT_EQ(p1Now.lootboxes(0).lootboxid(), awarded.lootboxes(0).lootboxid());
    for (const auto& c : p1Now.consumables())
      if (c.itemid() == "missile_fast") {
        // 2 of the 3 missiles were used.
        EXPECT_EQ(c.amount(), 1);
      }
    auto [code2, p2Now] = LogIn(device, p2.id, p2.token);
    ASSERT_EQ(code2, 0);
    EXPECT_EQ(p2Now.playerxp(), 40);
    // Only the match's 100 on top of 500: 40 xp reach no new rank, so there is no reward and the
    // tank is not filled either.
    EXPECT_EQ(p2Now.playersoftcurrency(), 600);
    EXPECT_EQ(p2Now.losses(), 1);
    EXPECT_EQ(p2Now.lootboxes_size(), 0);
    // The match took a charge of the full tank, which recharges from then on.
    EXPECT_EQ(p2Now.playerenergy().charges(), 4);
    // Spending from a full tank starts the recharge at the time of the match. The step after the
    // restart builds on this start time.
    EXPECT_EQ(p2Now.playerenergy().freerechargestartedatunix(), kStart);
  };
  check("the next login");
  // Both are needed before the second start: it opens the same records file and joins the cluster
  // as the same server.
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
    // The recharge began at kStart and takes 1800 s, so at exactly kStart + 1800 the charge
    // counts: 4 + 1 is the full 5, and the start time goes back to none.
    EXPECT_EQ(p2Later.playerenergy().charges(), 5);
    EXPECT_EQ(p2Later.playerenergy().freerechargestartedatunix(), kNoRecharge);
  }
  // The restart issues no id twice.
  Device third(caFile.string());
  ASSERT_TRUE(third.Connect(backend->Port()));
  EXPECT_EQ(CreateAccount(third).id, "p3");
  // Leaves the cluster while its servers are still running.
  matchServer.Terminate();
}


// The project's data set, as the program serves it.
std::string DataSet() {
  // The path is a macro that the build has to define. If the file cannot be opened the result is
  // an empty string, and a test notices only when that is used as a document.
  std::ifstream in(CORVANTIS_DATA_SET);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One request of the store family and what must follow: the refusal code
// (empty for an answer) and the balances the records hold afterwards.
struct StoreStep {
  const char* what;
  const char* route;
  std::string body;
  // The refusal code to look for in the answer's body. An empty string stands for success, so the
  // loop can tell the two apart by the first character.
  const char* code;
  // Balances after this step and not the change it makes. A refused step therefore repeats the
  // numbers of the one before it.
  std::int64_t soft;
  std::int64_t hard;
  // Sent with the id of the request before it: the same request again.
  bool repeat = false;
};

// Builds a request body in one expression: fill sets the fields of a default message, which is
// then serialized. Args must be named at the call, because it cannot be deduced from a lambda
// passed as std::function.
template <typename Args>
std::string Body(const std::function<void(Args&)>& fill) {
  Args args;
  fill(args);
  return args.SerializeAsString();
}

// Every purchase and equipment route in the order a player meets them, with
// prices from the project's data set: each answer, each refusal code, and
// that a repeated request never charges twice, all read back from the records.
TEST_F(GameBackendTest, PurchasesAndEquipmentChargeTheDataSetsPricesOnce) {
  GameBackendOptions options = Options();
  options.document = DataSet();
  options.starting.soft = 5000;
  options.starting.hard = 50;
  // A fixed seed makes the draws repeatable. The checks still use ranges and the answer itself, so
  // they do not depend on what this seed happens to give.
  options.lootboxSeed = 7;
  auto backend = StartBackend(options);
  Device device(caFile.string());
  ASSERT_TRUE(device.Connect(backend->Port()));
  const Account account = CreateAccount(device);

  // One small builder for each kind of request keeps the table readable. They capture id by
  // reference, which is fine because Body calls the lambda before it returns.
  auto product = [](const char* id) { return Body<protos::DirectPurchaseArgs>([&](auto& a) { a.set_productid(id); }); };
  auto aircraft = [](const char* id) { return Body<protos::PurchaseAircraftArgs>([&](auto& a) { a.set_aircraftid(id); }); };
  auto select = [](const char* id) { return Body<protos::SelectAircraftArgs>([&](auto& a) { a.set_aircraftid(id); }); };
  auto upgrade = [](const char* id) {
    return Body<protos::PurchaseAircraftUpgradeArgs>([&](auto& a) { a.set_upgradeid(id); });
  };
  auto claim = [](const char* id) { return Body<protos::ClaimAircraftUpgradeArgs>([&](auto& a) { a.set_upgradeid(id); }); };
  auto decal = [](const char* id) { return Body<protos::PurchaseDecalArgs>([&](auto& a) { a.set_decalid(id); }); };
  auto pickDecal = [](const char* id) { return Body<protos::SelectDecalArgs>([&](auto& a) { a.set_decalid(id); }); };
  auto paint = [](const char* id) { return Body<protos::PurchasePaintJobArgs>([&](auto& a) { a.set_paintjobid(id); }); };
  auto pickPaint = [](const char* id) { return Body<protos::SelectPaintJobArgs>([&](auto& a) { a.set_paintjobid(id); }); };
  auto name = [](const char* text) { return Body<protos::ChangeNameArgs>([&](auto& a) { a.set_name(text); }); };
  const char* ok = "";
  // The order matters, as each row starts from what the rows above left. Soft goes 5000, 4800
  // after the flares, 2300 after aircraft_b, 2000 after the wings. aircraft_b also raises the tier
  // to 2, so the star costs 200 + 50 = 250 and leaves 1750. Hard falls from 50 by 5, 12, 10 and 20
  // to 3, too little for the skin at 25. A row put in between shifts all the balances below it.
  const StoreStep steps[] = {
      {"unknown product", BackendRoutes::PurchaseDirectPurchase, product("nope"), "CV-PURC-000", 5000, 50},
      {"flares pack, 200 soft", BackendRoutes::PurchaseDirectPurchase, product("consumable.flare.pack"), ok, 4800, 50},
      {"the same request again", BackendRoutes::PurchaseDirectPurchase, product("consumable.flare.pack"), ok, 4800, 50, true},
      {"aircraft_b, 2500 soft, tier 2", BackendRoutes::PurchasePurchaseAircraft, aircraft("aircraft_b"), ok, 2300, 50},
      {"aircraft_b again", BackendRoutes::PurchasePurchaseAircraft, aircraft("aircraft_b"), "CV-409", 2300, 50},
      {"no such aircraft", BackendRoutes::PurchasePurchaseAircraft, aircraft("aircraft_z"), "CV-404", 2300, 50},
      {"select one not owned", BackendRoutes::AircraftSelectAircraft, select("aircraft_z"), "CV-409", 2300, 50},
      {"upgrade skipping a level", BackendRoutes::PurchasePurchaseAircraftUpgrade, upgrade("aircraft_a:Wings:3"),
       "CV-404", 2300, 50},
      {"upgrade wings, 300 soft", BackendRoutes::PurchasePurchaseAircraftUpgrade, upgrade("aircraft_a:Wings:2"), ok,
       2000, 50},
      {"the same upgrade again", BackendRoutes::PurchasePurchaseAircraftUpgrade, upgrade("aircraft_a:Wings:2"),
       "CV-409", 2000, 50},
      {"claimed before it is ready", BackendRoutes::DeliveryClaimAircraftUpgrade, claim("aircraft_a:Wings:2"), "CV-409",
       2000, 50},
      {"select aircraft_b", BackendRoutes::AircraftSelectAircraft, select("aircraft_b"), ok, 2000, 50},
      {"decal star, 200 + 50 a tier", BackendRoutes::PurchasePurchaseDecal, decal("decal_star"), ok, 1750, 50},
      {"decal star again", BackendRoutes::PurchasePurchaseDecal, decal("decal_star"), "CV-409", 1750, 50},
      {"decal wings", BackendRoutes::PurchasePurchaseDecal, decal("decal_wings"), ok, 1600, 50},
      {"decal shark, 5 hard", BackendRoutes::PurchasePurchaseDecal, decal("decal_shark"), ok, 1600, 45},
      {"decal skull, 12 hard", BackendRoutes::PurchasePurchaseDecal, decal("decal_skull"), ok, 1600, 33},
      {"select star", BackendRoutes::DecalSelectDecal, pickDecal("decal_star"), ok, 1600, 33},
      {"select wings", BackendRoutes::DecalSelectDecal, pickDecal("decal_wings"), ok, 1600, 33},
      {"select shark", BackendRoutes::DecalSelectDecal, pickDecal("decal_shark"), ok, 1600, 33},
      {"a fourth decal is past the limit", BackendRoutes::DecalSelectDecal, pickDecal("decal_skull"), "CV-409", 1600, 33},
      {"deselect wings", BackendRoutes::DecalDeselectDecal, pickDecal("decal_wings"), ok, 1600, 33},
      {"now the fourth fits", BackendRoutes::DecalSelectDecal, pickDecal("decal_skull"), ok, 1600, 33},
      {"paint job camo, 10 hard", BackendRoutes::PurchasePurchasePaintJob, paint("pattern_camo"), ok, 1600, 23},
      {"camo again for the same aircraft", BackendRoutes::PurchasePurchasePaintJob, paint("pattern_camo"), "CV-409",
       1600, 23},
      {"select a paint job not owned", BackendRoutes::PaintJobSelect, pickPaint("pattern_stripes"), "CV-409", 1600, 23},
      {"unselect camo", BackendRoutes::PaintJobUnselect, pickPaint("pattern_camo"), ok, 1600, 23},
      {"select camo", BackendRoutes::PaintJobSelect, pickPaint("pattern_camo"), ok, 1600, 23},
      {"name change, 20 hard", BackendRoutes::PurchasePurchaseNameChange, name("Ace"), ok, 1600, 3},
      {"the same name again", BackendRoutes::PurchasePurchaseNameChange, name("Ace"), ok, 1600, 3},
      {"another name, not affordable", BackendRoutes::PurchasePurchaseNameChange, name("Bee"), "CV-CURR-000", 1600, 3},
      {"gold skin, 25 hard, not affordable", BackendRoutes::PurchasePurchasePaintJob, paint("skin_kestrel_gold"),
       "CV-CURR-000", 1600, 3},
      {"open a lootbox not owned", BackendRoutes::PurchasePurchaseLootboxInstantOpen,
       Body<protos::PurchaseLootboxInstantOpenArgs>([](auto& a) { a.set_lootboxid("lb-1"); }), "CV-409", 1600, 3},
      {"consume 3 flares", BackendRoutes::ConsumableConsume,
       Body<protos::ConsumeConsumablesArgs>([](auto& a) { (*a.mutable_usedconsumables())["flare"] = 3; }), ok, 1600, 3},
  };
  for (const StoreStep& step : steps) {
    SCOPED_TRACE(step.what);
    // A repeat goes out under the id of the request before it, and that is how the backend knows
    // it from a second purchase. It must therefore directly follow the row it repeats.
    const auto [code, body] = step.repeat ? device.Repeat(step.route, step.body) : device.Request(step.route, step.body);
    if (*step.code) {
      EXPECT_EQ(code, framework_code::ServerError);
      EXPECT_NE(body.find(step.code), std::string::npos) << body;
    } else {
      EXPECT_EQ(code, 0) << body;
    }
    // Read after refused steps too: a refusal must leave both balances as they were.
    const auto record = backend->Record(account.id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->soft, step.soft);
    EXPECT_EQ(record->hard, step.hard);
  }

  // Once its time has come the upgrade is claimed, and only once.
  now += 600;
  // The same claim was refused in the table when no time had passed. 600 s after the purchase it
  // is accepted, and the second try finds nothing left to claim.
  EXPECT_EQ(device.Request(BackendRoutes::DeliveryClaimAircraftUpgrade, claim("aircraft_a:Wings:2")).first, 0);
  EXPECT_EQ(device.Request(BackendRoutes::DeliveryClaimAircraftUpgrade, claim("aircraft_a:Wings:2")).first,
            framework_code::ServerError);

  // A lootbox bought is opened at once: its answer is what the records gained.
  const auto [code, body] = device.Request(BackendRoutes::PurchasePurchaseLootbox,
                                           Body<protos::PurchaseLootboxArgs>([](auto& a) { a.set_qualityid("Bronze"); }));
  ASSERT_EQ(code, 0);
  protos::PurchaseLootboxResponse opened;
  ASSERT_TRUE(opened.ParseFromString(body));
  EXPECT_GE(opened.rewards().soft(), 50);
  EXPECT_LE(opened.rewards().soft(), 150);
  // The same request again is told what the first was, and neither charged nor granted again.
  const auto [repeatCode, repeated] = device.Repeat(BackendRoutes::PurchasePurchaseLootbox,
                                               Body<protos::PurchaseLootboxArgs>([](auto& a) { a.set_qualityid("Bronze"); }));
  ASSERT_EQ(repeatCode, 0);
  // The body must be the same bytes. If a second box had been drawn, its contents would probably
  // differ and the balances below would be off by another 300.
  EXPECT_EQ(repeated, body);
  std::int32_t drawn = 0;
  for (const auto& [item, amount] : opened.rewards().consumables()) drawn += amount;
  // However the draw falls, the amounts of the consumables add up to two.
  EXPECT_EQ(drawn, 2);

  const auto record = backend->Record(account.id);
  ASSERT_TRUE(record);
  // 1600 from the table, minus the box's price of 300, plus what the box gave. Taking the gain
  // from the answer proves that the player was told what was really booked.
  EXPECT_EQ(record->soft, 1600 - 300 + opened.rewards().soft());
  EXPECT_EQ(record->hard, 3 + opened.rewards().hard());
  // 5 to start with, 10 from the pack and 3 consumed leave 12, once any flares from the box are
  // taken off. count comes first because at() on a protobuf map must not be asked for a missing
  // key.
  EXPECT_EQ(record->consumables.at("flare") - (opened.rewards().consumables().count("flare") ? opened.rewards().consumables().at("flare") : 0),
            5 + 10 - 3);
  EXPECT_EQ(record->name, "Ace");
  // Buying the name Ace a second time was answered as a success, but it counts as no change and
  // cost nothing.
  EXPECT_EQ(record->nameChanges, 1);
  EXPECT_EQ(record->tier, 2);

  // The next login shows it all.
  Device again(caFile.string());
  ASSERT_TRUE(again.Connect(backend->Port()));
  auto [login, snapshot] = LogIn(again, account.id, account.token);
  ASSERT_EQ(login, 0);
  EXPECT_EQ(snapshot.tier(), 2);
  ASSERT_EQ(snapshot.aircrafts_size(), 2);
  for (const protos::Aircraft& owned : snapshot.aircrafts()) {
    // Exactly one aircraft may be selected, the one chosen in the table. The upgrade went to
    // aircraft_a, so its wings are at level 2 and those of aircraft_b at level 1.
    EXPECT_EQ(owned.selected(), owned.aircraftid() == "aircraft_b");
    EXPECT_EQ(owned.upgrades().at("Wings"), owned.aircraftid() == "aircraft_a" ? 2 : 1);
  }
  // The wings were claimed, so their delivery must no longer be listed.
  EXPECT_EQ(snapshot.pendingdeliveries_size(), 0);
  int selectedDecals = 0;
  for (const protos::Decal& owned : snapshot.decals()) selectedDecals += owned.selected() ? 1 : 0;
  // Four decals owned and three selected: wings was taken off to make room for skull, but stays
  // owned.
  EXPECT_EQ(snapshot.decals_size(), 4);
  EXPECT_EQ(selectedDecals, 3);
  ASSERT_EQ(snapshot.paintjobs_size(), 1);
  EXPECT_TRUE(snapshot.paintjobs(0).selected());
  // A paint job belongs to the aircraft that was selected when it was bought, here aircraft_b.
  EXPECT_EQ(snapshot.paintjobs(0).aircraftid(), "aircraft_b");

  // The consumables route reads the same records.
  const auto [listed, list] = device.Request(BackendRoutes::ConsumableGetConsumables, "null");
  ASSERT_EQ(listed, 0);
  protos::GetConsumablesResponse consumables;
  ASSERT_TRUE(consumables.ParseFromString(list));
  std::map<std::string, std::int32_t> held;
  for (const protos::Consumable& item : consumables.consumables()) held[item.itemid()] = item.amount();
  // The maps are compared whole, so the route has to list items with an amount of 0 if the record
  // has them.
  EXPECT_EQ(held, record->consumables);

  // A new request for the same product is a new purchase.
  ASSERT_EQ(device.Request(BackendRoutes::PurchaseDirectPurchase, product("consumable.flare.pack")).first, 0);
  // The body is the one from the table, but the request has a new id, so 200 is charged again.
  EXPECT_EQ(backend->Record(account.id)->soft, record->soft - 200);
}

// Request ids start again with each connection and connections with each
// run: the same numbers after a restart are a new purchase.
TEST_F(GameBackendTest, TheSameRequestNumbersInAnotherRunAreANewPurchase) {
  GameBackendOptions options = Options();
  options.document = DataSet();
  const std::string pack = Body<protos::DirectPurchaseArgs>([](auto& a) { a.set_productid("consumable.flare.pack"); });
  auto backend = StartBackend(options);
  Account account;
  {
    Device device(caFile.string());
    ASSERT_TRUE(device.Connect(backend->Port()));
    account = CreateAccount(device);
    // This is request 2 of its connection, after the account's creation. In the second run the
    // login is request 1 and the purchase is request 2 again, with the same body and the same
    // player, so only the run tells the two apart.
    ASSERT_EQ(device.Request(BackendRoutes::PurchaseDirectPurchase, pack).first, 0);
  }
  // Stopped before the next line starts a second backend on the same file, because the old object
  // is destroyed only after the new one has started.
  backend->Stop();
  backend = StartBackend(options);
  Device device(caFile.string());
  ASSERT_TRUE(device.Connect(backend->Port()));
  ASSERT_EQ(LogIn(device, account.id, account.token).first, 0);
  ASSERT_EQ(device.Request(BackendRoutes::PurchaseDirectPurchase, pack).first, 0);
  // Both packs are paid for: 500 - 400 = 100. If the second had been taken for a repeat, 300 would
  // be left and the flares would stand at 15 instead of 25.
  EXPECT_EQ(backend->Record(account.id)->soft, 500 - 2 * 200);
  EXPECT_EQ(backend->Record(account.id)->consumables.at("flare"), 5 + 2 * 10);
}

// A player whose wait for an upgrade is skipped pays by the time left, in hard currency.
TEST_F(GameBackendTest, SkippingAnUpgradesDeliveryCostsTheTimeLeft) {
  GameBackendOptions options = Options();
  options.document = DataSet();
  options.starting.hard = 50;
  auto backend = StartBackend(options);
  Device device(caFile.string());
  ASSERT_TRUE(device.Connect(backend->Port()));
  const Account account = CreateAccount(device);
  // The same bytes go to the purchase route and to the one that skips the wait, as both tell the
  // upgrade by its id.
  const std::string id = Body<protos::PurchaseAircraftUpgradeArgs>([](auto& a) { a.set_upgradeid("aircraft_a:Turbo:2"); });
  EXPECT_EQ(device.Request(BackendRoutes::PurchasePurchaseAircraftUpgradeSkipDeliveryTime, id).first,
            framework_code::ServerError);  // nothing on its way
  ASSERT_EQ(device.Request(BackendRoutes::PurchasePurchaseAircraftUpgrade, id).first, 0);
  // The upgrade takes 600 s, so 500 s are left to pay for.
  now += 100;
  const auto [code, body] = device.Request(BackendRoutes::PurchasePurchaseAircraftUpgradeSkipDeliveryTime, id);
  ASSERT_EQ(code, 0) << body;
  protos::ClaimAircraftUpgradeResponse skipped;
  ASSERT_TRUE(skipped.ParseFromString(body));
  EXPECT_EQ(skipped.upgrades().at("Turbo"), 2);
  SkipDeliveryCostData costs;
  // The price is worked out from the same data set the backend serves, so new prices in the data
  // need no change here.
  ASSERT_TRUE(costs.LoadFrom(OrderedJson::parse(DataSet())));
  const auto record = backend->Record(account.id);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->hard, 50 - costs.CalculateCost(500.0f));
  // The soft price of 300 was paid when the upgrade was bought; the skip is paid in hard currency
  // only.
  EXPECT_EQ(record->soft, 500 - 300);
  // The delivery is gone from the record, so the upgrade cannot be claimed a second time later on.
  EXPECT_TRUE(record->deliveries.empty());
  // Skipped once: a repeat finds nothing on its way and charges nothing.
  EXPECT_EQ(device.Request(BackendRoutes::PurchasePurchaseAircraftUpgradeSkipDeliveryTime, id).first,
            framework_code::ServerError);
  EXPECT_EQ(backend->Record(account.id)->hard, record->hard);
}


// A player of the records with three lootboxes, logged in on a fresh device.
class GameBackendInventoryTest : public GameBackendTest {
 protected:
  // The player is put into a JSON records file that the backend imports as it starts. This gives
  // lootboxes with known ids and balances that no sequence of requests would have to build up
  // first.
  void SetUp() override {
    BackendRecordsData old;
    old.nextPlayer = 8;
    PlayerRecord record;
    record.id = "p7";
    record.name = "Pilot 7";
    record.tokenSha256 = Sha256Hex("token-7");
    record.soft = 100;
    record.hard = 30;
    // A full tank by the data set's limit, so that the first charge spent starts a recharge.
    record.energy = 5;
    record.aircraftId = "aircraft_a";
    // Two qualities under fixed ids, which the tests name directly. None of them has its delivery
    // started.
    record.lootboxes = {{"lb-1", "Bronze"}, {"lb-2", "Silver"}, {"lb-3", "Bronze"}};
    old.players[record.id] = record;
    // Written before the start, as the import happens only then.
    ASSERT_TRUE(WriteFileAtomic(folder / "records.json", BackendRecords::Serialize(old)));
    GameBackendOptions options = Options();
    options.document = DataSet();
    options.lootboxSeed = 11;
    backend = StartBackend(options);
    device = std::make_unique<Device>(caFile.string());
    ASSERT_TRUE(device->Connect(backend->Port()));
    ASSERT_EQ(LogIn(*device, "p7", "token-7").first, 0);
  }

  // The answer's code and body; a refusal must carry `refusal`.
  std::string Ask(const char* route, const std::string& body, const char* refusal = nullptr) {
    // The checks are EXPECT, so a wrong answer is reported with its route and the test goes on.
    // The body is returned for a refusal as well as for an answer.
    const auto [code, answer] = device->Request(route, body);
    if (refusal) {
      EXPECT_EQ(code, framework_code::ServerError) << route;
      EXPECT_NE(answer.find(refusal), std::string::npos) << route << ": " << answer;
    } else {
      EXPECT_EQ(code, 0) << route << ": " << answer;
    }
    return answer;
  }
  // Reads the record afresh on every call. If the player were missing, a default record makes the
  // comparisons fail instead of reading from an empty optional.
  PlayerRecord Stored() { return backend->Record("p7").value_or(PlayerRecord{}); }

  // Before the device, so the connection is closed before the backend is destroyed.
  std::unique_ptr<GameBackend> backend;
  std::unique_ptr<Device> device;
};

// Also used for the claim route, which reads the lootbox id from the same bytes. The two messages
// must go on agreeing on that field.
std::string BoxArgs(const char* id) {
  return Body<protos::StartLootboxDeliveryArgs>([&](auto& a) { a.set_lootboxid(id); });
}

// One delivery at a time by the backend's clock; rewards drawn and booked once.
TEST_F(GameBackendInventoryTest, LootboxesAreDeliveredOneAtATimeAndClaimedOnce) {
  protos::GetLootboxesResponse owned;
  ASSERT_TRUE(owned.ParseFromString(Ask(BackendRoutes::LootboxGetLootboxes, "null")));
  EXPECT_EQ(owned.lootboxes_size(), 3);
  Ask(BackendRoutes::LootboxClaimLootboxRewards, BoxArgs("lb-1"), "CV-409");  // not started
  protos::StartLootboxDeliveryResponse started, repeated;
  ASSERT_TRUE(started.ParseFromString(Ask(BackendRoutes::LootboxStartLootboxDelivery, BoxArgs("lb-1"))));
  // A Bronze box of the data set takes 900 s, counted by the backend's clock.
  EXPECT_EQ(started.readyat(), kStart + 900);
  now += 10;
  ASSERT_TRUE(repeated.ParseFromString(Ask(BackendRoutes::LootboxStartLootboxDelivery, BoxArgs("lb-1"))));
  // 10 s have passed between the two requests. An equal time shows that asking again neither
  // starts the delivery over nor puts it off.
  EXPECT_EQ(repeated.readyat(), started.readyat());
  Ask(BackendRoutes::LootboxStartLootboxDelivery, BoxArgs("lb-2"), "CV-409");  // one at a time
  Ask(BackendRoutes::LootboxStartLootboxDelivery, BoxArgs("lb-9"), "CV-409");  // not owned
  Ask(BackendRoutes::LootboxClaimLootboxRewards, BoxArgs("lb-1"), "CV-409");   // not ready
  // A login meanwhile shows the delivery under the box's id.
  Device other(caFile.string());
  ASSERT_TRUE(other.Connect(backend->Port()));
  const auto login = LogIn(other, "p7", "token-7");
  ASSERT_EQ(login.second.pendingdeliveries_size(), 1);
  EXPECT_EQ(login.second.pendingdeliveries(0).itemid(), "lb-1");
  // The login gives a start and a length where the start route gave an end. The two must describe
  // the same moment, or the device would show the wrong countdown.
  EXPECT_EQ(login.second.pendingdeliveries(0).createdatunix() + login.second.pendingdeliveries(0).delivertime(),
            started.readyat());

  // Set to the ready time itself, not past it: the box can be claimed from that very second.
  now = started.readyat();
  protos::ClaimLootboxRewardsResponse claimed;
  ASSERT_TRUE(claimed.ParseFromString(Ask(BackendRoutes::LootboxClaimLootboxRewards, BoxArgs("lb-1"))));
  EXPECT_GE(claimed.rewards().soft(), 50);
  EXPECT_LE(claimed.rewards().soft(), 150);
  const PlayerRecord after = Stored();
  // The record holds 100 plus exactly what the answer named.
  EXPECT_EQ(after.soft, 100 + claimed.rewards().soft());
  EXPECT_EQ(after.hard, 30 + claimed.rewards().hard());
  EXPECT_EQ(after.lootboxes.size(), 2u);
  Ask(BackendRoutes::LootboxClaimLootboxRewards, BoxArgs("lb-1"), "CV-409");
  // The refused second claim must not have paid either.
  EXPECT_EQ(Stored().soft, after.soft);
  // The next may start now.
  Ask(BackendRoutes::LootboxStartLootboxDelivery, BoxArgs("lb-2"));

  // Opened at once for the cost of its whole delivery time; a repeat finds it gone.
  SkipDeliveryCostData costs;
  // The expected price comes from the served data set, for the full 900 s, because lb-3 has not
  // been started.
  ASSERT_TRUE(costs.LoadFrom(OrderedJson::parse(DataSet())));
  const std::string open = Body<protos::PurchaseLootboxInstantOpenArgs>([](auto& a) { a.set_lootboxid("lb-3"); });
  // lb-2 is on its way at this point. Opening a box at once does not count as a second delivery,
  // so it is allowed.
  Ask(BackendRoutes::PurchasePurchaseLootboxInstantOpen, open);
  const PlayerRecord opened = Stored();
  EXPECT_EQ(opened.lootboxes.size(), 1u);
  // Not an exact sum, because the box may itself give hard currency; the bound leaves room for 1.
  EXPECT_LE(opened.hard, after.hard - costs.CalculateCost(900.0f) + 1);
  // The box is gone after the first request, so a second one with a new id is refused and the
  // balance stays.
  Ask(BackendRoutes::PurchasePurchaseLootboxInstantOpen, open, "CV-409");
  EXPECT_EQ(Stored().hard, opened.hard);
}

// Follows the tank and the hard currency through a fixed row of requests, then walks the clock
// over a day border for the free item. The two halves do not disturb each other: refills take hard
// currency, the free item gives soft.
TEST_F(GameBackendInventoryTest, FuelRoutesAndTheDailyFreeItem) {
  Ask(BackendRoutes::EnergyDecreaseEnergy, "null");
  // 5 - 1 = 4, and as the tank was full until now, the recharge starts at the present time.
  EXPECT_EQ(Stored().energy, 4);
  EXPECT_EQ(Stored().energyRechargeStartedAt, kStart);
  Ask(BackendRoutes::EnergyEmpty, "null");
  EXPECT_EQ(Stored().energy, 0);
  Ask(BackendRoutes::EnergyBuyRefill, "null");  // 10 hard
  EXPECT_EQ(Stored().energy, 5);
  EXPECT_EQ(Stored().hard, 20);
  // Two more refills take the last 20 hard, one after the other, though the tank is already full.
  // The fourth finds 0 and is refused.
  Ask(BackendRoutes::EnergyBuyRefill, "null");
  Ask(BackendRoutes::EnergyBuyRefill, "null");
  Ask(BackendRoutes::EnergyBuyRefill, "null", "CV-CURR-000");
  EXPECT_EQ(Stored().hard, 0);

  // claimedBefore is what the item says before the claim is tried, and soft is the balance after
  // it.
  struct Day {
    std::int64_t at;
    bool claimedBefore;
    const char* claim;  // the refusal, or null
    std::int64_t soft;
  };
  // The first day border after kStart. kStart lies on one itself, so this is kStart + 86400.
  const std::int64_t midnight = kStart - kStart % 86400 + 86400;
  // The rows must stay in order of time. The first claim takes 100 soft to 200; a minute later and
  // in the last second of the day it is refused; at midnight exactly the item is new and takes it
  // to 300.
  const Day days[] = {{kStart, false, nullptr, 200},
                      {kStart + 60, true, "CV-409", 200},
                      {midnight - 1, true, "CV-409", 200},
                      {midnight, false, nullptr, 300},
                      {midnight + 5, true, "CV-409", 300}};
  for (const Day& day : days) {
    SCOPED_TRACE(day.at);
    now = day.at;
    protos::FreeItem item;
    ASSERT_TRUE(item.ParseFromString(Ask(BackendRoutes::FreeItemGet, "null")));
    EXPECT_EQ(item.claimed(), day.claimedBefore);
    EXPECT_EQ(item.type(), "soft");
    // The time shown is the start of the current day, whether or not the item has been claimed.
    EXPECT_EQ(item.refreshedat(), day.at - day.at % 86400);
    Ask(BackendRoutes::FreeItemClaim, "null", day.claim);
    EXPECT_EQ(Stored().soft, day.soft);
  }
}


// The player's own routes, in one table: each answer or refusal and the records after it.
TEST_F(GameBackendInventoryTest, PlayerRoutesChangeOnlyWhatTheyMayAndNameChangesPastTheFreeOnesCost) {
  auto name = [](const char* text) { return Body<protos::ChangeNameArgs>([&](auto& a) { a.set_name(text); }); };
  auto flag = [](const char* code) { return Body<protos::ChangeFlagArgs>([&](auto& a) { a.set_countrycode(code); }); };
  // name, nameChanges and hard are what the record must hold after the step, so a refused step
  // repeats the values above it.
  struct Step {
    const char* what;
    const char* route;
    std::string body;
    const char* refusal;
    const char* name;
    std::int32_t nameChanges;
    std::int64_t hard;
  };
  // The rows build on each other. Two changes are free, the third takes 20 of the 30 hard, and the
  // fourth cannot be paid from the 10 that are left. Sending the current name again is answered
  // but uses up no free change. A refused name must leave name, count and balance alone, on the
  // free route and on the bought one.
  const Step steps[] = {
      {"a first free change", BackendRoutes::PlayerChangeName, name("Ace"), nullptr, "Ace", 1, 30},
      {"the same name again", BackendRoutes::PlayerChangeName, name("Ace"), nullptr, "Ace", 1, 30},
      {"a second free change", BackendRoutes::PlayerChangeName, name("Bee"), nullptr, "Bee", 2, 30},
      {"a third costs name.change", BackendRoutes::PlayerChangeName, name("Cat"), nullptr, "Cat", 3, 10},
      {"a fourth is not affordable", BackendRoutes::PlayerChangeName, name("Dog"), "CV-CURR-000", "Cat", 3, 10},
      {"an empty name", BackendRoutes::PlayerChangeName, name(""), "CV-400", "Cat", 3, 10},
      {"a name of control characters", BackendRoutes::PlayerChangeName, name("a\nb"), "CV-400", "Cat", 3, 10},
      // A bought name keeps the same rule (refused before any price is looked at).
      {"a bought name with a newline", BackendRoutes::PurchasePurchaseNameChange, name("Cat\nCV-404"), "CV-400", "Cat", 3, 10},
      {"a bought name with a control byte", BackendRoutes::PurchasePurchaseNameChange, name("C\x01t"), "CV-400", "Cat", 3, 10},
      {"a bought name of 33 bytes", BackendRoutes::PurchasePurchaseNameChange, name("abcdefghijklmnopqrstuvwxyz0123456"),
       "CV-400", "Cat", 3, 10},
      {"a flag", BackendRoutes::PlayerChangeFlag, flag("DE"), nullptr, "Cat", 3, 10},
      {"not a country code", BackendRoutes::PlayerChangeFlag, flag("x';--"), "CV-400", "Cat", 3, 10},
      {"experience without --cheats", BackendRoutes::PlayerChangeXP,
       Body<protos::ChangeXPArgs>([](auto& a) { a.set_xp(5000); }), "CV-403", "Cat", 3, 10},
      {"onboarding", BackendRoutes::PlayerUpdateOnboarding,
       Body<protos::UpdateOnboardingArgs>([](auto& a) { (*a.mutable_onboarding())["hangar"] = 1; }), nullptr, "Cat", 3,
       10},
      {"a switch to an account not linked", BackendRoutes::PlayerPreSwitchAccountStep,
       Body<protos::SwitchAccountArgs>([](auto& a) { a.set_playerid("p1"); }), "CV-403", "Cat", 3, 10},
      {"the profile of nobody", BackendRoutes::PlayerGetProfile,
       Body<protos::GetProfileArgs>([](auto& a) { a.set_playerid("p99"); }), "CV-404", "Cat", 3, 10},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Ask(step.route, step.body, step.refusal);
    const PlayerRecord record = Stored();
    EXPECT_EQ(record.name, step.name);
    EXPECT_EQ(record.nameChanges, step.nameChanges);
    EXPECT_EQ(record.hard, step.hard);
    // Checked after every step, since the attempt to set 5000 xp on a backend without cheats must
    // leave no trace.
    EXPECT_EQ(record.xp, 0);
  }
  EXPECT_EQ(Stored().flagId, "DE");
  // The whole map is compared, so the update must not add steps the device did not send.
  EXPECT_EQ(Stored().onboarding, (std::map<std::string, std::int32_t>{{"hangar", 1}}));

  // Any player's profile, as another device reads it.
  Device other(caFile.string());
  ASSERT_TRUE(other.Connect(backend->Port()));
  // The profile is read by a device logged in as a different player, which shows that it is open
  // to others and not just to its owner.
  CreateAccount(other);
  const auto [code, body] =
      other.Request(BackendRoutes::PlayerGetProfile, Body<protos::GetProfileArgs>([](auto& a) { a.set_playerid("p7"); }));
  ASSERT_EQ(code, 0);
  protos::Profile profile;
  ASSERT_TRUE(profile.ParseFromString(body));
  EXPECT_EQ(profile.playername(), "Cat");
  EXPECT_EQ(profile.playerflagid(), "DE");
  // The seeded record named an aircraft only as the one flown. The import made it an owned one,
  // and that is what the profile lists.
  ASSERT_EQ(profile.aircrafts_size(), 1);
  EXPECT_EQ(profile.aircrafts(0).aircraftid(), "aircraft_a");
  // The next login brings the flag and the onboarding back.
  const auto login = LogIn(other, "p7", "token-7");
  // The same device now logs in as p7 and is given the changed values, so they were stored and not
  // merely kept for the other connection.
  EXPECT_EQ(login.second.playerflagid(), "DE");
  EXPECT_EQ(login.second.playeronboarding().at("hangar"), 1);
}

// An id sent with a line break writes one log line, not a forged second one,
// in each family of routes that logs the ids it was sent.
TEST_F(GameBackendInventoryTest, AnIdWithALineBreakIsLoggedOnOneLine) {
  // After the line break the text looks like the start of a refusal. Written out raw, it would
  // stand on a line of its own that no refusal had produced.
  const std::string forged = "x\nCV-404 forged";
  const struct {
    const char* route;
    std::string body;
  } cases[] = {
      {BackendRoutes::AircraftSelectAircraft, Body<protos::SelectAircraftArgs>([&](auto& a) { a.set_aircraftid(forged); })},
      {BackendRoutes::PurchaseDirectPurchase, Body<protos::DirectPurchaseArgs>([&](auto& a) { a.set_productid(forged); })},
      {BackendRoutes::QuestsClaimQuest, Body<protos::ClaimQuestArgs>([&](auto& a) { a.set_questid(forged); })},
      {BackendRoutes::PlayerChangeFlag, Body<protos::ChangeFlagArgs>([&](auto& a) { a.set_countrycode(forged); })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    LoggedConsole console;
    {
      // Empties the backend's own log so that lines of the earlier cases are not counted. Taken in
      // a block of its own, because the sink needs the mutex while the request runs.
      std::lock_guard lock(logMutex);
      log.clear();
    }
    // Every one of these ids is refused; which code is used does not matter here.
    EXPECT_NE(device->Request(c.route, c.body).first, 0);
    std::vector<std::string> lines;
    // There are two places a line can go, the console and the sink set in StartBackend. Both are
    // collected, so the check does not depend on which one a family of routes uses.
    for (const auto& line : console.capture.Lines()) lines.push_back(line.text);
    {
      std::lock_guard lock(logMutex);
      lines.insert(lines.end(), log.begin(), log.end());
    }
    // The logger adds a line of its own fields; the id must add none.
    int naming = 0;
    for (const std::string& text : lines) {
      // One log entry may hold several physical lines, so it is split the way a reader of the file
      // would see it.
      std::istringstream physical(text);
      for (std::string line; std::getline(physical, line);) {
        // rfind with position 0 returns 0 only when the line begins with the text, so a refusal
        // code in the middle of a line is fine.
        EXPECT_NE(line.rfind("CV-404", 0), 0u) << line;
        if (line.find("forged") != std::string::npos) ++naming;
      }
    }
    // Exactly one: the id has to be logged, so zero is a failure too, and it must not be spread
    // over or repeated on other lines.
    EXPECT_EQ(naming, 1);
  }
}

// The counterpart to the refusal in the table of player routes: the same request changes the
// record once the backend is started with cheats. Other tests here use this to put players at a
// given xp.
TEST_F(GameBackendTest, ABackendRunWithCheatsSetsExperience) {
  GameBackendOptions options = Options();
  options.cheats = true;
  auto backend = StartBackend(options);
  Device device(caFile.string());
  ASSERT_TRUE(device.Connect(backend->Port()));
  const Account account = CreateAccount(device);
  EXPECT_EQ(device.Request(BackendRoutes::PlayerChangeXP, Body<protos::ChangeXPArgs>([](auto& a) { a.set_xp(900); })).first, 0);
  EXPECT_EQ(backend->Record(account.id)->xp, 900);
}


// A won match advances the winner's quest and pushes it; a quest and the
// chest are claimed once each; the development routes need --cheats.
TEST_F(GameBackendEndMatchTest, AWonMatchAdvancesTheQuestWhichIsClaimedOnceAndFillsTheChest) {
  protos::GetQuestsResponse quests;
  // The body is the text null, as the route takes no arguments.
  auto [code, body] = first.Request(BackendRoutes::QuestsGetQuests, "null");
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(quests.ParseFromString(body));
  ASSERT_EQ(quests.activequests_size(), 2);
  std::string winQuest;
  for (const protos::Quest& quest : quests.activequests()) {
    EXPECT_EQ(quest.score(), 0);
    // The quests run until the next day border. kStart is on a border, so that is 86400 s after
    // it.
    EXPECT_EQ(quest.expiresat(), kStart - kStart % 86400 + 86400);
    // Quest ids are issued by the backend, so the one to follow is found by its template.
    if (quest.templateid() == "win_matches") winQuest = quest.questid();
  }
  ASSERT_FALSE(winQuest.empty());
  // Takes the device, so the loser can be made to claim the same quest id as the winner.
  auto claim = [&](Device& device) {
    protos::ClaimQuestArgs args;
    args.set_questid(winQuest);
    return device.Request(BackendRoutes::QuestsClaimQuest, args.SerializeAsString());
  };
  EXPECT_EQ(claim(first).first, framework_code::ServerError);  // 0 of 1

  ASSERT_TRUE(End(Played()).ok);
  // This device already holds the match push. WaitPush picks by route, so that one does not get in
  // the way.
  const auto pushed = first.WaitPush(BackendRoutes::QuestsQuestsProgressPush);
  ASSERT_TRUE(pushed);
  protos::PlayerQuestsProgressPushResponse progress;
  ASSERT_TRUE(progress.ParseFromString(*pushed));
  // Only the quest that moved is sent; destroy_jets gained nothing and is left out.
  ASSERT_EQ(progress.updatedquests_size(), 1);
  EXPECT_EQ(progress.updatedquests(0).questid(), winQuest);
  EXPECT_EQ(progress.updatedquests(0).score(), 1);

  // Taken after the match was booked, so the sums below contain the quest's and the chest's
  // rewards alone.
  const std::int64_t soft = backend->Record(p1.id)->soft;
  EXPECT_EQ(claim(first).first, 0);
  EXPECT_EQ(claim(first).first, framework_code::ServerError);  // once
  // 100 for an easy quest, paid once although it was claimed twice. The point it gives is what
  // opens the chest below.
  EXPECT_EQ(backend->Record(p1.id)->soft, soft + 100);
  EXPECT_EQ(backend->Record(p1.id)->questPoints, 1);
  // The loser's quest of the same template did not move.
  EXPECT_EQ(claim(second).first, framework_code::ServerError);

  // std::tie assigns to the two names bound at the top, which structured bindings allow.
  std::tie(code, body) = first.Request(BackendRoutes::QuestsClaimQuestChest, "null");
  ASSERT_EQ(code, 0);
  protos::ClaimQuestChestResponse chest;
  ASSERT_TRUE(chest.ParseFromString(body));
  // Bronze in this document gives exactly 10. Opening it uses the one point and moves the cycle on
  // by one.
  EXPECT_EQ(chest.rewards().soft(), 10);
  EXPECT_EQ(chest.playerquestchest().cyclecount(), 1);
  EXPECT_EQ(chest.playerquestchest().questpoints(), 0);
  // 100 from the quest and 10 from the chest.
  EXPECT_EQ(backend->Record(p1.id)->soft, soft + 110);
  // The points are back at 0 and the chest needs 1, so it does not open again.
  EXPECT_EQ(first.Request(BackendRoutes::QuestsClaimQuestChest, "null").first, framework_code::ServerError);

  EXPECT_EQ(first.Request(BackendRoutes::QuestsResetPlayerQuests, "null").first, framework_code::ServerError);
  // Setting a score is tried with valid arguments, so the refusal comes from the missing cheats
  // and not from a bad request.
  protos::SetQuestScoreArgs score;
  score.set_questid(winQuest);
  score.set_score(1);
  EXPECT_EQ(second.Request(BackendRoutes::QuestsSetQuestScore, score.SerializeAsString()).first,
            framework_code::ServerError);

  // The next day brings new quests.
  now = kStart - kStart % 86400 + 86400;
  std::tie(code, body) = first.Request(BackendRoutes::QuestsGetQuests, "null");
  ASSERT_TRUE(quests.ParseFromString(body));
  ASSERT_EQ(quests.activequests_size(), 2);
  // Fresh ids are issued each day, so yesterday's quest can no longer be claimed by its old id.
  for (const protos::Quest& quest : quests.activequests()) EXPECT_NE(quest.questid(), winQuest);
}


// "matchError" when no match can be formed: no match server, or the queue's time is up.
TEST_F(GameBackendTest, AMatchThatCannotBeFormedIsAMatchError) {
  struct Case {
    const char* what;
    int matchPort;
    std::chrono::milliseconds wait, timeout;
    const char* reason;
  };
  // In the first case the wait of 10 ms ends quickly and there is no server to send anyone to. In
  // the second there is a server, but the wait is an hour and the queue's limit of 200 ms ends
  // first. The first case has a limit of 0 and still expects the server's reason, so 0 must not
  // act as a limit that has already passed.
  const Case cases[] = {{"no match server", 0, 10ms, 0ms, "no match server is offered"},
                        {"the queue's time is up", 4242, std::chrono::hours(1), 200ms, "no match within the queue's time"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameBackendOptions options = Options();
    // Each case has a records file of its own, 0.db and 4242.db, so the second starts without the
    // players of the first.
    options.recordsFile = folder / (std::to_string(c.matchPort) + ".db");
    options.matchPort = c.matchPort;
    options.matchmaking = {6, c.wait};
    options.queueTimeout = c.timeout;
    auto backend = StartBackend(options);
    Device device(caFile.string());
    ASSERT_TRUE(device.Connect(backend->Port()));
    const Account account = CreateAccount(device);
    // Queueing itself is answered as a success in both cases; the failure comes afterwards as a
    // push.
    ASSERT_EQ(FindMatch(device), 0);
    const auto pushed = device.WaitPush(BackendRoutes::MatchmakingMatchErrorPush);
    ASSERT_TRUE(pushed);
    protos::MatchErrorPush error;
    ASSERT_TRUE(error.ParseFromString(*pushed));
    EXPECT_EQ(error.reason(), c.reason);
    // Nothing was taken: the tank is as full as it was.
    EXPECT_EQ(backend->Record(account.id)->energy, 5);
  }
}


// The boards from the records: the leaders shown, in order, and the asking player's own place.
TEST_F(GameBackendTest, LeaderboardsRankByExperienceWithinTheirCountryAndLeague) {
  GameBackendOptions options = Options();
  Json document = Json::parse(kDocument);
  // kDocument has no such section. With 2 leaders shown, the asking player, who is last, falls
  // outside the list and must be reported separately.
  document["Leaderboard"] = {{"NumberOfLeadersToShow", 2}};
  options.document = document.dump();
  // Needed so that the players can set their own xp.
  options.cheats = true;
  auto backend = StartBackend(options);
  struct Pilot {
    std::int64_t xp;
    const char* flag;
  };
  // Accounts are created in this order, so the rows are p1 to p4.
  const Pilot pilots[] = {{300, "DE"}, {900, "FR"}, {600, "DE"}, {100, "DE"}};
  std::vector<std::unique_ptr<Device>> devices;
  for (const Pilot& pilot : pilots) {
    devices.push_back(std::make_unique<Device>(caFile.string()));
    ASSERT_TRUE(devices.back()->Connect(backend->Port()));
    CreateAccount(*devices.back());
    protos::ChangeXPArgs xp;
    xp.set_xp(pilot.xp);
    ASSERT_EQ(devices.back()->Request(BackendRoutes::PlayerChangeXP, xp.SerializeAsString()).first, 0);
    protos::ChangeFlagArgs flag;
    flag.set_countrycode(pilot.flag);
    ASSERT_EQ(devices.back()->Request(BackendRoutes::PlayerChangeFlag, flag.SerializeAsString()).first, 0);
  }
  struct Case {
    const char* route;
    std::vector<std::string> leaders;
    std::int64_t position;  // of p4, the last
  };
  // By xp the order is p2 with 900, p3 with 600, p1 with 300 and p4 with 100, so p4 is fourth and
  // the first two are shown. Among the DE players p2 drops out: p3 and p1 lead and p4 is third.
  // All four are in the same league, so that board equals the global one.
  const Case cases[] = {{BackendRoutes::LeaderboardGetGlobalPlayerLeaderboard, {"p2", "p3"}, 4},
                        {BackendRoutes::LeaderboardGetRegionalPlayerLeaderboard, {"p3", "p1"}, 3},
                        {BackendRoutes::LeaderboardGetLeagueLeaderboard, {"p2", "p3"}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    const auto [code, body] = devices.back()->Request(c.route, "null");
    ASSERT_EQ(code, 0);
    protos::PlayerLeaderboard board;
    ASSERT_TRUE(board.ParseFromString(body));
    std::vector<std::string> leaders;
    for (const protos::PlayerEntry& entry : board.leaders()) leaders.push_back(entry.playerid());
    EXPECT_EQ(leaders, c.leaders);
    // Places count from 1, not 0.
    EXPECT_EQ(board.leaders(0).position(), 1);
    EXPECT_EQ(board.player().playerid(), "p4");
    EXPECT_EQ(board.player().position(), c.position);
    EXPECT_EQ(board.player().xp(), 100);
  }
  // This document has no leagues, and the route must still answer.
  EXPECT_EQ(devices.back()->Request(BackendRoutes::LeaguesGetLeagueInfo, "null").first, 0);
}


// The settings screen's account sync end to end: a local provider's account
// linked once, then the player recovered on a fresh device with a new token.
// Three league periods of the data set's schedule (a week each) for four
// players, each moved by the xp its period gave: the best third up with the
// division's reward, the last third of those behind down, a league where
// nobody played left alone. A result the device has not had keeps the league
// it started from and adds up its rewards; it is delivered once.
TEST_F(GameBackendTest, LeaguePeriodsPromoteAndDemoteByTheXpTheyGave) {
  GameBackendOptions options = Options();
  options.document = DataSet();
  options.cheats = true;
  auto backend = StartBackend(options);
  constexpr std::int64_t kWeek = 604800;
  std::vector<std::unique_ptr<Device>> devices;
  std::vector<Account> players;
  // players[i] gets the id p1 to p4 in turn and devices[i] stays logged in as that player, so one
  // index serves for both.
  for (int i = 0; i < 4; ++i) {
    devices.push_back(std::make_unique<Device>(caFile.string()));
    ASSERT_TRUE(devices.back()->Connect(backend->Port()));
    players.push_back(CreateAccount(*devices.back()));
  }
  // An ASSERT that fails in here leaves only the lambda, so the periods go on and later checks may
  // fail as well.
  auto setXp = [&](int player, std::int64_t xp) {
    protos::ChangeXPArgs args;
    args.set_xp(xp);
    ASSERT_EQ(devices[player]->Request(BackendRoutes::PlayerChangeXP, args.SerializeAsString()).first, 0);
  };
  // Asking has an effect: it books a period that has ended and uses up the asker's own result. The
  // test therefore lets the first player wait until the end.
  auto leagueInfo = [&](int player) {
    const auto [code, body] = devices[player]->Request(BackendRoutes::LeaguesGetLeagueInfo, "null");
    EXPECT_EQ(code, 0) << body;
    protos::GetLeagueInfoResponse response;
    EXPECT_TRUE(response.ParseFromString(body));
    return response;
  };
  EXPECT_FALSE(leagueInfo(0).has_result()) << "no period has ended";

  struct Period {
    const char* what;
    std::array<std::int64_t, 4> xp;      // set during the period
    std::array<std::int32_t, 4> league;  // after it
    std::array<std::int64_t, 4> soft;    // the records after it
  };
  // bronze's divisions give 100, 150 and 200 as their promotion rewards.
  const Period periods[] = {
      {"all play: the best two of four up", {300, 200, 100, 0}, {1, 1, 0, 0}, {650, 650, 500, 500}},
      {"only the lowest league plays", {300, 200, 200, 50}, {1, 1, 1, 0}, {650, 650, 650, 500}},
      {"three in one league: one up, one down", {330, 220, 200, 50}, {2, 1, 0, 0}, {850, 650, 650, 500}},
  };
  // What counts is the xp gained in the period. In the second one the settings 300, 200, 200, 50
  // are gains of 0, 0, 100 and 50: the two in league 1 did not play and stay, and the third player
  // goes up. In the third the gains are 30, 20, 0, 0: of three in league 1 the first goes up, the
  // third down.
  for (std::size_t i = 0; i < std::size(periods); ++i) {
    const Period& period = periods[i];
    SCOPED_TRACE(period.what);
    for (int p = 0; p < 4; ++p) setXp(p, period.xp[static_cast<std::size_t>(p)]);
    // The exact end of the period, which already counts as over.
    now = kStart + static_cast<std::int64_t>(i + 1) * kWeek;
    // The first request after the end books the period for all; the asker has its result.
    const protos::GetLeagueInfoResponse news = leagueInfo(3);
    // The fourth player stays in league 0 throughout and still gets a result for each period it
    // asks about.
    ASSERT_TRUE(news.has_result());
    EXPECT_EQ(news.result().currentleagueindex(), period.league[3]);
    // The other players have sent no request since the end, yet their league and reward must
    // already be in the records.
    for (int p = 0; p < 4; ++p) {
      const auto record = backend->Record(players[static_cast<std::size_t>(p)].id);
      ASSERT_TRUE(record);
      EXPECT_EQ(record->leagueIndex, period.league[static_cast<std::size_t>(p)]) << "player " << p;
      EXPECT_EQ(record->soft, period.soft[static_cast<std::size_t>(p)]) << "player " << p;
    }
  }

  // The first player asks only now: the three periods in one result, from the
  // league it had before them, with their rewards (already in the records).
  const protos::GetLeagueInfoResponse first = leagueInfo(0);
  ASSERT_TRUE(first.has_result());
  EXPECT_EQ(first.result().previousleagueindex(), 0);
  EXPECT_EQ(first.result().currentleagueindex(), 2);
  // 150 for reaching league 1 and 200 for league 2. The second period changed nothing for this
  // player and adds nothing.
  EXPECT_EQ(first.result().rewards().rewards().soft(), 150 + 200);
  EXPECT_FALSE(leagueInfo(0).has_result()) << "delivered once";
  // 500 + 350. The money was booked when each period ended, so delivering the result must not pay
  // it again.
  EXPECT_EQ(backend->Record(players[0].id)->soft, 850);

  // A login shows a change not yet seen, once; a league left as it was shows none.
  Device later(caFile.string());
  ASSERT_TRUE(later.Connect(backend->Port()));
  // This player went up and came down again. The league is the one it started from, so the login
  // shows no change, although the 150 it earned stays in its record.
  auto [code, upAndDown] = LogIn(later, players[2].id, players[2].token);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(upAndDown.leagueindex(), 0);
  EXPECT_FALSE(upAndDown.has_leagueprogressresult());
  auto [code2, promoted] = LogIn(later, players[1].id, players[1].token);
  ASSERT_EQ(code2, 0);
  EXPECT_EQ(promoted.leagueindex(), 1);
  ASSERT_TRUE(promoted.has_leagueprogressresult());
  EXPECT_EQ(promoted.leagueprogressresult().previousleagueindex(), 0);
  EXPECT_EQ(promoted.leagueprogressresult().rewards().rewards().soft(), 150);
  EXPECT_FALSE(LogIn(later, players[1].id, players[1].token).second.has_leagueprogressresult()) << "seen once";
  // The league board is the new league's.
  const auto [boardCode, boardBody] = later.Request(BackendRoutes::LeaderboardGetLeagueLeaderboard, "null");
  ASSERT_EQ(boardCode, 0);
  protos::PlayerLeaderboard board;
  ASSERT_TRUE(board.ParseFromString(boardBody));
  // later is logged in as the second player by now, who is alone in league 1: the first is in
  // league 2 and the other two are back in league 0.
  ASSERT_EQ(board.leaders_size(), 1);
  EXPECT_EQ(board.leaders(0).playerid(), players[1].id);
}

// A match booked for a player promoted into a league with a match bonus adds
// it, as the device's end screen does; the lowest league has none.
TEST_F(GameBackendTest, AMatchBooksTheLeaguesMatchBonus) {
  GameBackendOptions options = Options();
  Json document = Json::parse(kDocument);
  // Two leagues with a schedule that begins at kStart and periods of 100 s, so one short step of
  // the clock brings a promotion. The bonus of 10 and the promotion reward of 40 differ from the
  // other amounts, which keeps the final sums easy to take apart.
  document["Leagues"] = Json::parse(
      R"({"Schedule": {"BaseStart": 1767225600, "Duration": 100}, "Leagues": [)"
      R"({"Id": "bronze", "Divisions": [{"SoftCurrencyPromotionReward": 0}], "SoftCurrencyMatchBonus": 0},)"
      R"({"Id": "silver", "Divisions": [{"SoftCurrencyPromotionReward": 40}], "SoftCurrencyMatchBonus": 10}]})");
  options.document = document.dump();
  options.cheats = true;
  options.matchmaking = {2, std::chrono::hours(1)};
  auto backend = StartBackend(options);
  Device first(caFile.string()), second(caFile.string());
  for (Device* device : {&first, &second}) ASSERT_TRUE(device->Connect(backend->Port()));
  const Account p1 = CreateAccount(first), p2 = CreateAccount(second);
  protos::ChangeXPArgs xp;
  // Any gain at all puts p1 ahead of p2, who has none. 100 is below the 300 of rank r2, so no rank
  // reward gets into the sum.
  xp.set_xp(100);
  ASSERT_EQ(first.Request(BackendRoutes::PlayerChangeXP, xp.SerializeAsString()).first, 0);
  now = kStart + 100;
  // The login is the first request after the period's end and makes the backend book it; only then
  // is p1 in league 1.
  ASSERT_EQ(LogIn(first, p1.id, p1.token).first, 0);
  ASSERT_EQ(backend->Record(p1.id)->leagueIndex, 1);
  ASSERT_EQ(FindMatch(first), 0);
  ASSERT_EQ(FindMatch(second), 0);
  // The match must have been formed before its result is sent, and the push is the sign of that.
  ASSERT_TRUE(first.WaitMatchFound());
  now += 30;
  protos::EndMatchArgs end;
  for (const Account* account : {&p1, &p2}) {
    auto* result = end.add_players();
    result->set_id(account->id);
    result->set_softcurrencygain(100);
  }
  const std::string bytes = end.SerializeAsString();
  ASSERT_TRUE(backend->EndMatch(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).ok);
  // 500 to start with, 40 for the promotion, 100 from the match and the league's bonus of 10 make
  // 650. p2 in the lowest league gets the match's 100 alone.
  EXPECT_EQ(backend->Record(p1.id)->soft, 500 + 40 + 100 + 10);
  EXPECT_EQ(backend->Record(p2.id)->soft, 500 + 100);
}

// Three devices take part: phone links its player p1 to a provider's account, other is logged in
// as p2 throughout, and tablet has no player until it recovers p1. The table covers linking and
// its refusals; after it comes the recovery and the moment the new token takes over from the old.
TEST_F(GameBackendTest, AnAccountLinkedToTheLocalProviderIsRecoveredOnAnotherDevice) {
  GameBackendOptions options = Options();
  options.localProviderKey = "test-key";
  auto backend = StartBackend(options);
  Device phone(caFile.string()), other(caFile.string()), tablet(caFile.string());
  for (Device* device : {&phone, &other, &tablet}) ASSERT_TRUE(device->Connect(backend->Port()));
  const Account p1 = CreateAccount(phone);
  CreateAccount(other);
  // Made by the backend's own function from the same key and user, so it stands for what the
  // provider would hand to a user who has signed in.
  const std::string token = GameBackend::LocalProviderToken("test-key", "alice@example.org");
  auto associate = [](const char* provider, const char* user, const std::string& userToken) {
    protos::AssociateAccountToPlayerArgs args;
    args.set_providername(provider);
    args.set_provideruserid(user);
    args.set_providerusertoken(userToken);
    return args.SerializeAsString();
  };
  auto recover = [](const char* provider, const char* user, const std::string& userToken) {
    protos::GetPlayerByProviderArgs args;
    args.set_providername(provider);
    args.set_provideruserid(user);
    args.set_providerusertoken(userToken);
    return args.SerializeAsString();
  };
  struct Case {
    const char* what;
    Device* device;
    const char* route;
    std::string body;
    const char* refusal;
  };
  // The order matters: the account is linked in the third row, the fourth shows that the same
  // player may link it again, and the fifth that another player may not. A valid token is used in
  // that fifth row, so the refusal is about the link and not about the proof.
  const Case cases[] = {
      {"a forged token", &phone, BackendRoutes::AccountRecoveryAssociateAccountToPlayer,
       associate("local", "alice@example.org", "0000"), "CV-401"},
      {"a provider it cannot check", &phone, BackendRoutes::AccountRecoveryAssociateAccountToPlayer,
       associate("facebook", "alice@example.org", token), "CV-403"},
      {"linked", &phone, BackendRoutes::AccountRecoveryAssociateAccountToPlayer,
       associate("local", "alice@example.org", token), nullptr},
      {"linked again", &phone, BackendRoutes::AccountRecoveryAssociateAccountToPlayer,
       associate("local", "alice@example.org", token), nullptr},
      {"the same account for another player", &other, BackendRoutes::AccountRecoveryAssociateAccountToPlayer,
       associate("local", "alice@example.org", token), "CV-409"},
      // An answer naming no player: the device links the account to itself next.
      {"a user linked to nobody", &tablet, BackendRoutes::AccountRecoveryGetPlayerByProvider,
       recover("local", "bob", GameBackend::LocalProviderToken("test-key", "bob")), nullptr},
      {"a recovery with a forged token", &tablet, BackendRoutes::AccountRecoveryGetPlayerByProvider,
       recover("local", "alice@example.org", "0000"), "CV-401"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [code, body] = c.device->Request(c.route, c.body);
    if (c.refusal) {
      EXPECT_EQ(code, framework_code::ServerError);
      EXPECT_NE(body.find(c.refusal), std::string::npos) << body;
    } else if (c.route == std::string(BackendRoutes::AccountRecoveryGetPlayerByProvider)) {
      ASSERT_EQ(code, 0) << body;
      protos::PlayerInfoResponse found;
      ASSERT_TRUE(found.ParseFromString(body));
      // An empty id is how the answer says that nobody is linked. No access token may come with
      // it.
      EXPECT_EQ(found.playerid(), "");
      EXPECT_EQ(found.playeraccesstoken(), "");
    } else {
      ASSERT_EQ(code, 0) << body;
      protos::AssociateAccountResponse linked;
      ASSERT_TRUE(linked.ParseFromString(body));
      // Both the first link and its repeat must name p1.
      EXPECT_EQ(linked.playerid(), p1.id);
    }
  }
  // Found from a device logged in as another player: that device stays its
  // player until it restarts as the one found.
  const auto [foundCode, foundBody] =
      other.Request(BackendRoutes::AccountRecoveryGetPlayerByProvider, recover("local", "alice@example.org", token));
  ASSERT_EQ(foundCode, 0) << foundBody;
  // A change to the player's own data shows whom the backend takes this device for. It must land
  // in p2's record, though the device has just been told about p1.
  protos::ChangeFlagArgs flag;
  flag.set_countrycode("FR");
  ASSERT_EQ(other.Request(BackendRoutes::PlayerChangeFlag, flag.SerializeAsString()).first, 0);
  EXPECT_EQ(backend->Record(p1.id)->flagId, "");
  EXPECT_EQ(backend->Record("p2")->flagId, "FR");
  // A second recovery, from a device that is not logged in at all. The token it brings is the one
  // used below.
  const auto [code, body] = tablet.Request(BackendRoutes::AccountRecoveryGetPlayerByProvider,
                                           recover("local", "alice@example.org", token));
  ASSERT_EQ(code, 0) << body;
  protos::PlayerInfoResponse recovered;
  ASSERT_TRUE(recovered.ParseFromString(body));
  EXPECT_EQ(recovered.playerid(), p1.id);
  // The payload is the same kind of envelope a login gives, so the device can show the player
  // found before it switches.
  EXPECT_EQ(EnvelopeValue<protos::AuthenticateResponse>(recovered.additionalpayload()).playerid(), p1.id);
  // The old token logs in until the new one is first used (the player may
  // decline the switch); from then on only the new one does.
  Device later(caFile.string());
  ASSERT_TRUE(later.Connect(backend->Port()));
  // Twice, to show that using the old token neither spends it nor cancels the new one.
  EXPECT_EQ(LogIn(later, p1.id, p1.token).first, 0);
  EXPECT_EQ(LogIn(later, p1.id, p1.token).first, 0);
  // This first use of the new token is what ends the old one, as the next line shows; the new one
  // goes on working.
  EXPECT_EQ(LogIn(later, p1.id, recovered.playeraccesstoken()).first, 0);
  EXPECT_EQ(LogIn(later, p1.id, p1.token).first, framework_code::ServerError);
  EXPECT_EQ(LogIn(later, p1.id, recovered.playeraccesstoken()).first, 0);
}

// An onboarded backend's new accounts skip the guided first run; the
// record stays the account's across a login. A plain backend's accounts
// start with none, holding the tutorial lootbox and the tutorial quest the
// guide leads to, and each one its own.
TEST_F(GameBackendTest, AnOnboardedBackendsAccountsStartWithEveryStepDone) {
  std::string document = kDocument;
  const std::string quests = R"("Quests": {)";
  // Puts one more quest at the head of the document's Quests section. If that text were no longer
  // in kDocument, find would return npos and replace would throw, so a change of spacing there
  // shows up here.
  document.replace(document.find(quests), quests.size(),
                   quests + R"("PlayPracticeMatches": {"metadata": {"goal": "2", "difficulty": "easy"}}, )");
  GameBackendOptions options = Options();
  options.document = document;
  options.starting = OnboardedStartingAccount();
  auto backend = StartBackend(options);
  Device device(caFile.string());
  ASSERT_TRUE(device.Connect(backend->Port()));
  const Account account = CreateAccount(device);
  const auto& record = account.snapshot.playeronboarding();
  // The number of steps an onboarded account starts with. A step added to the guide has to be
  // counted here and in the check after the login.
  EXPECT_EQ(record.size(), 22u);
  for (const char* step : {"ChangeNameStep", "FirstBattleStep", "ClaimQuestStep", "ForceFinishedOnboarding"}) {
    ASSERT_TRUE(record.contains(step)) << step;
    EXPECT_EQ(record.at(step), 1) << step;
  }
  // Neither the tutorial's lootbox nor its quest is given, since the steps that lead to them count
  // as done.
  EXPECT_EQ(account.snapshot.lootboxes_size(), 0);
  EXPECT_TRUE(backend->Record(account.id)->quests.empty()) << "no tutorial quest";
  Device later(caFile.string());
  ASSERT_TRUE(later.Connect(backend->Port()));
  const auto [code, login] = LogIn(later, account.id, account.token);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(login.playeronboarding().size(), 22u);
  // The second backend uses the same records file, so the first one has to be gone before it
  // starts.
  backend.reset();

  GameBackendOptions plainOptions = Options();
  plainOptions.document = document;
  // Replaces the starting account from Options, which has its lootboxes taken out. Without this
  // line there would be no tutorial box to look for.
  plainOptions.starting = StartingAccount();
  auto plain = StartBackend(plainOptions);
  std::set<std::string> boxIds;
  // Two accounts are needed to see that the box's id is made for each one and not copied from the
  // starting account.
  for (int i = 0; i < 2; ++i) {
    Device fresh(caFile.string());
    ASSERT_TRUE(fresh.Connect(plain->Port()));
    const Account created = CreateAccount(fresh);
    EXPECT_TRUE(created.snapshot.playeronboarding().empty());
    ASSERT_EQ(created.snapshot.lootboxes_size(), 1);
    const protos::Lootbox& box = created.snapshot.lootboxes(0);
    EXPECT_EQ(box.quality(), "Tutorial");
    EXPECT_FALSE(box.lootboxid().empty());
    boxIds.insert(box.lootboxid());
    const auto stored = plain->Record(created.id);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->lootboxes.size(), 1u);
    // The device and the records must know the box by the same id, or a later request to start its
    // delivery would not find it.
    EXPECT_EQ(stored->lootboxes[0].id, box.lootboxid());
    EXPECT_EQ(stored->lootboxes[0].readyAt, 0) << "its delivery waits for the player";
    ASSERT_EQ(stored->quests.size(), 1u);
    EXPECT_EQ(stored->quests[0].templateId, "PlayPracticeMatches");
    // The goal is the text 2 in the document and arrives in the record as a number.
    EXPECT_EQ(stored->quests[0].target, 2);
    EXPECT_EQ(stored->quests[0].score, 0);
  }
  // A set keeps equal ids once, so a size of 2 means the two boxes have different ones.
  EXPECT_EQ(boxIds.size(), 2u);
}

}  // namespace
}  // namespace cv
