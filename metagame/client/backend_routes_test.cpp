/*
 * Holds the client's route table against a hand-written copy of the contract, then exercises it
 * against a test server. The first test compares BackendRoutes with the expected rows by position,
 * so tables must agree in order as well as in content. The second sends one request per row
 * through a connected client and inspects the route and body the server received, with Sample
 * building recognisable messages. The last checks that a push is delivered by its route. Adding,
 * removing or moving a route therefore needs the same change in the expected rows here.
 */
#include "metagame/client/backend_routes.h"

#include <gtest/gtest.h>

#include <set>

#include "base.pb.h"
#include "metagame/testing/backend_test_fixture.h"
#include "protocol/wire/message_io.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::TestBackendOptions;

// One row of the contract as plain text. Message types are given by their full protobuf names and
// not by descriptors, so a table entry that points at the wrong generated type shows up as a
// differing name.
struct ExpectedRoute {
  const char* route;
  const char* request;  // empty: no message at all
  const char* answer;
  // Queue is expected for getConfigs and the two account recovery routes; the other rows expect
  // Direct.
  RoutePath path;
};

// The contract with the backend, row by row as the backend's side has it.
const ExpectedRoute kExpected[] = {
      {"metagame.authenticationHandler.authenticate", "protos.auth.AuthenticateArgs", "protos.auth.AuthenticateResponse", RoutePath::Direct},
      {"metagame.authenticationHandler.createAccount", "protos.auth.CreateAccountArgs", "protos.auth.CreateAccountResponse", RoutePath::Direct},
      {"metagame.configurationHandler.getConfigs", "protos.v1.GetConfigsArgs", "protos.v1.GetConfigsResponse", RoutePath::Queue},
      {"metagame.accountRecoveryHandler.getPlayerByProvider", "protos.GetPlayerByProviderArgs", "protos.PlayerInfoResponse", RoutePath::Queue},
      {"metagame.accountRecoveryHandler.associateAccountToPlayer", "protos.AssociateAccountToPlayerArgs", "protos.AssociateAccountResponse", RoutePath::Queue},
      {"metagame.playerHandler.changeName", "protos.ChangeNameArgs", "protos.Response", RoutePath::Direct},
      {"metagame.playerHandler.changeFlag", "protos.ChangeFlagArgs", "protos.Response", RoutePath::Direct},
      {"metagame.playerHandler.changeXP", "protos.ChangeXPArgs", "protos.Response", RoutePath::Direct},
      {"metagame.playerHandler.updateOnboarding", "protos.UpdateOnboardingArgs", "protos.Response", RoutePath::Direct},
      {"metagame.playerHandler.preSwitchAccountStep", "protos.SwitchAccountArgs", "protos.SwitchAccountResponse", RoutePath::Direct},
      {"metagame.playerHandler.getProfile", "protos.GetProfileArgs", "protos.Profile", RoutePath::Direct},
      {"metagame.aircraftHandler.selectAircraft", "protos.SelectAircraftArgs", "protos.Response", RoutePath::Direct},
      {"metagame.purchaseHandler.directPurchase", "protos.DirectPurchaseArgs", "protos.Response", RoutePath::Direct},
      {"metagame.purchaseHandler.purchaseLootbox", "protos.PurchaseLootboxArgs", "protos.PurchaseLootboxResponse", RoutePath::Direct},
      {"metagame.purchaseHandler.purchaseAircraft", "protos.PurchaseAircraftArgs", "protos.PurchaseAircraftResponse", RoutePath::Direct},
      {"metagame.purchaseHandler.purchaseAircraftUpgrade", "protos.PurchaseAircraftUpgradeArgs", "protos.ClaimAircraftUpgradeResponse", RoutePath::Direct},
      {"metagame.purchaseHandler.purchaseAircraftUpgradeSkipDeliveryTime", "protos.PurchaseAircraftUpgradeArgs", "protos.ClaimAircraftUpgradeResponse", RoutePath::Direct},
      {"metagame.purchaseHandler.purchaseLootboxInstantOpen", "protos.PurchaseLootboxInstantOpenArgs", "protos.PurchaseLootboxInstantOpenResponse", RoutePath::Direct},
      {"metagame.purchaseHandler.purchasePaintJob", "protos.PurchasePaintJobArgs", "protos.PurchasePaintJobResponse", RoutePath::Direct},
      {"metagame.purchaseHandler.purchaseDecal", "protos.PurchaseDecalArgs", "protos.PurchaseDecalResponse", RoutePath::Direct},
      {"metagame.purchaseHandler.purchaseNameChange", "protos.ChangeNameArgs", "protos.Response", RoutePath::Direct},
      {"metagame.lootboxHandler.getLootboxes", "protos.Response", "protos.GetLootboxesResponse", RoutePath::Direct},
      {"metagame.lootboxHandler.startLootboxDelivery", "protos.StartLootboxDeliveryArgs", "protos.StartLootboxDeliveryResponse", RoutePath::Direct},
      {"metagame.lootboxHandler.claimLootboxRewards", "protos.ClaimLootboxRewardsArgs", "protos.ClaimLootboxRewardsResponse", RoutePath::Direct},
      {"metagame.deliveryHandler.claimAircraftUpgrade", "protos.ClaimAircraftUpgradeArgs", "protos.ClaimAircraftUpgradeResponse", RoutePath::Direct},
      {"metagame.energyHandler.buyRefill", "protos.Response", "protos.Response", RoutePath::Direct},
      {"metagame.energyHandler.empty", "protos.Response", "protos.Response", RoutePath::Direct},
      {"metagame.energyHandler.decreaseEnergy", "protos.Response", "protos.Response", RoutePath::Direct},
      {"metagame.freeItemHandler.get", "protos.Response", "protos.FreeItem", RoutePath::Direct},
      {"metagame.freeItemHandler.claim", "protos.Response", "protos.Response", RoutePath::Direct},
      {"metagame.consumableHandler.getConsumables", "", "protos.GetConsumablesResponse", RoutePath::Direct},
      {"metagame.consumableHandler.consume", "protos.ConsumeConsumablesArgs", "protos.Response", RoutePath::Direct},
      {"metagame.decalHandler.selectDecal", "protos.SelectDecalArgs", "protos.Response", RoutePath::Direct},
      {"metagame.decalHandler.deselectDecal", "protos.SelectDecalArgs", "protos.Response", RoutePath::Direct},
      {"metagame.paintJobHandler.select", "protos.SelectPaintJobArgs", "protos.Response", RoutePath::Direct},
      {"metagame.paintJobHandler.unselect", "protos.SelectPaintJobArgs", "protos.Response", RoutePath::Direct},
      {"metagame.questsHandler.getQuests", "protos.Response", "protos.GetQuestsResponse", RoutePath::Direct},
      {"metagame.questsHandler.claimQuest", "protos.ClaimQuestArgs", "protos.ClaimQuestResponse", RoutePath::Direct},
      {"metagame.questsHandler.claimQuestChest", "protos.Response", "protos.ClaimQuestChestResponse", RoutePath::Direct},
      {"metagame.questsHandler.resetPlayerQuests", "protos.Response", "protos.GetQuestsResponse", RoutePath::Direct},
      {"metagame.questsHandler.setQuestScore", "protos.SetQuestScoreArgs", "protos.GetQuestsResponse", RoutePath::Direct},
      {"metagame.leaguesHandler.getLeagueInfo", "protos.Response", "protos.GetLeagueInfoResponse", RoutePath::Direct},
      {"metagame.leaderboardHandler.getGlobalPlayerLeaderboard", "protos.Response", "protos.PlayerLeaderboard", RoutePath::Direct},
      {"metagame.leaderboardHandler.getRegionalPlayerLeaderboard", "protos.Response", "protos.PlayerLeaderboard", RoutePath::Direct},
      {"metagame.leaderboardHandler.getLeagueLeaderboard", "protos.Response", "protos.PlayerLeaderboard", RoutePath::Direct},
      {"metagame.matchmakingHandler.findMatch", "protos.FindMatchArgs", "protos.Response", RoutePath::Direct},
      {"metagame.matchmakingHandler.cancelMatchmaking", "protos.Response", "protos.Response", RoutePath::Direct},
      {"metagame.matchmakingHandler.getIPsPerRegion", "protos.Response", "protos.GetIPsPerRegionResponse", RoutePath::Direct},
      {"metagame.clanHandler.createClan", "protos.CreateClanArgs", "protos.CreateClanResponse", RoutePath::Direct},
      {"metagame.clanHandler.updateClan", "protos.UpdateClanArgs", "protos.UpdateClanResponse", RoutePath::Direct},
      {"metagame.clanHandler.getClan", "protos.GetClanArgs", "protos.GetClanResponse", RoutePath::Direct},
      {"metagame.clanHandler.searchClan", "protos.SearchClanArgs", "protos.SearchClanResponse", RoutePath::Direct},
      {"metagame.clanHandler.getClanSuggestions", "protos.Response", "protos.SearchClanResponse", RoutePath::Direct},
      {"metagame.clanHandler.joinClan", "protos.JoinClanArgs", "protos.JoinClanResponse", RoutePath::Direct},
      {"metagame.clanHandler.cancelJoinClan", "protos.CancelJoinClanArgs", "protos.JoinClanResponse", RoutePath::Direct},
      {"metagame.clanHandler.approveClanMemberApplication", "protos.ApproveClanMemberApplicationArgs", "protos.ApproveClanMemberApplicationResponse", RoutePath::Direct},
      {"metagame.clanHandler.denyClanMemberApplication", "protos.DenyClanMemberApplicationArgs", "protos.DenyClanMemberApplicationResponse", RoutePath::Direct},
      {"metagame.clanHandler.leaveClan", "", "protos.Response", RoutePath::Direct},
      {"metagame.clanHandler.kickMember", "protos.KickMemberArgs", "protos.KickMemberResponse", RoutePath::Direct},
      {"metagame.clanHandler.promoteMember", "protos.PromoteClanMemberArgs", "protos.PromoteClanMemberResponse", RoutePath::Direct},
      {"metagame.clanHandler.demoteMember", "protos.DemoteClanMemberArgs", "protos.DemoteClanMemberResponse", RoutePath::Direct},
      {"metagame.clanHandler.changeScore", "protos.ChangeClanScoreArgs", "protos.DemoteClanMemberResponse", RoutePath::Direct},
      {"metagame.clanWarsHandler.getInfo", "protos.Response", "protos.ClanWarInfo", RoutePath::Direct},
      {"metagame.clanWarsHandler.getHistory", "protos.GetClanWarsHistoryArgs", "protos.ClanWarsHistory", RoutePath::Direct},
      {"metagame.clanWarsHandler.claimRewards", "protos.GetClanWarsHistoryArgs", "protos.ClanWarRewards", RoutePath::Direct},
      {"metagame.clanWarsHandler.createClanWar", "protos.CreateClanWarArgs", "protos.Response", RoutePath::Direct},
      {"metagame.clanWarsHandler.finishClanWar", "protos.GetClanWarsHistoryArgs", "protos.Response", RoutePath::Direct},
};

