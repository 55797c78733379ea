#include "metagame/account/metagame_account.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/core/frame_thread_dispatcher.h"
#include "app/data/flag_collection.h"
#include "shell/device/region.h"
#include "app/model/metagame_config_collection.h"
#include "metagame/account/metagame_caches.h"
#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "metagame/client/backend_routes.h"
#include "metagame/testing/backend_test_fixture.h"
#include "metagame/testing/hook_envelope.h"
#include "metagame/testing/scripted_backend.h"
#include "platform/device/device_info.h"
#include "platform/testing/temp_folder.h"
#include "protos/create_account_args.pb.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using testing::BackendReply;
using testing::ScriptedBackend;

// The values in play differ so that a check shows where one came from: 3 is this default, 7 is
// what the fixture starts with, and 1 is in the backend's first document.
struct Tuning {
  int lives = 3;
  CV_JSON_RECORD(Tuning, lives)
};

// The cache side of the account hooks, as a record of what arrived.
class RecordingCaches final : public IHookTarget {
 public:
  // The account looks its hooks up by these exact strings and checks their parameters, so a
  // changed string or signature here makes its construction throw.
  RecordingCaches() {
    methods_.Add("HookPlayerCreated", this, &RecordingCaches::HookPlayerCreated);
    methods_.Add("HookPlayerData", this, &RecordingCaches::HookPlayerData);
  }
  const HookMethods& GetHookMethods() const override { return methods_; }
  // The id comes from the game's own payload, not from the credentials, and the time is ignored;
  // one creation leaves "created p-1".
  void HookPlayerCreated(std::int64_t, const protos::CreateAccountResponse& r) { calls.push_back("created " + r.playerid()); }
  void HookPlayerData(std::int64_t, const protos::AuthenticateResponse& r) { calls.push_back("data " + r.playerid()); }
  std::vector<std::string> calls;

 private:
  HookMethods methods_;
};

// Targets whose account hooks are missing or take other parameters.
class MisnamedCaches final : public IHookTarget {
 public:
  // With true both names are right but the methods take a string. With false the first name lacks
  // its last letter, and the second is right but takes the creation's response where the login's
  // belongs.
  explicit MisnamedCaches(bool wrongParameters) {
    if (wrongParameters) {
      methods_.Add("HookPlayerCreated", this, &MisnamedCaches::ByName);
      methods_.Add("HookPlayerData", this, &MisnamedCaches::ByName);
    } else {
      methods_.Add("HookPlayerCreate", this, &MisnamedCaches::Created);
      methods_.Add("HookPlayerData", this, &MisnamedCaches::Created);
    }
  }
  const HookMethods& GetHookMethods() const override { return methods_; }
  void ByName(std::string) {}
  void Created(std::int64_t, const protos::CreateAccountResponse&) {}

 private:
  HookMethods methods_;
};

// SetUp leaves the account null, so a test has to call Build before Run.
class MetagameAccountTest : public testing::BackendTestFixture {
 protected:
  void SetUp() override {
    BackendTestFixture::SetUp();
    // The dispatcher has to be in place before an account is built, because the authentication
    // client, when given none, keeps the pointer to the default one it finds at construction.
    ThreadDispatcher::ResetDefaultDispatcher();
    FrameThreadDispatcher::Initialize();
    DeviceInfoValues values = DeviceInfo::Detect();
    // Only the region is fixed and the rest stays as detected, so the locale expected in the
    // creation request does not depend on the machine running the test.
    values.regionCode = "BR";
    DeviceInfo::Set(values);
    document = (backendFolder.Path() / "corvantis.json").string();
    WriteDocument(R"({"PlayerHealth":{"lives":1}})");
    testing::ScriptedBackendOptions options;
    options.playerIds = {"p-1", "p-2"};
    options.configFile = document;
    backend = std::make_unique<ScriptedBackend>(options, testing::TestCertificates::Generate());
    backend->Start();
    // The certificates go to disk first because the client is configured with the path of the CA
    // file in this folder.
    backend->Certificates().WriteTo(backendFolder.Path());
    velmora = MakeVelmora(2, std::chrono::seconds(5), "127.0.0.1",
                         backend->Certificates().CaFile(backendFolder.Path()).string());
    MakeClient(0, velmora, backend->Port());
    ConnectClient();
    factory = std::make_unique<MetagameRequestFactory>();
    handler = std::make_unique<MetagameRequestHandler>(*client, *factory);
    // Passed by address, so a flow loads the document into this very object, where the tests read
    // it.
    configs.Add(&health);
  }
  // The account goes first because it was built on references to the handler and the client. The
  // device values are reset so that region BR does not reach a later test.
  void TearDown() override {
    account.reset();
    handler.reset();
    BackendTestFixture::TearDown();
    backend.reset();
    DeviceInfo::Reset();
    ThreadDispatcher::ResetDefaultDispatcher();
  }

