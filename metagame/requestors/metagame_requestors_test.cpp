// The requestor collection over the cache collection: the fourteen a pause
// reaches, and the offline build that works on the caches alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/data/flag_collection.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/metagame_config_collection.h"
#include "metagame/account/metagame_caches.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/requestors/metagame_requestors.h"
#include "metagame/testing/requestor_test_fixture.h"

namespace cv {
namespace {

// Adds a cache collection and an in-memory chat client to the shared requestor fixture; both tests
// build their own requestors over them, one with a client and one without.
class RequestorCollectionTest : public testing::RequestorTestFixture {
 protected:
  MetagameConfigCollection config;
  FlagCollection flags;
  // Declared after config and flags because it is constructed from them; members are built in
  // declaration order.
  MetagameCaches caches{config, nullptr, flags};
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
};

// The expected list is spelled out by hand, so adding, dropping or reordering a pause listener
// fails here and has to be a deliberate change.
TEST_F(RequestorCollectionTest, APauseReachesFourteenRequestorsButNotTheLeagueAndClanWarsOnes) {
  auto requestors =
      std::make_shared<MetagameRequestors>(SharedClient(), caches, config, nullptr, nullptr, nullptr, chat);
  const std::vector<IMetagameRequestor*> told = requestors->PauseListeners();
  const std::vector<IMetagameRequestor*> expected{
      requestors->Player.get(),      requestors->Aircraft.get(),    requestors->Matchmaking.get(),
      requestors->Purchase.get(),    requestors->Energy.get(),      requestors->Delivery.get(),
      requestors->Consumable.get(),  requestors->Leaderboard.get(), requestors->FreeItem.get(),
      requestors->Lootbox.get(),     requestors->Quests.get(),      requestors->Decal.get(),
      requestors->PaintJob.get(),    requestors->Clan.get()};
  EXPECT_EQ(told, expected);
  EXPECT_EQ(told.size(), 14u);
  EXPECT_EQ(std::count(told.begin(), told.end(), nullptr), 0);
  // The cast compares the requestor as the base pointer the list holds.
  EXPECT_EQ(std::count(told.begin(), told.end(), static_cast<IMetagameRequestor*>(requestors->ClanWars.get())), 0);

  // Through the app's view: the push routes go on pause and come back on resume.
  MetagameRequestorCollection view = MetagameRequestors::View(requestors);
  EXPECT_EQ(view.Player, requestors->Player);
  EXPECT_EQ(view.Clan, requestors->Clan);
  EXPECT_EQ(view.Consumable, requestors->Consumable) << "the match screen reports what it used";
  EXPECT_EQ(view.Quests, requestors->Quests);
  EXPECT_EQ(view.Leagues, requestors->Leagues);
  EXPECT_EQ(view.FreeItem, requestors->FreeItem) << "the store claims its free item";
  EXPECT_EQ(view.Aircraft, requestors->Aircraft) << "the aircraft store selects a jet";
  EXPECT_EQ(view.ClanWars, requestors->ClanWars);
  EXPECT_EQ(view.Energy, requestors->Energy) << "the fuel popup buys its refill";
  EXPECT_EQ(view.All, requestors);
  // The route must be held before the pause, or the check after it would pass without proving that
  // the pause let it go.
  ASSERT_TRUE(requestors->Clan->HoldsClanUpdatePush());
  view.OnApplicationPause(true);
  EXPECT_FALSE(requestors->Clan->HoldsClanUpdatePush());
  // Resuming takes the route again on the same requestor, with no new connection or rebuild in
  // between.
  view.OnApplicationPause(false);
  EXPECT_TRUE(requestors->Clan->HoldsClanUpdatePush());
}

TEST_F(RequestorCollectionTest, WithoutAClientTheRequestorsChangeTheCachesAndSendNothing) {
  // The null client goes to every requestor; the caches and the chat client are the same kind as
  // in the test above.
  auto requestors = std::make_shared<MetagameRequestors>(nullptr, caches, config, nullptr, nullptr, nullptr, chat);
  bool answered = false;
  // Success and failure set the same flag, so it stays false only if neither callback runs.
  requestors->Player->ChangeName("Offline", [&] { answered = true; },
                                 [&](const std::string&, const MetagameMetadata&) { answered = true; });
  // Read right after the call and before Settle(), so the new name must reach the cache within
  // ChangeName itself.
  EXPECT_EQ(caches.PlayerCache().Name(), "Offline");
  // Requests with empty callbacks, then a pause and a resume: none of them may need a client, and
  // the resume must not leave the clan requestor holding a push route.
  requestors->Quests->Get({}, {});
  requestors->Clan->LeaveClan({}, {});
  requestors->ClanWars->GetInfo({}, {});
  requestors->OnApplicationPause(true);
  requestors->OnApplicationPause(false);
  EXPECT_FALSE(requestors->Clan->HoldsClanUpdatePush());
  // The server and the flag are checked after this, so that something arriving late would still be
  // seen.
  Settle();
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace cv
