/*
 * Drives the region finder against a scripted backend and a scripted ping service, so that round
 * trips are chosen numbers instead of real network times. A test scripts the reply to the address
 * request, initialises the finder and pumps frames until the pings it expects have started, then
 * settles and reads the chosen region. The fake service records what it was asked and hands out
 * pings that a test can still finish by hand. Replies and times have to be in place before the
 * finder reaches them, and each finder measures only once.
 */
#include "metagame/requestors/closest_game_server_region_finder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "app/testing/logged_console.h"
#include "ips_per_region.pb.h"
#include "metagame/testing/requestor_test_fixture.h"
#include "platform/scene/game_object.h"

namespace cv {
namespace {

using testing::BackendReply;

constexpr const char* kIPs = "metagame.matchmakingHandler.getIPsPerRegion";

// Answers each address with its scripted time after one frame of polling;
// an address without a script never answers.
class ScriptedPingService final : public IPingService {
 public:
  // With no time set the ping stays pending, which is how a silent host is played. A negative time
  // plays a ping that ended in failure.
  struct Ping final : IPing {
    std::optional<double> time;
    mutable int polls = 0;
    // The && stops at a missing time, so polls counts only once there is one: the first such poll
    // gives false, the second true. The finder therefore has to wait on every ping instead of
    // finding it done at once.
    bool IsDone() const override { return time.has_value() && ++polls > 1; }
    double Time() const override { return time.value_or(-1.0); }
  };
  std::unique_ptr<IPing> StartPing(const std::string& address, std::chrono::milliseconds limit) override {
    started.push_back(address);
    limits.push_back(limit);
    auto ping = std::make_unique<Ping>();
    // An address missing from the script keeps an empty time; a test may fill it in later through
    // made.
    if (auto it = times.find(address); it != times.end()) ping->time = it->second;
    made.push_back(ping.get());
    return ping;
  }
  std::map<std::string, double> times;
  std::vector<std::string> started;
  std::vector<std::chrono::milliseconds> limits;
  // An entry dangles once the finder has finished with that ping, so write through it only while
  // the ping is pending.
  std::vector<Ping*> made;  // owned by the finder while it waits
};

// Several map entries in the order given (each entry written as its own record).
std::string IPsBody(const std::vector<std::pair<std::string, std::vector<std::string>>>& regions) {
  // Protobuf parses joined serialised messages as one merged message, so the records keep the
  // given order on the wire. One message holding the whole map would write its entries in no
  // promised order.
  std::string body;
  for (const auto& [region, ips] : regions) {
    protos::GetIPsPerRegionResponse one;
    // The index creates the entry even when ips is empty, so a region without addresses is still
    // sent.
    auto& list = (*one.mutable_ipsperregion())[region];
    for (const auto& ip : ips) list.add_ips(ip);
    body += one.SerializeAsString();
  }
  return body;
}

class ClosestRegionFinderTest : public testing::RequestorTestFixture {
 protected:
  void SetUp() override {
    RequestorTestFixture::SetUp();
    requestor = std::make_unique<MetagameMatchmakingRequestor>(SharedClient(), nullptr);
    finder = GameObject::Create("RegionFinder")->AddComponent<ClosestGameServerRegionFinder>();
    finder->SetPingService(pings);
  }
  void TearDown() override {
    // Released before the base fixture goes down, because it was built on that fixture's client.
    requestor.reset();
    RequestorTestFixture::TearDown();
  }
  // Initialises and lets the list arrive and the measurement run.
  void Measure(const std::string& body) {
    // The reply is scripted before Initialize sends the request that needs it.
    server->On(kIPs, BackendReply::Answer(body));
    finder->Initialize(*requestor);
    ASSERT_TRUE(WaitForRequest(kIPs));
    Settle();
  }