// Pushes have just a route and a message type: the client sends nothing for them, so there is no
// request or path to compare.
const std::pair<const char*, const char*> kExpectedPushes[] = {
      {"client.matchmakingHandler.matchFound", "protos.MatchFoundPush"},
      {"client.matchmakingHandler.matchError", "protos.MatchErrorPush"},
      {"client.questsHandler.questsProgress", "protos.PlayerQuestsProgressPushResponse"},
      {"client.clanHandler.clanStatusUpdate", "protos.GetClanResponse"},
};

// Compares both tables with the expected rows, then tries the lookup helpers on a few chosen
// routes.
TEST(BackendRoutesTest, TheTableIsTheBackendsContract) {
  const auto& table = BackendRoutes::Requests();
  // Must come before the loop and must be an ASSERT: the loop indexes kExpected with positions of
  // the table, so a longer table would read past the end of the array.
  ASSERT_EQ(table.size(), std::size(kExpected));
  std::set<std::string> seen;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& row = table[i];
    const auto& expected = kExpected[i];
    // Both sides are C strings, so STREQ compares the text; EXPECT_EQ would compare the two
    // addresses.
    EXPECT_STREQ(row.route, expected.route);
    // insert reports false in second when the route is already in the set, so a route listed twice
    // fails here and is named in the message.
    EXPECT_TRUE(seen.insert(row.route).second) << row.route;
    // A row without a request message has a null descriptor, which is turned into an empty name to
    // match the "" in kExpected. For clanHandler.leaveClan both sides are empty; for
    // clanHandler.getClan both are "protos.GetClanArgs".
    EXPECT_EQ(row.request ? row.request->full_name() : std::string(), expected.request) << row.route;
    // The answer is dereferenced without a null check, unlike the request: every row has to name
    // an answer type, even if it is just protos.Response.
    EXPECT_EQ(row.answer->full_name(), expected.answer) << row.route;
    EXPECT_EQ(row.path, expected.path) << row.route;
  }
  const auto& pushes = BackendRoutes::Pushes();
  // Guards the indexing below in the same way as the size check for requests.
  ASSERT_EQ(pushes.size(), std::size(kExpectedPushes));
  for (std::size_t i = 0; i < pushes.size(); ++i) {
    EXPECT_STREQ(pushes[i].route, kExpectedPushes[i].first);
    EXPECT_EQ(pushes[i].message->full_name(), kExpectedPushes[i].second);
  }
  // Selecting and deselecting a decal share one argument type, so the lookup by route must give
  // SelectDecalArgs here too.
  EXPECT_EQ(BackendRoutes::FindRequest(BackendRoutes::DecalDeselectDecal)->request->full_name(),
            "protos.SelectDecalArgs");
  // This route and the next are the two rows of kExpected with an empty request name.
  EXPECT_TRUE(BackendRoutes::CarriesNoMessage(BackendRoutes::ConsumableGetConsumables));
  EXPECT_TRUE(BackendRoutes::CarriesNoMessage(BackendRoutes::ClanLeaveClan));
  // Having no arguments is not the same as carrying no message: buyRefill sends a protos.Response,
  // so it must not be counted with the two routes above.
  EXPECT_FALSE(BackendRoutes::CarriesNoMessage(BackendRoutes::EnergyBuyRefill));
}

