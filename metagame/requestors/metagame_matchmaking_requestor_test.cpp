/*
 * Runs the matchmaking requestor against a scripted server and checks which pushes reach its two
 * events. Most tests follow one pattern: script the answers, send a find or cancel, pump until its
 * effect shows, then push a match and look at the recorded ids. Proving that a push is ignored
 * takes one more step, Settle, because there is no callback to wait for. Held requests let a test
 * choose whether a push comes before or after an answer.
 */
#include "metagame/requestors/metagame_matchmaking_requestor.h"

#include <gtest/gtest.h>

#include "shell/settings/env_player_prefs.h"
#include "shell/settings/settings.h"
#include "base.pb.h"
#include "find_match.pb.h"
#include "ips_per_region.pb.h"
#include "match_found.pb.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/requestors/closest_game_server_region_finder.h"
#include "metagame/testing/requestor_test_fixture.h"
#include "platform/scene/game_object.h"

namespace cv {
namespace {

using testing::BackendReply;

// The first two are requests the client sends; the last two, with the "client." prefix, are pushes
// the server sends on its own.
constexpr const char* kFind = "metagame.matchmakingHandler.findMatch";
constexpr const char* kCancel = "metagame.matchmakingHandler.cancelMatchmaking";
constexpr const char* kFound = "client.matchmakingHandler.matchFound";
constexpr const char* kError = "client.matchmakingHandler.matchError";

// Only the match id differs between pushes, so the tests tell matches apart by it. Host, port and
// player are fixed and are checked once.
std::string FoundPush(const std::string& matchId) {
  protos::MatchFoundPush push;
  push.set_matchid(matchId);
  push.set_host("10.0.0.7");
  push.set_port(7777);
  push.mutable_matchinfo()->add_players()->set_id("p1");
  return push.SerializeAsString();
}

// Records each found match's id and each failure text in the order they arrive, so a test can
// compare complete lists and notice a second delivery.
class MatchmakingRequestorTest : public testing::RequestorTestFixture {
 protected:
  void SetUp() override {
    RequestorTestFixture::SetUp();
    // Preferences live in memory for the test, so the loadouts written by MakeRequestor touch no
    // stored settings.
    EnvPlayerPrefs::SetStore(std::make_shared<MemoryPrefsStore>());
    // The region is one setting shared by the whole process; it is saved here and put back in
    // TearDown, so that tests do not affect each other.
    savedRegion = Settings::GameplayRegion;
    Settings::GameplayRegion = GameplayRegion::Automatic;
    // An empty body is a valid protobuf message with no fields set, so it counts as success. Tests
    // that need an error or a delay script the route again.
    server->On(kFind, BackendReply::Answer(""));
    server->On(kCancel, BackendReply::Answer(""));
  }
  void TearDown() override {
    Settings::GameplayRegion = savedRegion;
    EnvPlayerPrefs::SetStore(nullptr);
    RequestorTestFixture::TearDown();
  }

  // Over a consumables cache that loads `loadouts` from the settings store.
  std::unique_ptr<MetagameMatchmakingRequestor> MakeRequestor(ConsumableLoadouts loadouts = {}) {
    // Stored before the cache is built, so they are there whenever the cache loads them.
    EnvPlayerPrefs::SetConsumableLoadouts(loadouts);
    auto requestor =
        std::make_unique<MetagameMatchmakingRequestor>(SharedClient(), std::make_shared<MetagameConsumablesCache>());
    requestor->OnMatchFindSuccess.Add([this](const protos::MatchFoundPush& push) { found.push_back(push.matchid()); });
    requestor->OnMatchFindFail.Add([this](const std::string& reason) { failed.push_back(reason); });
    return requestor;
  }
  // Finds and waits for the find's answer.
  void Find(MetagameMatchmakingRequestor& requestor) {
    // A failed ASSERT in this helper ends the helper only; the calling test runs on.
    bool answered = false;
    requestor.FindMatch([&] { answered = true; }, {});
    ASSERT_TRUE(Pump([&] { return answered; }));
  }

