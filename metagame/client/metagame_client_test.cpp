/*
 * Runs MetagameClient over the real framework client against a local test backend. A typical test
 * starts a server, scripts its replies by route, makes and connects a client, then pumps until a
 * callback or status entry appears. Results are judged from what the callbacks received, the
 * ordered status->calls list, the requests the server recorded and the console lines. Where
 * something must not happen, the test pumps for a fixed time first, so that a late or repeated
 * event would still be seen.
 */
#include "metagame/client/metagame_client.h"

#include <gtest/gtest.h>

#include "platform/files/json.h"

#include "app/testing/logged_console.h"
#include "base.pb.h"
#include "metagame/client/backend_routes.h"
#include "metagame/testing/backend_test_fixture.h"
#include "platform/backend/frame.h"
#include "platform/core/random.h"
#include "platform/scene/time.h"
#include "platform/device/desktop_bridges.h"
#include "platform/device/device_info.h"
#include "platform/testing/free_port.h"
#include "platform/testing/temp_folder.h"
#include "get_clan.pb.h"
#include "get_consumables.pb.h"
#include "profile.pb.h"
#include "select_decal.pb.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::TestBackendOptions;
using testing::TestBackendServer;

class MetagameClientTest : public testing::BackendTestFixture {};

// Returns the matching lines themselves, so a test can count repeats, which a plain Contains
// cannot show.
std::vector<std::string> Lines(const LoggedConsole& console, const std::string& fragment) {
  std::vector<std::string> out;
  for (const auto& line : console.capture.Lines())
    if (line.text.find(fragment) != std::string::npos) out.push_back(line.text);
  return out;
}

TEST_F(MetagameClientTest, ErrorsArriveAsMetagameErrors) {
  struct Case {
    const char* name;
    FrameworkSerializer format;
    BackendReply reply;
    MetagameError expected;
  };
  // Code, message and metadata must come through unchanged in both formats. In the last case the
  // backend never replies, so the error is the framework's own, with empty metadata.
  const Case cases[] = {
      {"protobuf server error", FrameworkSerializer::Protobuf,
       BackendReply::Error("CV-CURR-000", "not enough", std::map<std::string, std::string>{{"need", "40"}}),
       MetagameError("CV-CURR-000", "not enough", MetagameMetadata{{"need", std::string("40")}})},
      {"JSON server error without metadata", FrameworkSerializer::Json, BackendReply::Error("CV-426", "update"),
       MetagameError("CV-426", "update", MetagameMetadata{})},
      {"time-out", FrameworkSerializer::Json, BackendReply::Silence(),
       MetagameError("VMR-TIMEOUT", "Internal Velmora error", MetagameMetadata{})},
  };
  for (const auto& c : cases) {
    TestBackendOptions options;
    options.serializer = c.format;
    StartServer(options);
    server->On("metagame.playerHandler.changeName", c.reply);
    velmora = MakeVelmora(2, std::chrono::milliseconds(200));
    MakeClient();
    ConnectClient();
    std::optional<MetagameError> error;
    protos::SelectDecalArgs request;
    client->Request<protos::Response>("metagame.playerHandler.changeName", request, [](protos::Response) {},
                                      [&](const MetagameError& e) { error = e; });
    // The condition waits for the error alone; a reply wrongly taken as a success would leave it
    // empty and fail here, named by its case.
    ASSERT_TRUE(Pump([&] { return error.has_value(); })) << c.name;
    EXPECT_EQ(*error, c.expected) << c.name << ": " << error->Code.value_or("-") << " " << error->Msg.value_or("-");
    // Each case has its own server and framework client. Destroy swaps out the status handler
    // first, so the teardown adds no entry to status.
    client->Destroy();
    client.reset();
    velmora.reset();
  }
}