// Adds nothing to the fixture; it gives the tests that need a running server and a connected
// client a suite name of their own.
class BackendRoutesOnTheWireTest : public testing::BackendTestFixture {};

// Fills every string field so that a message and its type show in its bytes.
std::unique_ptr<google::protobuf::Message> Sample(const google::protobuf::Descriptor* type) {
  // GetPrototype returns a shared, immutable default instance that the factory owns. New makes a
  // separate, mutable message of the same type, and the unique_ptr owns that one.
  std::unique_ptr<google::protobuf::Message> message(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
  const auto* reflection = message->GetReflection();
  for (int i = 0; i < type->field_count(); ++i) {
    const auto* field = type->field(i);
    // Repeated fields are left out because SetString works on singular fields only and aborts on a
    // repeated one. Fields of other types keep their defaults. A string field called "name" gets
    // the value "name-v", so two fields swapped on the way would be noticed.
    if (field->type() == google::protobuf::FieldDescriptor::TYPE_STRING && !field->is_repeated())
      reflection->SetString(message.get(), field, std::string(field->name()) + "-v");
  }
  return message;
}

// Sends the whole table first, waits for all the answers, and then compares what the server
// recorded with the table by position.
TEST_F(BackendRoutesOnTheWireTest, EveryRequestGoesOutWithItsRouteAndItsMessage) {
  TestBackendOptions options;
  // The bodies are parsed as protobuf further down, so client and server have to be set to that
  // serializer before they start.
  options.serializer = FrameworkSerializer::Protobuf;
  StartServer(options);
  MakeClient();
  ConnectClient();
  const auto& table = BackendRoutes::Requests();
  // Counts successful answers for both kinds of request below. The callbacks hold it by reference,
  // so it is declared outside the loop.
  int answered = 0;
  for (const auto& row : table) {
    // The answer is registered before the request goes out. An empty body is enough: protobuf
    // reads zero bytes as a message with all fields at their defaults.
    server->On(row.route, BackendReply::Answer(""));
    auto done = [&](const IMetagameClient::Bytes&) { ++answered; };
    // A failure is reported with its code but does not raise the count, so the wait below cannot
    // reach the table's size after a failed call.
    auto failed = [&](const MetagameError& e) { ADD_FAILURE() << e.Code.value_or(""); };
    // Rows with a message go out as bytes already serialised from Sample; rows without one use the
    // typed overload that takes no argument message.
    if (row.request) client->RequestBytes(row.route, Sample(row.request)->SerializeAsString(), done, failed);
    else client->Request<protos::Response>(row.route, [&](protos::Response) { ++answered; }, failed);
  }
  // Waits until every row has been answered, which also means that the server has recorded every
  // request before Arrived is read.
  ASSERT_TRUE(Pump([&] { return answered == static_cast<int>(table.size()); }));

  auto arrived = server->Arrived();
  // Again an ASSERT, since the loop below reads arrived at each position of the table.
  ASSERT_EQ(arrived.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& row = table[i];
    // Matching by position expects the requests to arrive in the order they were sent, whatever
    // path their rows name.
    EXPECT_EQ(arrived[i].route, row.route);
    if (!row.request) {
      // A request without a message is expected to have the four characters null as its body, not
      // an empty body. It is no protobuf message, so the row skips the parsing below.
      EXPECT_EQ(arrived[i].body, "null") << row.route;
      continue;
    }
    // Sample serves here just to get an object of the row's type. Clear drops its filled-in
    // strings, so that the equality below can come only from the bytes that arrived.
    auto parsed = Sample(row.request);
    parsed->Clear();
    ASSERT_TRUE(parsed->ParseFromString(arrived[i].body)) << row.route;
    // Compares against a freshly built Sample, which has the same content as the one sent because
    // its values depend on the field names alone.
    EXPECT_TRUE(MessagesEqual(*parsed, *Sample(row.request))) << row.route;
  }
}

// Subscribes to one push route, has the server push on two, and expects only the subscribed one to
// be delivered.
TEST_F(BackendRoutesOnTheWireTest, APushNobodySubscribedToReachesNoOne) {
  TestBackendOptions options;
  options.serializer = FrameworkSerializer::Protobuf;
  StartServer(options);
  MakeClient();
  ConnectClient();
  std::vector<std::string> got;
  // The bytes subscription takes the body without decoding it, so the test can push plain words in
  // place of serialised messages.
  client->SubscribeBytes(BackendRoutes::QuestsQuestsProgressPush, [&](const IMetagameClient::Bytes& b) { got.push_back(b); });
  // The unwanted push goes first, so a client that handed it to the wrong subscriber would
  // normally have done so by the time the wanted one arrives.
  server->Push(BackendRoutes::MatchmakingMatchFoundPush, "unwanted");
  server->Push(BackendRoutes::QuestsQuestsProgressPush, "wanted");
  ASSERT_TRUE(Pump([&] { return !got.empty(); }));
  // The wait above ends at the first delivery. Pumping a little longer gives a stray or repeated
  // delivery time to show up in got.
  PumpFor(std::chrono::milliseconds(50));
  // Comparing the whole vector checks the content and the number of deliveries together.
  EXPECT_EQ(got, std::vector<std::string>{"wanted"});
}

}  // namespace
}  // namespace cv