  std::shared_ptr<ScriptedPingService> pings = std::make_shared<ScriptedPingService>();
  std::unique_ptr<MetagameMatchmakingRequestor> requestor;
  ClosestGameServerRegionFinder* finder = nullptr;
};

TEST_F(ClosestRegionFinderTest, TheShortestRoundTripDecides) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> regions;
    std::map<std::string, double> times;
    std::vector<std::string> pinged;
    GameplayRegion expected;
  };
  // In the third-region case eu's 10 ms beats na's 30 ms, and since only the name "na" maps to
  // NorthAmerica, eu reads as AsiaPacific. In the failing case the time of -1 is dropped, no
  // region is chosen, and the empty name maps to AsiaPacific too.
  const Case cases[] = {
      {"only na lists an address, and answers", {{"ap", {}}, {"na", {"127.0.0.2"}}}, {{"127.0.0.2", 40.0}},
       {"127.0.0.2"}, GameplayRegion::NorthAmerica},
      {"only na lists an address, and fails", {{"ap", {}}, {"na", {"127.0.0.2"}}}, {{"127.0.0.2", -1.0}},
       {"127.0.0.2"}, GameplayRegion::AsiaPacific},
      {"equal times: the first region", {{"na", {"127.0.0.2"}}, {"ap", {"127.0.0.3"}}},
       {{"127.0.0.2", 30.0}, {"127.0.0.3", 30.0}}, {"127.0.0.2", "127.0.0.3"}, GameplayRegion::NorthAmerica},
      {"a third region is shortest", {{"na", {"127.0.0.2"}}, {"eu", {"127.0.0.4"}}},
       {{"127.0.0.2", 30.0}, {"127.0.0.4", 10.0}}, {"127.0.0.2", "127.0.0.4"}, GameplayRegion::AsiaPacific},
      {"only the first address of a region", {{"na", {"127.0.0.5", "127.0.0.2"}}}, {{"127.0.0.5", 5.0}},
       {"127.0.0.5"}, GameplayRegion::NorthAmerica},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh finder for each case, because Initialize does nothing the second time on the same
    // one.
    finder = GameObject::Create("RegionFinder")->AddComponent<ClosestGameServerRegionFinder>();
    finder->SetPingService(pings);
    pings->times = c.times;
    // The service is shared by all cases, so the addresses of the previous one must go before they
    // are counted again.
    pings->started.clear();
    server->On(kIPs, BackendReply::Answer(IPsBody(c.regions)));
    finder->Initialize(*requestor);
    ASSERT_TRUE(Pump([&] { return pings->started.size() == c.pinged.size(); }));
    // The pump stops at the expected number of pings; settling gives a surplus one the chance to
    // start, which the exact comparison below would then catch.
    Settle();
    EXPECT_EQ(pings->started, c.pinged);
    EXPECT_EQ(finder->ClosestRegion(), c.expected);
  }
}

TEST_F(ClosestRegionFinderTest, RegionReadsNorthAmericaUntilInitialisedThenAsiaPacificWhileMeasuring) {
  EXPECT_EQ(finder->ClosestRegion(), GameplayRegion::NorthAmerica);
  server->On(kIPs, BackendReply::Hold());
  finder->Initialize(*requestor);
  EXPECT_EQ(finder->ClosestRegion(), GameplayRegion::AsiaPacific);
  // The request has to reach the server before the second Initialize, so that the count of one
  // below means something.
  ASSERT_TRUE(Pump([&] { return !server->Held().empty(); }));
  // A second call sends nothing.
  finder->Initialize(*requestor);
  Settle();
  EXPECT_EQ(ArrivedOn(kIPs).size(), 1u);

  // Still measuring while na's ping is out.
  pings->times = {{"127.0.0.2", 12.0}};
  ASSERT_TRUE(server->Release(server->Held().front(), BackendReply::Answer(IPsBody({{"na", {"127.0.0.2"}}}))));
  // The ping has started but needs a second poll to be done, which leaves a moment to see the
  // region before the choice is made.
  ASSERT_TRUE(Pump([&] { return !pings->started.empty(); }));
  EXPECT_EQ(finder->ClosestRegion(), GameplayRegion::AsiaPacific);
  Settle();
  EXPECT_EQ(finder->ClosestRegion(), GameplayRegion::NorthAmerica);
  ASSERT_EQ(finder->PingPerRegion().size(), 1u);
  EXPECT_DOUBLE_EQ(finder->PingPerRegion()[0].second, 12.0);
}

