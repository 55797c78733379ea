/*
 * Exercises the shared sending, answering and ticking of requestors through a small probe against
 * the test server. The tests record which callbacks the probe's sends reach, and its counter shows
 * when OnTick runs. Replies arrive asynchronously, so a test pumps until the expected effect
 * shows, or settles before asserting that nothing happened.
 */
#include "metagame/requestors/metagame_requestor.h"

#include <gtest/gtest.h>

#include "base.pb.h"
#include "metagame/testing/requestor_test_fixture.h"
#include "platform/scene/game_object.h"

namespace cv {
namespace {

using testing::BackendReply;

constexpr const char* kRoute = "metagame.consumableHandler.consume";

// Opens the protected Send to the tests and counts the ticks that get past the connection check.
class ProbeRequestor final : public MetagameTickRequestor {
 public:
  using MetagameTickRequestor::MetagameTickRequestor;
  void Call(RequestorSuccess success, RequestorFailure failure, std::function<void()> undo = {}) {
    Send<protos::Response>(kRoute, protos::Response{}, SucceedOnAnswer(success), failure,
                           std::move(undo));
  }
  int ticks = 0;

 protected:
  void OnTick() override { ++ticks; }
};

class RequestorBaseTest : public testing::RequestorTestFixture {};

TEST_F(RequestorBaseTest, ErrorsReachTheFailureWithCodeAndMetadataAfterTheUndo) {
  server->On(kRoute, BackendReply::Error("CV-CURR-000", "poor", std::map<std::string, std::string>{{"need", "40"}}));
  ProbeRequestor requestor(SharedClient(), nullptr);
  std::vector<std::string> order;
  MetagameMetadata metadata;
  requestor.Call([&] { order.push_back("success"); },
                 [&](const std::string& code, const MetagameMetadata& m) {
                   order.push_back("failure " + code);
                   metadata = m;
                 },
                 [&] { order.push_back("undo"); });
  // The two entries should be the undo and the failure; a success would show up in the comparison
  // below.
  ASSERT_TRUE(Pump([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"undo", "failure CV-CURR-000"}));
  EXPECT_EQ(metadata, (MetagameMetadata{{"need", std::string("40")}}));
}

TEST_F(RequestorBaseTest, AbsentCallbacksAreSkipped) {
  server->On(kRoute, BackendReply::Answer(""));
  ProbeRequestor requestor(SharedClient(), nullptr);
  // An empty std::function throws when called, so a missing check would surface here.
  requestor.Call({}, {});
  ASSERT_TRUE(WaitForRequest(kRoute));
  server->On(kRoute, BackendReply::Error("CV-500", "no"));
  requestor.Call({}, {});
  ASSERT_TRUE(WaitForRequest(kRoute, 2));
  Settle();
  MetagameRequestor::Fail({}, "CV-NAME-000");
  MetagameRequestor::Succeed({});
}

TEST_F(RequestorBaseTest, AnAnswerAfterTheRequestorIsGoneReachesNobody) {
  server->On(kRoute, BackendReply::Hold());
  bool called = false;
  {
    ProbeRequestor requestor(SharedClient(), nullptr);
    requestor.Call([&] { called = true; }, [&](const std::string&, const MetagameMetadata&) { called = true; });
    // Waits until the server holds the request, so the requestor is destroyed with the answer
    // still outstanding.
    ASSERT_TRUE(Pump([&] { return !server->Held().empty(); }));
  }
  ASSERT_TRUE(server->Release(server->Held().front(), BackendReply::Answer("")));
  Settle();
  // Both handlers hold only a weak reference to life_, which has expired by now.
  EXPECT_FALSE(called);
}

TEST_F(RequestorBaseTest, TickRequestorsRegisterOnceAndTickOnlyWhileConnected) {
  auto* tickSystem = GameObject::Create("TickSystem")->AddComponent<TickSystem>();
  ProbeRequestor connected(SharedClient(), tickSystem);
  ProbeRequestor offline(nullptr, tickSystem);
  // Registration does not depend on the client: the offline probe is listed too and is stopped in
  // ExecuteOnTick.
  EXPECT_EQ(tickSystem->Runners().size(), 2u);
  runtime.Step(0.1);
  EXPECT_GT(connected.ticks, 0);
  EXPECT_EQ(offline.ticks, 0);

  const int before = connected.ticks;
  // Disconnecting keeps the client object, so this covers the IsConnected half of the check, the
  // null client above the other half.
  client->Disconnect();
  ASSERT_TRUE(Pump([&] { return !client->IsConnected(); }));
  runtime.Step(0.1);
  EXPECT_EQ(connected.ticks, before);
}

TEST_F(RequestorBaseTest, ATickRequestorLeavesTheTickSystemWhenDestroyed) {
  auto* tickSystem = GameObject::Create("TickSystem")->AddComponent<TickSystem>();
  { ProbeRequestor requestor(SharedClient(), tickSystem); }
  // The probe's registration member withdrew it on destruction.
  EXPECT_TRUE(tickSystem->Runners().empty());
  // A tick system destroyed first is simply left alone.
  auto requestor = std::make_unique<ProbeRequestor>(SharedClient(), tickSystem);
  DestroyImmediate(tickSystem->gameObject());
  requestor.reset();
}

TEST(MetadataTextTest, OneLineOfEveryEntry) {
  EXPECT_EQ(MetadataText({}), "{}");
  // A bool, printed as a word, next to integers and a string printed by the stream.
  EXPECT_EQ(MetadataText({{"maxSize", std::int64_t{16}},
                          {"minSize", std::int64_t{3}},
                          {"ok", true},
                          {"why", std::string("x")}}),
            "{maxSize: 16, minSize: 3, ok: true, why: x}");
}

}  // namespace
}  // namespace cv