  // Replaces the whole text; the temporary stream closes at the end of the statement, so the
  // document is complete on disk when this returns.
  void WriteDocument(const std::string& text) { std::ofstream(document, std::ios::trunc) << text; }
  // A second call replaces the account but keeps the device folder, so the new object finds the
  // credentials the old one left, as after a restart of the app.
  MetagameAccount& Build() {
    account = std::make_unique<MetagameAccount>(*client, *handler, caches, configs, deviceFolder.Path().string());
    return *account;
  }
  AccountFlowResult Run(std::vector<std::string>* progress = nullptr, ITaskBarrier* barrier = nullptr) {
    // The result hooks are posted to the dispatcher, so the test pumps until the task is done
    // before it reads the result.
    Task<AccountFlowResult> flow = account->RunAccountFlow(
        [progress](const std::string& key) {
          if (progress) progress->push_back(key);
        },
        barrier);
    EXPECT_TRUE(Pump([&] { return flow.IsCompleted(); }));
    return flow.Result();
  }
  std::vector<std::string> Routes() const {
    std::vector<std::string> routes;
    for (const auto& r : backend->Server().Arrived()) routes.push_back(r.route);
    return routes;
  }

  cv::testing::TempFolder backendFolder;
  cv::testing::TempFolder deviceFolder;
  std::string document;
  std::unique_ptr<ScriptedBackend> backend;
  std::unique_ptr<MetagameRequestFactory> factory;
  std::unique_ptr<MetagameRequestHandler> handler;
  RemoteConfigurableData<Tuning> health{"PlayerHealth", Tuning{7}};
  RemoteConfigCollection configs;
  RecordingCaches caches;
  std::unique_ptr<MetagameAccount> account;
};

TEST_F(MetagameAccountTest, AccountHooksThatDoNotMatchTheirMethodsFailConstruction) {
  for (bool wrongParameters : {false, true}) {
    MisnamedCaches misnamed(wrongParameters);
    EXPECT_ANY_THROW(MetagameAccount(*client, *handler, misnamed, configs, deviceFolder.Path().string()))
        << wrongParameters;
  }
}

// The backend is given the ids p-1 and p-2, so p-1 on both connections, with Created false on the
// second, shows a login and not another creation.
TEST_F(MetagameAccountTest, AFreshDeviceCreatesWithItsRegionThenTheNextConnectionLogsInAsTheSamePlayer) {
  Build();
  std::vector<std::string> progress;
  TaskBarrier barrier({MetagameAccount::kPlayerAccountTask, MetagameAccount::kLoadConfigsTask});
  AccountFlowResult first = Run(&progress, &barrier);
  ASSERT_TRUE(first.Succeeded()) << first.Error->Msg.value_or("");
  EXPECT_TRUE(first.Created);
  EXPECT_EQ(first.Player->Id, "p-1");
  EXPECT_EQ(progress, (std::vector<std::string>{"loggingIn", "loadingConfigs"}));
  EXPECT_TRUE(barrier.CompletedTasks());
  EXPECT_TRUE(MetagameAccount::HasLocalAuthData(deviceFolder.Path().string()));
  EXPECT_EQ(MetagameAccount::GetAuthFilePath(deviceFolder.Path().string()),
            (deviceFolder.Path() / "auth.json").string());
  EXPECT_EQ(health.RemoteConfig().lives, 1);

  auto arrived = backend->Server().Arrived();
  ASSERT_FALSE(arrived.empty());
  // The request is decoded in two layers: the generic message first, then the game's own arguments
  // from the envelope in its additional_args. The creation is the first request of the test, hence
  // index 0.
  protos::auth::CreateAccountArgs sent;
  ASSERT_TRUE(sent.ParseFromString(arrived[0].body));
  auto game = testing::EnvelopeValue<protos::CreateAccountArgs>(sent.additional_args());
  ASSERT_TRUE(game.has_value());
  EXPECT_EQ(game->locale(), "BR");
  EXPECT_EQ(game->platform(), "android");

  // A reconnection runs the same objects again.
  AccountFlowResult second = Run();
  ASSERT_TRUE(second.Succeeded()) << second.Error->Msg.value_or("");
  EXPECT_FALSE(second.Created);
  EXPECT_EQ(second.Player->Id, "p-1");
  EXPECT_EQ(caches.calls, (std::vector<std::string>{"created p-1", "data p-1"}));
  // The configuration is asked for on both connections, although the document has not changed in
  // between.
  EXPECT_EQ(Routes(), (std::vector<std::string>{BackendRoutes::AuthenticationCreateAccount,
                                                BackendRoutes::ConfigurationGetConfigs,
                                                BackendRoutes::AuthenticationAuthenticate,
                                                BackendRoutes::ConfigurationGetConfigs}));
}