TEST_F(MetagameClientTest, TaskFormCompletesWithTheAnswerOrTheError) {
  TestBackendOptions options;
  options.serializer = FrameworkSerializer::Protobuf;
  StartServer(options);
  protos::SelectDecalArgs answer;
  answer.set_decalid("d-1");
  server->On("metagame.ok.route", BackendReply::Answer(answer.SerializeAsString()));
  server->On("metagame.bad.route", BackendReply::Error("CV-503", "maintenance"));
  MakeClient();
  ConnectClient();
  // Both requests are under way together, and each result must come from its own route. The result
  // is a pair: the answer first, then the error, which stays empty on success.
  auto good = client->Request<protos::SelectDecalArgs>("metagame.ok.route");
  auto bad = client->Request<protos::SelectDecalArgs>("metagame.bad.route");
  ASSERT_TRUE(Pump([&] { return good.IsCompleted() && bad.IsCompleted(); }));
  EXPECT_EQ(good.Result().first->decalid(), "d-1");
  EXPECT_FALSE(good.Result().second.has_value());
  EXPECT_EQ(bad.Result().second->Code, "CV-503");
}

TEST_F(MetagameClientTest, ABackendThatAgreedJsonReadsAndWritesTheProtobufJsonForm) {
  StartServer();  // JSON
  server->On(BackendRoutes::PlayerGetProfile, [](const testing::ArrivedRequest& r) {
    // With these arguments the parser returns a discarded value instead of throwing; is_object is
    // then false and the reply is an error, which unexpected would report.
    auto args = Json::parse(r.body, nullptr, false);
    if (!args.is_object() || args.value("playerId", "") != "p-1") return BackendReply::Error("400", "bad args");
    return BackendReply::Answer(R"({"playerId":"p-1","playerName":"Ace","wins":3})");
  });
  server->On(BackendRoutes::ConsumableGetConsumables,
             BackendReply::Answer(R"({"consumables":[{"itemId":"flare","amount":2}]})"));
  // The body cannot be read as JSON, so the reply must end in the failure callback with the parse
  // error code checked below, not in an empty Response.
  server->On(BackendRoutes::ClanGetClanSuggestions, BackendReply::Answer("\x08\x01 not JSON"));
  MakeClient();
  ConnectClient();

  std::optional<protos::Profile> profile;
  std::optional<protos::GetConsumablesResponse> consumables;
  std::optional<MetagameError> broken;
  std::vector<std::string> pushes;
  protos::GetProfileArgs args;
  args.set_playerid("p-1");
  auto unexpected = [](const MetagameError& e) { ADD_FAILURE() << e.Code.value_or("") << " " << e.Msg.value_or(""); };
  client->Request<protos::Profile>(BackendRoutes::PlayerGetProfile, args, [&](protos::Profile p) { profile = p; },
                                   unexpected);
  client->Request<protos::GetConsumablesResponse>(
      BackendRoutes::ConsumableGetConsumables, [&](protos::GetConsumablesResponse c) { consumables = c; }, unexpected);
  client->Request<protos::Response>(
      BackendRoutes::ClanGetClanSuggestions, [](protos::Response) { ADD_FAILURE() << "parsed"; },
      [&](const MetagameError& e) { broken = e; });
  client->Subscribe<protos::GetClanResponse>(BackendRoutes::ClanClanStatusUpdatePush,
                                             [&](protos::GetClanResponse r) { pushes.push_back(r.clan().name()); });
  server->Push(BackendRoutes::ClanClanStatusUpdatePush, R"({"clan":{"name":"Hawks"}})");
  // A push has no failure callback: one that does not convert is logged and dropped, and the
  // subscription stays.
  server->Push(BackendRoutes::ClanClanStatusUpdatePush, "not JSON");
  ASSERT_TRUE(Pump([&] { return profile && consumables && broken && !pushes.empty(); }));
  // The wait above can end after the first push; this gives the broken one time to arrive, so the
  // check for just "Hawks" means something.
  PumpFor(std::chrono::milliseconds(50));

  EXPECT_EQ(profile->playername(), "Ace");
  EXPECT_EQ(profile->wins(), 3);
  ASSERT_EQ(consumables->consumables_size(), 1);
  EXPECT_EQ(consumables->consumables(0).amount(), 2);
  EXPECT_EQ(broken->Code, "VMR-LIB-INT");
  EXPECT_EQ(pushes, std::vector<std::string>{"Hawks"});
  auto arrived = server->Arrived();
  // Three kinds of request body: a filled message, a route that takes no message, which sends
  // null, and a route that takes one but was given none, which sends {}.
  ASSERT_EQ(arrived.size(), 3u);
  EXPECT_EQ(arrived[0].body, R"({"playerId":"p-1"})");
  EXPECT_EQ(arrived[1].body, "null");
  EXPECT_EQ(arrived[2].body, "{}");  // the empty message
}

