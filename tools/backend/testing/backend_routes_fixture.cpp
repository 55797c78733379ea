/*
 * Runs a GameBackend on this machine and drives it with simulated players, each with its own
 * connection, caches and requestors. SetUp loads the configs and writes the certificates before
 * the server starts, since the server options need both. NewPilot or Reconnect then connects a
 * client, wires its requestors, authenticates and copies the login answer into the caches.
 * Requests are asynchronous, so Raw and Call pump until a callback fires or ten seconds pass.
 * Server time comes from the fixture's now, and Column reads stored rows directly.
 */
#include "tools/backend/testing/backend_routes_fixture.h"

#include <fstream>
#include <sstream>

#include "metagame/client/backend_routes.h"
#include "change_xp.pb.h"
#include "create_account.pb.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"

namespace cv {

using namespace std::chrono_literals;

// A data set that cannot be opened gives an empty string rather than an error, so the first check
// on the text is the LoadRemoteConfigs assertion in SetUp.
std::string RoutesDataSetText() {
  std::ifstream in(CORVANTIS_DATA_SET);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void BackendRoutesTest::SetUp() {
  BackendTestFixture::SetUp();
  // A new in-memory store for each test keeps prefs from carrying over to the next one.
  EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
  AnalyticsService::Install(analytics);
  certificates.WriteTo(folder);
  document = RoutesDataSetText();
  ASSERT_TRUE(LoadRemoteConfigs(config, document));
  flags.Initialize();
  StartBackend(true);
}

// May be called again during a test to restart with other cheats; the new server opens the same
// records file. Clients connected earlier belonged to the old server, and Connect reads the port
// afresh, so use Reconnect afterwards.
void BackendRoutesTest::StartBackend(bool cheats) {
  // The old server must be gone before the new one is built, as both use records.db and the same
  // match port. The assignment below would otherwise construct the new one first.
  backend.reset();
  GameBackendOptions options;
  options.recordsFile = folder / "records.db";
  options.document = document;
  // Reads now on every call, so SetNow moves server time without a restart. It captures the
  // fixture, so the backend must not outlive it.
  options.clock = [this] { return now.load(); };
  options.cheats = cheats;
  options.lootboxSeed = 7;
  options.starting.soft = kRoutesStartingSoft;
  options.matchmaking = {2, std::chrono::hours(1)};  // two queued players fill a match
  options.matchPort = 4242;
  backend = std::make_unique<GameBackend>(options,
                                          FrameworkServerTls{certificates.serverCertPem, certificates.serverKeyPem});
  std::string error;
  ASSERT_TRUE(backend->Start(&error)) << error;
}

void BackendRoutesTest::TearDown() {
  // Requestors were built on the client, so they are released before it is destroyed, in the
  // reverse of the order AddPilot made them. The server goes only after its clients.
  for (auto& pilot : pilots) {
    pilot->leaderboards.reset();
    pilot->league.reset();
    pilot->questsRequestor.reset();
    pilot->freeItem.reset();
    pilot->fuel.reset();
    pilot->players.reset();
    pilot->clanWars.reset();
    pilot->clans.reset();
    pilot->client->Destroy();
  }
  pilots.clear();
  backend.reset();
  deviceClock.reset();
  AnalyticsService::Install(nullptr);
  EnvPlayerPrefs::SetStore(nullptr);
  BackendTestFixture::TearDown();
}

// Both parameters refer to the same handler: one is polled here, the other is shared with the
// client. A failed wait records a test failure but still returns the client.
std::shared_ptr<MetagameClient> BackendRoutesTest::Connect(
    testing::RecordingStatusHandler& status, const std::shared_ptr<testing::RecordingStatusHandler>& handler) {
  BackendConnectionSettings settings;
  settings.caFile = (folder / "ca.pem").string();
  settings.connectionTimeout = 5;
  auto velmora = CreateSessionVelmoraClient("127.0.0.1", settings, dispatcher);
  auto client = std::make_shared<MetagameClient>("127.0.0.1", backend->Port(), velmora, device, Logger::Get(), 0);
  // Set before connecting so that the "Connected" status cannot be missed.
  client->SetStatusHandler(handler);
  client->Connect();
  EXPECT_TRUE(Pump([&] { return status.Count("Connected") > 0; }, 10s));
  return client;
}

// Returns an error code and the answer's bytes. Success gives {"", bytes}, a failure gives {code,
// ""} with "?" when the error has no code, and no answer in time leaves {"timeout", ""}.
std::pair<std::string, std::string> BackendRoutesTest::Raw(Pilot& pilot, const std::string& route,
                                                           const std::string& body) {
  // Held by the callbacks: an answer after a timed-out wait finds it alive.
  struct Outcome {
    bool done = false;
    std::pair<std::string, std::string> result{"timeout", ""};
  };
  const auto outcome = std::make_shared<Outcome>();
  pilot.client->RequestBytes(
      route, body,
      [outcome](const std::string& bytes) {
        outcome->result = {"", bytes};
        outcome->done = true;
      },
      [outcome](const MetagameError& error) {
        outcome->result = {error.Code.value_or("?"), ""};
        outcome->done = true;
      });
  EXPECT_TRUE(Pump([&] { return outcome->done; }, 10s)) << route;
  return outcome->result;
}

// The pilot's client must already be set, because the requestors take it here. Pilots live on the
// heap, so returned references stay valid as the vector grows, until TearDown clears it.
BackendRoutesTest::Pilot& BackendRoutesTest::AddPilot(std::unique_ptr<Pilot> pilot) {
  Pilot& p = *pilot;
  p.player = std::make_shared<MetagamePlayerCache>(config);
  p.wars = std::make_shared<MetagameClanWarsCache>(config);
  p.energy = std::make_shared<MetagameEnergyCache>(config);
  p.quests = std::make_shared<MetagameQuestsCache>(config);
  p.boards = std::make_shared<MetagameLeaderboardsCache>(config, flags);
  p.lootboxes = std::make_shared<MetagameLootboxCache>(config);
  p.rewards = std::make_shared<MetagameRewardApplier>(p.player, p.consumables);
  p.clans = std::make_unique<MetagameClanRequestor>(p.client, p.clan, p.player, config, p.chat);
  p.clanWars = std::make_unique<MetagameClanWarsRequestor>(p.client, nullptr, p.wars, p.clan, p.rewards);
  p.players = std::make_unique<MetagamePlayerRequestor>(p.client, nullptr, p.player, p.clan, p.boards, nullptr);
  p.fuel = std::make_unique<MetagameEnergyRequestor>(p.client, p.player, p.energy, config);
  p.freeItem = std::make_unique<MetagameFreeItemRequestor>(p.client, p.store, p.rewards, nullptr);
  p.questsRequestor = std::make_unique<MetagameQuestsRequestor>(p.client, p.quests, p.player, p.rewards, config, nullptr);
  p.league = std::make_unique<MetagameLeagueRequestor>(p.client, p.player, p.boards, p.lootboxes, config, nullptr);
  p.leaderboards = std::make_unique<MetagameLeaderboardRequestor>(p.client, p.boards, nullptr);
  pilots.push_back(std::move(pilot));
  return *pilots.back();
}

// An xp of zero or less leaves the new account's own value in place. A positive xp logs in twice:
// once inside SetXp, then again to fill the caches.
BackendRoutesTest::Pilot& BackendRoutesTest::NewPilot(std::int64_t xp) {
  auto made = std::make_unique<Pilot>();
  made->client = Connect(*made->status, made->status);
  Pilot& pilot = AddPilot(std::move(made));
  const auto [code, body] =
      Raw(pilot, BackendRoutes::AuthenticationCreateAccount, protos::auth::CreateAccountArgs().SerializeAsString());
  EXPECT_EQ(code, "");
  protos::auth::CreateAccountResponse created;
  EXPECT_TRUE(created.ParseFromString(body));
  pilot.id = created.id();
  pilot.token = created.security_token();
  // The outer answer carries the id and token used for login; the game's own account data is
  // wrapped in its payload.
  pilot.player->UpdateCache(FromEnvelope<protos::CreateAccountResponse>(created.additional_payload()));
  if (xp > 0) SetXp(pilot, xp);
  FillCaches(pilot, LogIn(pilot));
  return pilot;
}

// Opens a second connection to the same account with separate caches. The earlier pilot stays
// connected and its caches are not updated.
BackendRoutesTest::Pilot& BackendRoutesTest::Reconnect(const Pilot& from) {
  auto made = std::make_unique<Pilot>();
  made->id = from.id;
  made->token = from.token;
  made->client = Connect(*made->status, made->status);
  Pilot& pilot = AddPilot(std::move(made));
  FillCaches(pilot, LogIn(pilot));
  return pilot;
}

void BackendRoutesTest::SetXp(Pilot& pilot, std::int64_t xp) {
  protos::ChangeXPArgs args;
  args.set_xp(xp);
  EXPECT_EQ(Raw(pilot, BackendRoutes::PlayerChangeXP, args.SerializeAsString()).first, "");
  // The route changes the server's value, so a fresh login brings it into the player cache; the
  // other caches are left alone.
  pilot.player->UpdateCache(LogIn(pilot));
}

// Leaves the caches untouched, so the caller chooses which ones to update from the answer.
protos::AuthenticateResponse BackendRoutesTest::LogIn(Pilot& pilot) {
  protos::auth::AuthenticateArgs args;
  args.set_id(pilot.id);
  args.set_security_token(pilot.token);
  const auto [code, body] = Raw(pilot, BackendRoutes::AuthenticationAuthenticate, args.SerializeAsString());
  EXPECT_EQ(code, "");
  protos::auth::AuthenticateResponse response;
  EXPECT_TRUE(response.ParseFromString(body));
  return FromEnvelope<protos::AuthenticateResponse>(response.additional_payload());
}

void BackendRoutesTest::FillCaches(Pilot& pilot, const protos::AuthenticateResponse& login) {
  pilot.player->UpdateCache(login);
  pilot.energy->UpdateCache(login.playerenergy());
  pilot.store->UpdateCache(login.freeitem());
  pilot.consumables->UpdateCache(login.consumables());
  pilot.lootboxes->UpdateCache(login.lootboxes());
}

// Turns a requestor call into a blocking one. The operation must pass on both callbacks; the
// result is "" on success, the failure code otherwise, or "timeout" if neither ran.
std::string BackendRoutesTest::Call(const std::function<void(RequestorSuccess, RequestorFailure)>& operation) {
  struct Outcome {
    bool done = false;
    std::string code = "timeout";
  };
  const auto outcome = std::make_shared<Outcome>();
  operation(
      [outcome] {
        outcome->code = "";
        outcome->done = true;
      },
      [outcome](const std::string& failure, const MetagameMetadata&) {
        outcome->code = failure;
        outcome->done = true;
      });
  EXPECT_TRUE(Pump([&] { return outcome->done; }, 10s));
  return outcome->code;
}

// Until this is called, SetNow moves only the server's time; afterwards it moves both clocks
// together.
void BackendRoutesTest::HoldDeviceClock() {
  deviceClock = std::make_unique<FixedTrustedClock>(DateTime::FromUnixTimeSeconds(now.load()));
}

void BackendRoutesTest::SetNow(std::int64_t unixSeconds) {
  now = unixSeconds;
  if (deviceClock) deviceClock->Set(DateTime::FromUnixTimeSeconds(unixSeconds));
}

// Returns the first column of each row as text, so the query should select the wanted value first.
std::vector<std::string> BackendRoutesTest::Column(const std::string& sql, const std::vector<std::string>& binds) {
  std::vector<std::string> out;
  EXPECT_TRUE(backend->ReadRecords([&](RecordsStore::Records& r) {
    SqliteStatement& rows = r.Database().Prepare(sql);
    // SQLite numbers parameters from 1, so binds[0] fills the first placeholder.
    for (std::size_t i = 0; i < binds.size(); ++i) rows.Bind(static_cast<int>(i) + 1, binds[i]);
    while (rows.Step()) out.push_back(rows.Text(0));
  }));
  return out;
}

}  // namespace cv
