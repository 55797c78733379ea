#pragma once
// The game backend on the project's data set, with devices made of the
// client's own caches and requestors over TLS on one side and the records
// read back on the other; the backend's clock is held by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/data/flag_collection.h"
#include "app/model/in_memory_chat_client.h"
#include "app/services/analytics.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/logged_console.h"
#include "authenticate.pb.h"
#include "intermediate.pb.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_clan_wars_cache.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/cache/metagame_energy_cache.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/cache/metagame_lootbox_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/cache/metagame_quests_cache.h"
#include "metagame/cache/metagame_store_cache.h"
#include "metagame/requestors/metagame_clan_requestor.h"
#include "metagame/requestors/metagame_clan_wars_requestor.h"
#include "metagame/requestors/metagame_energy_requestor.h"
#include "metagame/requestors/metagame_free_item_requestor.h"
#include "metagame/requestors/metagame_leaderboard_requestor.h"
#include "metagame/requestors/metagame_league_requestor.h"
#include "metagame/requestors/metagame_player_requestor.h"
#include "metagame/requestors/metagame_quests_requestor.h"
#include "metagame/requestors/metagame_reward_applier.h"
#include "metagame/testing/backend_test_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"
#include "tools/backend/game_backend.h"
#include "tools/client_configs.h"

namespace cv {

// 2026-01-01 00:00 UTC.
constexpr std::int64_t kRoutesNewYear = 1767225600;
constexpr std::int64_t kRoutesStartingSoft = 3000;
// The experience of the data set's second rank.
constexpr std::int64_t kRoutesSecondRankXp = 500;

std::string RoutesDataSetText();

// The one value of a hook envelope, as the device unwraps a login's payload.
template <typename T>
T FromEnvelope(const std::string& bytes) {
  protos::Intermediate envelope;
  T value;
  EXPECT_TRUE(envelope.ParseFromString(bytes) && envelope.values_size() == 1 && value.ParseFromString(envelope.values(0)));
  return value;
}

class BackendRoutesTest : public testing::BackendTestFixture {
 protected:
  // One device: its connection, the caches its requestors keep, and the requestors.
  struct Pilot {
    std::string id;
    std::string token;
    std::shared_ptr<testing::RecordingStatusHandler> status = std::make_shared<testing::RecordingStatusHandler>();
    std::shared_ptr<MetagameClient> client;
    std::shared_ptr<MetagamePlayerCache> player;
    std::shared_ptr<MetagameClanCache> clan = std::make_shared<MetagameClanCache>();
    std::shared_ptr<MetagameClanWarsCache> wars;
    std::shared_ptr<MetagameConsumablesCache> consumables = std::make_shared<MetagameConsumablesCache>();
    std::shared_ptr<MetagameEnergyCache> energy;
    std::shared_ptr<MetagameStoreCache> store = std::make_shared<MetagameStoreCache>();
    std::shared_ptr<MetagameQuestsCache> quests;
    std::shared_ptr<MetagameLeaderboardsCache> boards;
    std::shared_ptr<MetagameLootboxCache> lootboxes;
    std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
    std::shared_ptr<MetagameRewardApplier> rewards;
    std::unique_ptr<MetagameClanRequestor> clans;
    std::unique_ptr<MetagameClanWarsRequestor> clanWars;
    std::unique_ptr<MetagamePlayerRequestor> players;
    std::unique_ptr<MetagameEnergyRequestor> fuel;
    std::unique_ptr<MetagameFreeItemRequestor> freeItem;
    std::unique_ptr<MetagameQuestsRequestor> questsRequestor;
    std::unique_ptr<MetagameLeagueRequestor> league;
    std::unique_ptr<MetagameLeaderboardRequestor> leaderboards;
  };

  void SetUp() override;
  void TearDown() override;

  // A backend on the fixture's records; a second call replaces the first.
  void StartBackend(bool cheats);

  std::shared_ptr<MetagameClient> Connect(testing::RecordingStatusHandler& status,
                                          const std::shared_ptr<testing::RecordingStatusHandler>& handler);
  // The answer's error code ("" for an answer) and body.
  std::pair<std::string, std::string> Raw(Pilot& pilot, const std::string& route, const std::string& body);
  // A new account on its own connection, with `xp` set in its records
  // (needs --cheats), its caches filled from its login.
  Pilot& NewPilot(std::int64_t xp = kRoutesSecondRankXp);
  // The same account on a new connection of a new device, logged in.
  Pilot& Reconnect(const Pilot& pilot);
  // The records' experience and the device's, as a login would show it.
  void SetXp(Pilot& pilot, std::int64_t xp);
  protos::AuthenticateResponse LogIn(Pilot& pilot);
  // Every cache the device fills from a login, filled from this one.
  void FillCaches(Pilot& pilot, const protos::AuthenticateResponse& login);
  // Runs a requestor operation to its end: "" on success, else the error code.
  std::string Call(const std::function<void(RequestorSuccess, RequestorFailure)>& operation);

  // The device's trusted clock held at the backend's time from now on;
  // `SetNow` moves both.
  void HoldDeviceClock();
  void SetNow(std::int64_t unixSeconds);

  // The first column of each row of `sql`, its ?s bound in order.
  std::vector<std::string> Column(const std::string& sql, const std::vector<std::string>& binds = {});
  std::int64_t Soft(const std::string& playerId) { return backend->Record(playerId)->soft; }
  std::int64_t Hard(const std::string& playerId) { return backend->Record(playerId)->hard; }

  LoggedConsole console;
  testing::TempFolder scratch;
  const std::filesystem::path& folder = scratch.Path();
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  std::string document;
  // The client's own configuration collection, loaded as the device loads the document.
  ClientConfigs configs;
  MetagameConfigCollection& config = configs.collection;
  FlagCollection flags;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::atomic<std::int64_t> now{kRoutesNewYear};
  std::unique_ptr<GameBackend> backend;
  std::vector<std::unique_ptr<Pilot>> pilots;
  std::unique_ptr<FixedTrustedClock> deviceClock;

 private:
  Pilot& AddPilot(std::unique_ptr<Pilot> pilot);
};

}  // namespace cv
