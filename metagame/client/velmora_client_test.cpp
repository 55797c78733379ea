/*
 * Runs the client against a test server on the loopback address and checks both the bytes sent and
 * the callbacks that follow. A test starts the server, sets its answers, connects, sends, and then
 * pumps frames until the callbacks have filled local variables. Callbacks for answers and pushes
 * run inside those frames, whereas a send that fails at once reports before the call returns.
 */
#include "metagame/client/velmora_client.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/testing/logged_console.h"
#include "base.pb.h"
#include "metagame/testing/backend_test_fixture.h"
#include "select_decal.pb.h"

namespace cv {
namespace {

using testing::ArrivedRequest;
using testing::BackendReply;
using testing::TestBackendOptions;

class VelmoraClientTest : public testing::BackendTestFixture {
 protected:
  // Needs StartServer first, because the port is read from the running server. Frames are pumped
  // until the state event reports Connected, so requests made afterwards have an open connection.
  void ConnectVelmora() {
    velmora = MakeVelmora();
    bool connected = false;
    velmora->NetWorkStateChangedEvent().Add([&](VelmoraNetWorkState s, const std::optional<NetworkError>&) {
      if (s == VelmoraNetWorkState::Connected) connected = true;
    });
    velmora->Connect("127.0.0.1", server->Port(), {{"fiu", "x"}});
    ASSERT_TRUE(Pump([&] { return connected; }));
  }
};

TEST_F(VelmoraClientTest, MessagesGoOutInTheAgreedFormatAndAbsentOnesAsJsonNull) {
  // Each pass has its own server and client, since the format is handed over when the server
  // starts.
  for (auto format : {FrameworkSerializer::Protobuf, FrameworkSerializer::Json}) {
    TestBackendOptions options;
    options.serializer = format;
    StartServer(options);
    protos::SelectDecalArgs answer;
    answer.set_decalid("echo");
    std::string answerBytes = format == FrameworkSerializer::Protobuf ? answer.SerializeAsString() : ToText(answer);
    server->On("metagame.decalHandler.selectDecal", BackendReply::Answer(answerBytes));
    // The bare text null is the answer in both formats, so the Protobuf pass also shows that it
    // still reaches the success callback.
    server->On("metagame.consumableHandler.getConsumables", BackendReply::Answer("null"));
    ConnectVelmora();

    protos::SelectDecalArgs request;
    request.set_decalid("decal-7");
    std::vector<std::string> got;
    velmora->Request<protos::SelectDecalArgs>(
        "metagame.decalHandler.selectDecal", &request,
        [&](protos::SelectDecalArgs r) { got.push_back(r.decalid()); }, nullptr);
    velmora->Request<protos::Response>(
        "metagame.consumableHandler.getConsumables", nullptr, [&](protos::Response) { got.push_back("none"); },
        nullptr);
    ASSERT_TRUE(Pump([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<std::string>{"echo", "none"}));

    auto arrived = server->Arrived();
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[0].id, 1u);  // the first request of a client has id 1
    EXPECT_EQ(arrived[1].id, 2u);
    EXPECT_EQ(arrived[0].body, format == FrameworkSerializer::Protobuf ? request.SerializeAsString()
                                                                         : std::string(R"({"decalId":"decal-7"})"));
    EXPECT_EQ(arrived[1].body, "null");
    // The client goes before the next pass replaces the server it is connected to.
    velmora.reset();
  }
}

TEST_F(VelmoraClientTest, SerializersOfEachFormat) {
  protos::SelectDecalArgs message;
  message.set_decalid("d");
  velmora::ProtobufSerializer binary(SerializationFormat::Protobuf), json(SerializationFormat::Json);
  EXPECT_EQ(binary.Encode(&message), message.SerializeAsString());
  EXPECT_EQ(json.Encode(&message), R"({"decalId":"d"})");
  protos::SelectDecalArgs back;
  // A field the message does not know is skipped and does not fail the decode, so a newer server
  // may add fields.
  EXPECT_TRUE(json.Decode(R"({"decalId":"z","fromANewerServer":1})", back));
  EXPECT_EQ(back.decalid(), "z");
  // Both bytes have the high bit set, so the varint tag they begin never ends and parsing fails.
  EXPECT_FALSE(binary.Decode("\xFF\xFF", back));
  EXPECT_EQ(velmora::JsonSerializer().Encode(nullptr), "null");
  EXPECT_THROW(velmora::ProtobufSerializer(static_cast<SerializationFormat>(5)), std::invalid_argument);
}

TEST_F(VelmoraClientTest, TwoSubscribersBothReceiveUntilOffRoute) {
  StartServer();
  ConnectVelmora();
  std::vector<std::string> got;
  velmora->OnRouteBytes("client.questsHandler.questsProgress", [&](const std::string& b) { got.push_back("a:" + b); });
  velmora->OnRouteBytes("client.questsHandler.questsProgress", [&](const std::string& b) { got.push_back("b:" + b); });
  server->Push("client.questsHandler.questsProgress", "1");
  // Nobody subscribed to this route, so it must add nothing to the two entries awaited below.
  server->Push("client.nobody.listens", "x");
  ASSERT_TRUE(Pump([&] { return got.size() == 2; }));
  EXPECT_EQ(got, (std::vector<std::string>{"a:1", "b:1"}));

  velmora->OffRoute("client.questsHandler.questsProgress");
  server->Push("client.questsHandler.questsProgress", "2");
  // When nothing should arrive there is no event to wait for, so frames run for a fixed time in
  // which a wrong delivery would show.
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(VelmoraClientTest, ACallbackThatThrowsDoesNotStopTheNextOneOfThatFrame) {
  LoggedConsole console;
  StartServer();
  server->On("metagame.a.b", BackendReply::Answer("x"));
  ConnectVelmora();
  bool secondRan = false;
  velmora->RequestBytes("metagame.a.b", "", [](const std::string&) { throw std::runtime_error("boom"); }, nullptr, -1);
  velmora->RequestBytes("metagame.a.b", "", [&](const std::string&) { secondRan = true; }, nullptr, -1);
  // Both answers wait in the queue before one frame runs them.
  ASSERT_TRUE(testing::TestBackendServer::WaitFor([&] { return server->Arrived().size() == 2; }));
  // Arrival at the server says nothing about the way back, so the answers get time to reach the
  // client while no frame runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Exactly one step: if the exception ended the frame's work, secondRan would still be false
  // here.
  runtime.Step(0.016);
  EXPECT_TRUE(secondRan);
  EXPECT_TRUE(console.Contains("Exception ocurred on dispatcher list: "));
  EXPECT_TRUE(console.Contains("boom"));
}

TEST_F(VelmoraClientTest, ASendThatFailsAtOnceAnswersOnTheCallersThread) {
  StartServer();
  // Made but never connected, so the send fails even though a server is running.
  velmora = MakeVelmora();
  std::optional<VelmoraError> error;
  velmora->RequestBytes("metagame.a.b", "", nullptr, [&](const VelmoraError& e) { error = e; }, -1);
  ASSERT_TRUE(error.has_value());  // no frame needed
  EXPECT_EQ(error->Code, "VMR-LIB-INT");
  EXPECT_EQ(error->Msg, "Failed to send request");
  // The failed send still used up an id.
  EXPECT_EQ(velmora->LastRequestId(), 1u);
}

TEST_F(VelmoraClientTest, AfterDisposeEveryCallFailsAsAnInvalidClient) {
  velmora = MakeVelmora();
  velmora->Dispose();
  velmora->Dispose();  // once only
  EXPECT_TRUE(velmora->Disposed());
  EXPECT_THROW(velmora->State(), std::logic_error);
  EXPECT_THROW(velmora->Connect("127.0.0.1", 1, {}), std::logic_error);
}

}  // namespace
}  // namespace cv