// Three connections cover the three states of the cached document: absent, current and out of
// date. The backend's log tells them apart, since "unchanged" means that the document was not sent
// again.
TEST_F(MetagameAccountTest, ADocumentChangedOnTheBackendIsFetchedAgainAndLoaded) {
  std::vector<std::string> lines;
  std::mutex linesMutex;
  backend->SetLog([&](const std::string& line) {
    std::lock_guard lock(linesMutex);
    lines.push_back(line);
  });
  Build();
  ASSERT_TRUE(Run().Succeeded());
  ASSERT_TRUE(Run().Succeeded());
  EXPECT_EQ(health.RemoteConfig().lives, 1);
  // The new text is exactly as long as the old one, so the change can only be noticed by something
  // other than its size.
  WriteDocument(R"({"PlayerHealth":{"lives":2}})");
  ASSERT_TRUE(Run().Succeeded());
  EXPECT_EQ(health.RemoteConfig().lives, 2);
  std::lock_guard lock(linesMutex);
  EXPECT_EQ(lines, (std::vector<std::string>{"createAccount p-1", "getConfigs p-1 sent corvantis", "authenticate p-1",
                                             "getConfigs p-1 unchanged corvantis", "authenticate p-1",
                                             "getConfigs p-1 sent corvantis"}));
}

TEST_F(MetagameAccountTest, FailuresEndTheFlowWithTheirCodeAndLeaveTheBarrierOpen) {
  struct Case {
    const char* name;
    std::function<void()> script;
    const char* code;
  };
  // The order of the cases matters to the route checks after the loop: the first must send
  // nothing, so that the first request to arrive is the creation of the second.
  for (const Case& c : {
           Case{"corrupt credentials",
                [this] { std::ofstream(deviceFolder.Path() / "auth.json") << "{not json"; },
                MetagameAuthenticationClient::kCredentialsErrorCode},
           Case{"maintenance on the documents",
                [this] {
                  backend->On(BackendRoutes::ConfigurationGetConfigs,
                              [](const testing::ArrivedRequest&) {
                                return BackendReply::Error("CV-503", "maintenance",
                                                           std::map<std::string, std::string>{{"until", "noon"}});
                              });
                },
                "CV-503"}}) {
    SCOPED_TRACE(c.name);
    // Runs before the script, which may write the file. In the second case it removes the broken
    // credentials, so the account can be created and the flow gets as far as the documents.
    fs::remove(deviceFolder.Path() / "auth.json");
    c.script();
    if (!client->IsConnected()) ConnectClient();
    Build();
    TaskBarrier barrier({MetagameAccount::kPlayerAccountTask, MetagameAccount::kLoadConfigsTask});
    AccountFlowResult result = Run(nullptr, &barrier);
    ASSERT_FALSE(result.Succeeded());
    EXPECT_EQ(result.Error->Code, c.code);
    EXPECT_TRUE(barrier.CompletedTask(MetagameAccount::kPlayerAccountTask));
    EXPECT_FALSE(barrier.CompletedTasks());
  }
  // The corrupt file was never replaced by a new account.
  auto routes = Routes();
  // Two cases ran but one creation arrived, the one of the maintenance case.
  EXPECT_EQ(std::count(routes.begin(), routes.end(), BackendRoutes::AuthenticationCreateAccount), 1);
  EXPECT_EQ(backend->Server().Arrived()[0].route, BackendRoutes::AuthenticationCreateAccount);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

TEST_F(MetagameAccountTest, TheFlowFillsTheGamesCachesFromTheBackendsPayloadsAtCreationAndLogin) {
  MetagameConfigCollection catalogues;
  FlagCollection flags;
  MetagameCaches gameCaches(catalogues, nullptr, flags);
  // Declared after the caches and catalogues it refers to, so it is destroyed before them.
  MetagameAccount withCaches(*client, *handler, gameCaches, catalogues, deviceFolder.Path().string());
  // The loop value is the expected Created flag: the first pass finds no credentials file, the
  // second finds the one the first wrote.
  for (bool created : {true, false}) {
    SCOPED_TRACE(created ? "creation" : "login");
    Task<AccountFlowResult> flow = withCaches.RunAccountFlow(nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return flow.IsCompleted(); }));
    ASSERT_TRUE(flow.Result().Succeeded()) << flow.Result().Error->Msg.value_or("");
    EXPECT_EQ(flow.Result().Created, created);
    EXPECT_EQ(gameCaches.Player->PlayerId(), "p-1");
    EXPECT_EQ(gameCaches.Player->HardCurrency(), 25);
    EXPECT_EQ(gameCaches.Player->SoftCurrency(), 500);
    ASSERT_NE(gameCaches.Aircrafts->SelectedAircraft(), nullptr);
    EXPECT_EQ(gameCaches.Aircrafts->SelectedAircraft()->AircraftId, "f1");
    ASSERT_NE(gameCaches.Store->FreeItem(), nullptr);
    EXPECT_EQ(gameCaches.Store->FreeItem()->Amount, 100);
  }
}

}  // namespace
}  // namespace cv