TEST_F(ClosestRegionFinderTest, APingIsAwaitedUntilTheServiceEndsIt) {
  pings->times = {{"127.0.0.3", 80.0}};  // 127.0.0.2 is not answered until the test says so
  server->On(kIPs, BackendReply::Answer(IPsBody({{"na", {"127.0.0.2"}}, {"ap", {"127.0.0.3"}}})));
  finder->Initialize(*requestor);
  ASSERT_TRUE(Pump([&] { return pings->started.size() == 1; }));
  EXPECT_EQ(pings->limits.front(), IPingService::DefaultTimeLimit) << "the service's own limit";
  // No limit of the finder's: a minute of frames later it still waits.
  for (int i = 0; i < 60; ++i) runtime.Step(1.0);
  // One ping started means ap has not been touched: the regions are measured strictly in turn.
  EXPECT_EQ(pings->started.size(), 1u);
  // The service gives up on it (a failed ping): the next region goes on.
  pings->made.front()->time = -1.0;
  ASSERT_TRUE(Pump([&] { return pings->started.size() == 2; }));
  Settle();
  EXPECT_EQ(finder->ClosestRegion(), GameplayRegion::AsiaPacific);
  // na ended with -1 and is left out of the list altogether, not kept with a negative time.
  EXPECT_EQ(finder->PingPerRegion(), (std::vector<std::pair<std::string, double>>{{"ap", 80.0}}));
}

TEST_F(ClosestRegionFinderTest, AnAddressThatDoesNotResolveIsLoggedAndGetsNoTime) {
  LoggedConsole console;
  pings->times = {{"127.0.0.3", 80.0}};
  Measure(IPsBody({{"na", {"no-such-host.invalid"}}, {"ap", {"127.0.0.3"}}}));
  // The longer limit leaves room for the failing name lookup, which has to end before ap gets its
  // turn.
  ASSERT_TRUE(Pump([&] { return pings->started.size() == 1; }, std::chrono::seconds(20)));
  Settle();
  EXPECT_TRUE(console.Contains("ClosestGameServerFinder :: FindClosestRegion :: [error: "));
  // The failed lookup throws before the ping service is called, so the bad host never shows up
  // among the started pings.
  EXPECT_EQ(pings->started, std::vector<std::string>{"127.0.0.3"});
  EXPECT_EQ(finder->ClosestRegion(), GameplayRegion::AsiaPacific);
}

TEST_F(ClosestRegionFinderTest, AFailedAddressRequestIsLoggedAndLeavesAsiaPacific) {
  LoggedConsole console;
  server->On(kIPs, BackendReply::Error("CV-503", "down", std::map<std::string, std::string>{{"retry", "later"}}));
  finder->Initialize(*requestor);
  ASSERT_TRUE(Pump([&] { return console.Contains("IPsPerRegion"); }));
  EXPECT_TRUE(console.Contains(
      "ClosestGameServerFinder :: Initialize :: IPsPerRegion :: [code: CV-503] [metadata: {retry: later}]"));
  EXPECT_EQ(finder->ClosestRegion(), GameplayRegion::AsiaPacific);
  EXPECT_TRUE(pings->started.empty());
}

TEST_F(ClosestRegionFinderTest, InstanceIsTheFinderInTheScenesUntilItIsDestroyed) {
  EXPECT_EQ(ClosestGameServerRegionFinder::Instance(), finder);
  DestroyImmediate(finder->gameObject());
  // The stored reference reads as empty once its object is destroyed, and the new search of the
  // scenes finds no other finder.
  EXPECT_EQ(ClosestGameServerRegionFinder::Instance(), nullptr);
}

TEST(MatchmakingRegionTest, NamesMapBothWays) {
  EXPECT_EQ(MatchmakingRegion::GetRegionName(GameplayRegion::NorthAmerica), "na");
  EXPECT_EQ(MatchmakingRegion::GetRegionName(GameplayRegion::AsiaPacific), "ap");
  EXPECT_EQ(MatchmakingRegion::GetRegionName(GameplayRegion::Automatic), "ap");
  EXPECT_EQ(MatchmakingRegion::GetGameplayRegion("na"), GameplayRegion::NorthAmerica);
  // The comparison is exact and case-sensitive, so "NA" falls to AsiaPacific like any unknown
  // name.
  for (const char* name : {"ap", "", "eu", "NA"})
    EXPECT_EQ(MatchmakingRegion::GetGameplayRegion(name), GameplayRegion::AsiaPacific) << name;
}

}  // namespace
}  // namespace cv