TEST_F(MetagameClientTest, SubscriptionsAddUpAndUnsubscribeRemovesThemAll) {
  TestBackendOptions options;
  options.serializer = FrameworkSerializer::Protobuf;
  StartServer(options);
  MakeClient();
  ConnectClient();
  std::vector<std::string> got;
  client->Subscribe<protos::SelectDecalArgs>("client.clanHandler.clanStatusUpdate",
                                             [&](protos::SelectDecalArgs m) { got.push_back("1:" + m.decalid()); });
  client->Subscribe<protos::SelectDecalArgs>("client.clanHandler.clanStatusUpdate",
                                             [&](protos::SelectDecalArgs m) { got.push_back("2:" + m.decalid()); });
  protos::SelectDecalArgs push;
  push.set_decalid("p");
  server->Push("client.clanHandler.clanStatusUpdate", push.SerializeAsString());
  ASSERT_TRUE(Pump([&] { return got.size() == 2; }));
  // Subscriptions on one route are called in the order they were made, once each per push.
  EXPECT_EQ(got, (std::vector<std::string>{"1:p", "2:p"}));
  // One call removes both callbacks, so the second push must leave the count at 2.
  client->Unsubscribe("client.clanHandler.clanStatusUpdate");
  server->Push("client.clanHandler.clanStatusUpdate", push.SerializeAsString());
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(MetagameClientTest, RetriesOnARefusedPortAreMadeBackToBackAndFailOnce) {
  LoggedConsole console;
  // Two retries make three attempts, hence three "Will connect" lines but a single report once the
  // counter reaches 0. The free port has no server behind it, so each attempt is refused.
  MakeClient(2, nullptr, testing::FreeLoopbackPort());
  client->Connect();
  ASSERT_TRUE(Pump([&] { return status->Count("FailedToConnect") == 1; }));
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(status->calls, std::vector<std::string>{"FailedToConnect: ConnectFailed"});
  EXPECT_EQ(Lines(console, "Will connect to host: 127.0.0.1").size(), 3u);
  EXPECT_EQ(client->RemainingAttempts(), 0);
}

TEST_F(MetagameClientTest, DisconnectIsSilentAndForceDisconnectIsReported) {
  StartServer();
  MakeClient();
  ConnectClient();
  // Disconnect removes the listener before closing, so status hears nothing, although IsConnected
  // turns false.
  client->Disconnect();
  PumpFor(std::chrono::milliseconds(150));
  EXPECT_EQ(status->Count("Disconnected"), 0);
  EXPECT_FALSE(client->IsConnected());

  // Disconnect left no listener behind, so this Connect adds exactly one and the total goes from 1
  // to 2.
  client->Connect();
  ASSERT_TRUE(Pump([&] { return status->Count("Connected") == 2; }));
  // The listener is still subscribed here, so the closing is reported; it then removes itself,
  // which keeps the count at 1.
  client->ForceDisconnect();
  ASSERT_TRUE(Pump([&] { return status->Count("Disconnected") == 1; }));
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(status->Count("Disconnected"), 1);
}

TEST_F(MetagameClientTest, AfterAReconnectADropIsReportedOnce) {
  StartServer();
  MakeClient();
  ConnectClient();
  server->Drop();
  ASSERT_TRUE(Pump([&] { return status->Count("Disconnected") == 1; }));
  // The connect listener removed itself at the drop, and Reconnect subscribes one of the other
  // kind. The second drop must therefore be heard once and not by both.
  client->Reconnect();
  ASSERT_TRUE(Pump([&] { return status->Count("Reconnected") == 1; }));
  server->Drop();
  ASSERT_TRUE(Pump([&] { return status->Count("Disconnected") == 2; }));
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(status->calls, (std::vector<std::string>{"Connected", "Disconnected: ConnectionLost", "Reconnected",
                                                     "Disconnected: ConnectionLost"}));
}

TEST_F(MetagameClientTest, ASecondConnectSubscribesAgainAndHearsEveryEventTwice) {
  StartServer();
  MakeClient();
  client->Connect();
  // The first listener has not failed or been removed, so this adds a second under the same key,
  // and each reports every event separately.
  client->Connect();
  ASSERT_TRUE(Pump([&] { return status->Count("Connected") >= 2; }));
  // Each instance removes itself by its own token. Removal by key could not tell which of the two
  // was running.
  server->Drop();
  ASSERT_TRUE(Pump([&] { return status->Count("Disconnected") >= 2; }));
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(status->calls, (std::vector<std::string>{"Connected", "Connected", "Disconnected: ConnectionLost",
                                                     "Disconnected: ConnectionLost"}));
  // Both instances unsubscribed themselves: a new connection is heard once.
  status->calls.clear();
  client->Connect();
  ASSERT_TRUE(Pump([&] { return status->Count("Connected") == 1; }));
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(status->calls, std::vector<std::string>{"Connected"});
}

TEST_F(MetagameClientTest, AKickIsReportedAsKicked) {
  StartServer();
  MakeClient();
  ConnectClient();
  server->Kick("duplicate login");
  ASSERT_TRUE(Pump([&] { return status->Count("Kicked") == 1; }));
  PumpFor(std::chrono::milliseconds(100));
  // The kicked listener unsubscribes before it reports, so the closing of the connection adds no
  // "Disconnected" entry.
  EXPECT_EQ(status->calls, (std::vector<std::string>{"Connected", "Kicked"}));
}

TEST_F(MetagameClientTest, AStalledHandshakeFailsAfterTheTimeOut) {
  TestBackendOptions options;
  options.stallHandshake = true;
  StartServer(options);
  velmora = MakeVelmora(1);
  MakeClient();
  auto started = std::chrono::steady_clock::now();
  client->Connect();
  ASSERT_TRUE(Pump([&] { return status->Count("FailedToConnect") == 1; }, std::chrono::seconds(4)));
  // The lower bound shows that the failure came from the time-out and not from an early refusal;
  // the longer limit on Pump leaves room for slow machines.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_EQ(status->calls, std::vector<std::string>{"FailedToConnect: HandshakeFailed"});
}

TEST_F(MetagameClientTest, HandshakeHoldsExactlyTheSixDeviceKeys) {
  StartServer();
  DeviceInfoValues offDevice = cv::DeviceInfo::Current();
  // The changed values are set before the snapshot below is taken, and apply to the whole process
  // until Reset.
  offDevice.platformVersion = 0;
  cv::DeviceInfo::Set(offDevice);
  auto analytics = std::make_shared<DesktopAnalyticsBridge>();
  device = metagame::DeviceInfo::Snapshot(metagame::DeviceInfoRetriever(analytics));
  // A recognisable value, so the last check can search the raw handshake text for it under
  // whatever key it might appear.
  device.adId = "ad-never-sent";
  velmora = MakeVelmora();
  // The caller's deviceType must lose: the constructor writes the device's values over the options
  // it was given.
  client = std::make_unique<MetagameClient>("127.0.0.1", server->Port(), velmora, device, 0,
                                            std::map<std::string, std::string>{{"deviceType", "caller's"}});
  client->SetStatusHandler(status);
  ConnectClient();
  // Reset before the assertions, so that a failing one cannot leave the changed device values to
  // later tests.
  cv::DeviceInfo::Reset();

  ASSERT_EQ(server->Handshakes().size(), 1u);
  auto handshake = Json::parse(server->Handshakes()[0]);
  std::vector<std::string> keys;
  for (const auto& [key, value] : handshake.items()) keys.push_back(key);
  // The options come from a std::map, so the keys arrive in alphabetical order and can be compared
  // as a list. An extra key fails the test as much as a missing one.
  EXPECT_EQ(keys, (std::vector<std::string>{"bundleId", "deviceType", "fiu", "language", "osVersion", "region"}));
  EXPECT_EQ(handshake["deviceType"], "MacBook Pro");
  EXPECT_EQ(handshake["osVersion"], "13.1");
  EXPECT_EQ(handshake["fiu"], analytics->FirstInstallId());
  EXPECT_EQ(server->Handshakes()[0].find("ad-never-sent"), std::string::npos);
}

TEST_F(MetagameClientTest, TlsByDefaultNeedsTheTestCaAndTheBackendsName) {
  testing::TempFolder folder;
  auto certificates = testing::TestCertificates::Generate({"localhost"});
  certificates.WriteTo(folder.Path());
  struct Case {
    const char* name;
    BackendConnectionSettings settings;
    std::string host;
    bool tlsServer;
    const char* expected;
  };
  std::string ca = certificates.CaFile(folder.Path()).string();
  // The first setting asks for plaintext. With it false, a plain server must give a failure, not a
  // silent fall back to an unencrypted connection.
  const Case cases[] = {
      {"test CA", {false, ca, 2}, "localhost", true, "Connected"},
      {"system store", {false, "", 2}, "localhost", true, "FailedToConnect"},
      {"wrong name", {false, ca, 2}, "127.0.0.1", true, "FailedToConnect"},
      {"TLS against a plain server", {false, ca, 2}, "localhost", false, "FailedToConnect"},
      {"plaintext asked for", {true, "", 2}, "localhost", false, "Connected"},
  };
  for (const auto& c : cases) {
    TestBackendOptions options;
    if (c.tlsServer) options.certificates = certificates;
    StartServer(options);
    status->calls.clear();
    velmora = CreateSessionVelmoraClient(c.host, c.settings, dispatcher);
    // With 0 retries the first failure is final, so the first status entry decides the case.
    client = std::make_unique<MetagameClient>(c.host, server->Port(), velmora, device, 0);
    client->SetStatusHandler(status);
    client->Connect();
    ASSERT_TRUE(Pump([&] { return !status->calls.empty(); })) << c.name;
    // Only the beginning is compared, because a failure entry goes on with its reason, as in
    // "FailedToConnect: HandshakeFailed".
    EXPECT_EQ(status->calls[0].substr(0, std::string(c.expected).size()), c.expected) << c.name << ": " << status->calls[0];
    client->Destroy();
    client.reset();
    velmora.reset();
  }
}

TEST_F(MetagameClientTest, RogueFramesEndInAReportedDisconnectionAndTheClientRunsOn) {
  LoggedConsole console;
  StartServer();
  server->On("metagame.a.b", BackendReply::Answer(""));
  MakeClient();
  // A fixed seed gives the same 64 noise bytes in each run, so a failure can be repeated.
  Random::InitState(29);
  // The second entry gives its length, 5, explicitly: built from the literal alone, the string
  // would stop at the first zero byte and lose the rest of the header.
  const std::string rogue[] = {
      [] {
        std::string noise;
        for (int i = 0; i < 64; ++i) noise.push_back(static_cast<char>(Random::Range(0, 256)));
        noise[0] = static_cast<char>(0x60);  // never a frame type
        return noise;
      }(),
      std::string("\x05\x40\x00\x00\x00", 5) + std::string(1024, 'x'),  // a 1 GiB answer announced
  };
  int reported = 0;
  for (const auto& bytes : rogue) {
    // The first pass connects and expects 1 disconnection. The second runs with reported at 1, so
    // it waits for the first "Reconnected", then expects 2 disconnections.
    if (reported == 0) ConnectClient();
    else {
      client->Reconnect();
      ASSERT_TRUE(Pump([&] { return status->Count("Reconnected") == reported; }));
    }
    server->SendRaw(bytes);
    ++reported;
    ASSERT_TRUE(Pump([&] { return status->Count("Disconnected") == reported; }));
  }
  EXPECT_TRUE(console.Contains("[FrameworkClient] Broken stream from the server"));
  // Still usable: a new connection answers requests.
  client->Reconnect();
  // One reconnect came from the loop and this is the second. The answered request then shows that
  // nothing of the broken streams carries over into the new connection.
  ASSERT_TRUE(Pump([&] { return status->Count("Reconnected") == 2; }));
  bool answered = false;
  client->Request<protos::Response>("metagame.a.b", [&](protos::Response) { answered = true; },
                                    [](const MetagameError&) {});
  EXPECT_TRUE(Pump([&] { return answered; }));
}

}  // namespace
}  // namespace cv