  GameplayRegion savedRegion{};
  std::vector<std::string> found;
  std::vector<std::string> failed;
};

TEST_F(MatchmakingRequestorTest, TheFindCarriesTheRegionAndTheThreeLoadouts) {
  struct Case {
    GameplayRegion setting;
    ConsumableLoadouts loadouts;
    std::string region;
  };
  const Case cases[] = {
      // Automatic with no finder in the scenes: the finder's starting guess.
      {GameplayRegion::Automatic, {}, "ap"},
      {GameplayRegion::NorthAmerica, {{"missile_fast", "missile_strong"}, {"flare"}, {"boost"}}, "na"},
      {GameplayRegion::AsiaPacific, {{"missile_tracking"}, {}, {}}, "ap"},
  };
  // The server keeps the requests of earlier rounds, so round three has to wait for the third
  // find, not for the first.
  std::size_t n = 0;
  for (const auto& c : cases) {
    Settings::GameplayRegion = c.setting;
    auto requestor = MakeRequestor(c.loadouts);
    // Empty callbacks are allowed; the test needs only the request.
    requestor->FindMatch({}, {});
    ASSERT_TRUE(WaitForRequest(kFind, ++n));
    auto args = LastRequest<protos::FindMatchArgs>(kFind);
    EXPECT_EQ(args.regionname(), c.region);
    EXPECT_EQ(std::vector<std::string>(args.missiles().begin(), args.missiles().end()), c.loadouts.Missiles);
    EXPECT_EQ(std::vector<std::string>(args.countermeasures().begin(), args.countermeasures().end()),
              c.loadouts.Countermeasures);
    EXPECT_EQ(std::vector<std::string>(args.enhancements().begin(), args.enhancements().end()),
              c.loadouts.Enhancements);
  }
}

// With a finder in the scene, its region is sent even before it has measured anything.
TEST_F(MatchmakingRequestorTest, AutomaticTakesTheFindersRegionAndApWhileItMeasures) {
  auto finder = GameObject::Create("Finder")->AddComponent<ClosestGameServerRegionFinder>();
  // Never answered, so the finder stays in the middle of measuring after Initialize.
  server->On("metagame.matchmakingHandler.getIPsPerRegion", BackendReply::Hold());
  auto requestor = MakeRequestor();
  requestor->FindMatch({}, {});
  ASSERT_TRUE(WaitForRequest(kFind, 1));
  // "na" differs from the "ap" used when there is no finder, which shows that the finder was
  // asked.
  EXPECT_EQ(LastRequest<protos::FindMatchArgs>(kFind).regionname(), "na");  // not initialised yet
  finder->Initialize(*requestor);
  requestor->FindMatch({}, {});
  ASSERT_TRUE(WaitForRequest(kFind, 2));
  EXPECT_EQ(LastRequest<protos::FindMatchArgs>(kFind).regionname(), "ap");
}

TEST_F(MatchmakingRequestorTest, AMatchIsDeliveredOnceEvenAfterARepeatedFind) {
  auto requestor = MakeRequestor();
  protos::MatchFoundPush received;
  // Added beside the fixture's handler, which keeps only the id, to check that the whole push gets
  // through.
  requestor->OnMatchFindSuccess.Add([&](const protos::MatchFoundPush& push) { received = push; });
  Find(*requestor);
  // A repeated find while waiting takes no second subscription.
  Find(*requestor);
  // With two subscriptions this one push would record "m1" twice.
  server->Push(kFound, FoundPush("m1"));
  ASSERT_TRUE(Pump([&] { return !found.empty(); }));
  // The first match dropped the routes, so this second push has no listener.
  server->Push(kFound, FoundPush("m2"));
  Settle();
  EXPECT_EQ(found, std::vector<std::string>{"m1"});
  EXPECT_EQ(received.host(), "10.0.0.7");
  EXPECT_EQ(received.port(), 7777);
  EXPECT_EQ(received.matchinfo().players(0).id(), "p1");
}

// The find's answer comes after its match. It still reports success, but must not start a new
// wait.
TEST_F(MatchmakingRequestorTest, AMatchPushedBeforeTheFindsAnswerIsDeliveredOnce) {
  server->On(kFind, BackendReply::Hold());
  auto requestor = MakeRequestor();
  bool answered = false;
  requestor->FindMatch([&] { answered = true; }, {});
  // The find has to be at the server before the push, or the test would not have the order it is
  // about.
  ASSERT_TRUE(Pump([&] { return !server->Held().empty(); }));
  server->Push(kFound, FoundPush("early"));
  ASSERT_TRUE(Pump([&] { return !found.empty(); }));
  ASSERT_TRUE(server->Release(server->Held().front(), BackendReply::Answer("")));
  ASSERT_TRUE(Pump([&] { return answered; }));
  // Nothing listens any more: the early match dropped the routes, and the late answer did not
  // bring them back.
  server->Push(kFound, FoundPush("late"));
  Settle();
  EXPECT_EQ(found, std::vector<std::string>{"early"});
}

// A failed find passes on the backend's code and metadata and gives up the routes it took before
// sending.
TEST_F(MatchmakingRequestorTest, AFailedFindReportsTheErrorAndListensToNothing) {
  server->On(kFind, BackendReply::Error("CV-MM-001", "queue closed", std::map<std::string, std::string>{{"q", "1"}}));
  auto requestor = MakeRequestor();
  std::string code;
  MetagameMetadata metadata;
  bool succeeded = false;
  requestor->FindMatch([&] { succeeded = true; },
                       [&](const std::string& c, const MetagameMetadata& m) {
                         code = c;
                         metadata = m;
                       });
  ASSERT_TRUE(Pump([&] { return !code.empty(); }));
  EXPECT_EQ(code, "CV-MM-001");
  EXPECT_EQ(metadata, (MetagameMetadata{{"q", std::string("1")}}));
  EXPECT_FALSE(succeeded);
  server->Push(kFound, FoundPush("m1"));
  // An empty body parses as a push without a reason, so it would be recorded if the route were
  // still held.
  server->Push(kError, "");
  Settle();
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(failed.empty());
}

TEST_F(MatchmakingRequestorTest, CancelDropsTheRoutesOnlyWhenItSucceeds) {
  auto requestor = MakeRequestor();
  Find(*requestor);

  // Replaces the empty answer from SetUp, so this first cancel is refused.
  server->On(kCancel, BackendReply::Error("CV-500", "busy"));
  std::string code;
  requestor->CancelMatch({}, [&](const std::string& c, const MetagameMetadata&) { code = c; });
  ASSERT_TRUE(Pump([&] { return !code.empty(); }));
  EXPECT_EQ(code, "CV-500");
  server->Push(kFound, FoundPush("m1"));
  // The refused cancel left the player queued, so the match still arrives.
  ASSERT_TRUE(Pump([&] { return !found.empty(); }));

  // The delivered match ended the wait, so a new find is needed to take the routes again before
  // the second cancel.
  Find(*requestor);
  server->On(kCancel, BackendReply::Answer(""));
  bool cancelled = false;
  requestor->CancelMatch([&] { cancelled = true; }, {});
  ASSERT_TRUE(Pump([&] { return cancelled; }));
  server->Push(kFound, FoundPush("m2"));
  Settle();
  EXPECT_EQ(found, std::vector<std::string>{"m1"});
}

// The answers come in the order the requests went out: a cancel's answer
// or a failed find's must not drop the routes a later or still-waiting find
// holds.
TEST_F(MatchmakingRequestorTest, ACancelOrAFailedFindKeepsTheRoutesOfAnotherFind) {
  // One requestor goes through three cases in a row, so the finds are numbered on from case to
  // case, 1 to 6.
  auto requestor = MakeRequestor();
  Find(*requestor);
  // Cancel and queue again at once, before the cancel's answer.
  server->On(kCancel, BackendReply::Hold());
  bool cancelled = false;
  requestor->CancelMatch([&] { cancelled = true; }, {});
  // The cancel must be at the server, and unanswered, before the next find is sent.
  ASSERT_TRUE(Pump([&] { return !server->Held().empty(); }));
  bool queued = false;
  requestor->FindMatch([&] { queued = true; }, {});
  // The cancel noted 1 find sent, and by now there are 2, so its answer leaves the routes to find
  // 2. Both callbacks still run.
  ASSERT_TRUE(server->Release(server->Held().front(), BackendReply::Answer("")));
  ASSERT_TRUE(Pump([&] { return cancelled && queued; }));
  server->Push(kFound, FoundPush("after-cancel"));
  ASSERT_TRUE(Pump([&] { return !found.empty(); }));

  // A repeated find that fails leaves the waiting one listening.
  Find(*requestor);
  // Find 3 is answered and waiting when find 4 fails. Find 4 is the newest, but the wait of find 3
  // keeps the routes.
  server->On(kFind, BackendReply::Error("CV-MM-001", "queue closed"));
  std::string code;
  requestor->FindMatch({}, [&](const std::string& c, const MetagameMetadata&) { code = c; });
  ASSERT_TRUE(Pump([&] { return !code.empty(); }));
  server->Push(kFound, FoundPush("still-waiting"));
  ASSERT_TRUE(Pump([&] { return found.size() == 2; }));

  // A find whose match came before its answer waits no more: a failed
  // find after it drops the routes.
  server->On(kFind, BackendReply::Hold());
  // Find 5 gets its match while its answer is held, so that answer, released afterwards, does not
  // count as waiting. When find 6 fails, nobody waits and the routes go.
  requestor->FindMatch({}, {});
  ASSERT_TRUE(Pump([&] { return !server->Held().empty(); }));
  server->Push(kFound, FoundPush("early"));
  ASSERT_TRUE(Pump([&] { return found.size() == 3; }));
  ASSERT_TRUE(server->Release(server->Held().front(), BackendReply::Answer("")));
  server->On(kFind, BackendReply::Error("CV-MM-001", "queue closed"));
  // The code from the second case is still set and would end the next wait at once.
  code.clear();
  requestor->FindMatch({}, [&](const std::string& c, const MetagameMetadata&) { code = c; });
  ASSERT_TRUE(Pump([&] { return !code.empty(); }));
  server->Push(kFound, FoundPush("stray"));
  Settle();
  EXPECT_EQ(found, (std::vector<std::string>{"after-cancel", "still-waiting", "early"}));
}

// The backend's reason is not passed on: "no players" arrives as an empty text. The error ends the
// wait for both kinds of push.
TEST_F(MatchmakingRequestorTest, AMatchErrorFailsWithAnEmptyTextAndEndsTheWait) {
  auto requestor = MakeRequestor();
  Find(*requestor);
  protos::MatchErrorPush error;
  error.set_reason("no players");
  server->Push(kError, error.SerializeAsString());
  ASSERT_TRUE(Pump([&] { return !failed.empty(); }));
  EXPECT_EQ(failed, std::vector<std::string>{""});
  // One push on each route, since the error has to drop the pair and not just its own.
  server->Push(kFound, FoundPush("m1"));
  server->Push(kError, error.SerializeAsString());
  Settle();
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(failed.size(), 1u);
}

TEST_F(MatchmakingRequestorTest, AddressesPerRegionKeepTheBackendsOrder) {
  // Written by hand so the order is certain: "zz", then "na", then "ap".
  protos::GetIPsPerRegionResponse response;
  std::string body;
  for (const auto& [region, ips] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"zz", {"10.0.0.9"}}, {"na", {"10.0.0.1", "10.0.0.2"}}, {"ap", {}}}) {
    // One region per message, because a map with several has no fixed order when serialized.
    // Protobuf merges messages written one after another, so the joined bytes read as a single
    // response with three regions.
    protos::GetIPsPerRegionResponse one;
    auto& list = (*one.mutable_ipsperregion())[region];
    for (const auto& ip : ips) list.add_ips(ip);
    body += one.SerializeAsString();
  }
  server->On("metagame.matchmakingHandler.getIPsPerRegion", BackendReply::Answer(body));
  auto requestor = MakeRequestor();
  std::optional<IPsPerRegion> got;
  requestor->GetIPsPerRegion([&](IPsPerRegion r) { got = std::move(r); }, {});
  ASSERT_TRUE(Pump([&] { return got.has_value(); }));
  // The order sent is not alphabetical, so sorting would be noticed. A region without addresses,
  // "ap", is kept with an empty list.
  EXPECT_EQ(*got, (IPsPerRegion{{"zz", {"10.0.0.9"}}, {"na", {"10.0.0.1", "10.0.0.2"}}, {"ap", {}}}));
}

// Without a client both calls end silently: not even the failure callback runs. The consumables
// cache is absent as well, so the find also has to do without loadouts.
TEST_F(MatchmakingRequestorTest, WithoutAClientNothingIsSentAndNothingAnswers) {
  MetagameMatchmakingRequestor requestor(nullptr, {});
  bool called = false;
  requestor.FindMatch([&] { called = true; }, [&](const std::string&, const MetagameMetadata&) { called = true; });
  requestor.CancelMatch([&] { called = true; }, [&](const std::string&, const MetagameMetadata&) { called = true; });
  Settle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(ArrivedOn(kFind).empty());
}

}  // namespace
}  // namespace cv
