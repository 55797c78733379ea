/*
 * Drives two matchmaking requestors, each on its own connection, against one scripted backend set
 * up for a match of two. Found matches are appended to one list per device, so a test can tell who
 * was told and how often. Tests queue through Find, which waits for the answer, and then either
 * pump until both lists fill or settle and check that a list stayed empty.
 */
#include "metagame/testing/scripted_matchmaking.h"

#include <gtest/gtest.h>

#include "get_match_info.pb.h"
#include "match_found.pb.h"
#include "metagame/requestors/metagame_matchmaking_requestor.h"
#include "metagame/testing/requestor_test_fixture.h"

namespace cv::testing {
namespace {

class ScriptedMatchmakingTest : public RequestorTestFixture {
 protected:
  void SetUp() override {
    RequestorTestFixture::SetUp();
    protos::MatchInfo roster;
    roster.add_players()->set_id("p1");
    roster.add_players()->set_id("p2");
    // The match needs 2 players; the id, host, port and roster given here are what the first test
    // expects back in the push.
    matchmaking = std::make_unique<ScriptedMatchmaking>(
        *server, ScriptedMatchOptions{2, "p1,p2", "127.0.0.1", 7777, roster.SerializeAsString()});
    // A second device on the same backend.
    secondVelmora = MakeVelmora();
    secondClient = std::make_unique<MetagameClient>("127.0.0.1", server->Port(), secondVelmora, device, Logger::Get(),
                                                    0);
    secondClient->Connect();
    ASSERT_TRUE(Pump([&] { return secondClient->IsConnected(); }));
    first = MakeDevice(SharedClient(), firstFound);
    // The deleter does nothing because secondClient keeps ownership, so this requestor must be
    // gone before secondClient is reset.
    second = MakeDevice(std::shared_ptr<IMetagameClient>(secondClient.get(), [](IMetagameClient*) {}), secondFound);
  }
  void TearDown() override {
    // Users go before what they use: the requestors before the second client, and the matchmaking
    // before the fixture takes down its server.
    first.reset();
    second.reset();
    secondClient->Destroy();
    secondClient.reset();
    matchmaking.reset();
    RequestorTestFixture::TearDown();
  }
  std::unique_ptr<MetagameMatchmakingRequestor> MakeDevice(std::shared_ptr<IMetagameClient> c,
                                                           std::vector<protos::MatchFoundPush>& found) {
    auto requestor = std::make_unique<MetagameMatchmakingRequestor>(std::move(c), nullptr);
    requestor->OnMatchFindSuccess.Add([&found](const protos::MatchFoundPush& push) { found.push_back(push); });
    return requestor;
  }
  void Find(MetagameMatchmakingRequestor& requestor) {
    bool answered = false;
    requestor.FindMatch([&] { answered = true; }, {});
    ASSERT_TRUE(Pump([&] { return answered; }));
  }

  std::unique_ptr<ScriptedMatchmaking> matchmaking;
  std::shared_ptr<VelmoraClient> secondVelmora;
  std::unique_ptr<MetagameClient> secondClient;
  std::unique_ptr<MetagameMatchmakingRequestor> first, second;
  std::vector<protos::MatchFoundPush> firstFound, secondFound;
};

TEST_F(ScriptedMatchmakingTest, TheMatchIsPushedToEveryoneOnceTheLastPlayerQueues) {
  Find(*first);
  Find(*first);  // still one place in the queue
  Settle();
  EXPECT_TRUE(firstFound.empty());
  Find(*second);
  // The pushes travel on two connections, so the answer to the second Find does not show that the
  // first device has its push yet.
  ASSERT_TRUE(Pump([&] { return firstFound.size() == 1 && secondFound.size() == 1; }));
  const auto& push = secondFound.front();
  EXPECT_EQ(push.matchid(), "p1,p2");
  EXPECT_EQ(push.host(), "127.0.0.1");
  EXPECT_EQ(push.port(), 7777);
  ASSERT_EQ(push.matchinfo().players_size(), 2);
  EXPECT_EQ(push.matchinfo().players(1).id(), "p2");
}

TEST_F(ScriptedMatchmakingTest, APlayerWhoCancelledIsNotMatched) {
  Find(*first);
  bool cancelled = false;
  first->CancelMatch([&] { cancelled = true; }, {});
  ASSERT_TRUE(Pump([&] { return cancelled; }));
  // With the first device gone the queue stands at 1 of 2 and nobody is matched; its return below
  // makes 2 of 2.
  Find(*second);
  Settle();
  EXPECT_TRUE(secondFound.empty());
  Find(*first);
  ASSERT_TRUE(Pump([&] { return firstFound.size() == 1 && secondFound.size() == 1; }));
}

}  // namespace
}  // namespace cv::testing
