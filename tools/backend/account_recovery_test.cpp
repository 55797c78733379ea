// The settings screen's account sync end to end: the client's own login
// controller and serial request queue over the backend client, against the
// local game backend on loopback TLS with its local sign-in provider.
#include <gtest/gtest.h>

#include "metagame/account/login_controller.h"
#include "metagame/client/backend_routes.h"
#include "metagame/client/metagame_request_handler.h"
#include "metagame/testing/backend_test_fixture.h"
#include "shell/core/frame_thread_dispatcher.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "tools/backend/game_backend.h"

namespace cv {
namespace {

constexpr const char* kProviderKey = "recovery-test-key";

// A sign-in provider signed in as one user of the backend's local provider.
class LocalProvider final : public ILoginProvider {
 public:
  explicit LocalProvider(std::string userId)
      : userId_(std::move(userId)), token_(GameBackend::LocalProviderToken(kProviderKey, userId_)) {}
  void Login(Success success, Failure) override { success({userId_, token_}); }
  bool Logout() override { return true; }
  bool IsLogged() override { return true; }
  bool IsEnabled() override { return true; }
  std::optional<std::string> GetUserId() override { return userId_; }
  std::optional<std::string> GetUserToken() override { return token_; }
  std::optional<std::string> GetProviderName() override { return std::string(GameBackend::kLocalProvider); }

 private:
  std::string userId_;
  std::string token_;
};

class AccountRecoveryTest : public testing::BackendTestFixture {
 protected:
  void SetUp() override {
    BackendTestFixture::SetUp();
    // The queue's callbacks come on the frames, as in the game.
    ThreadDispatcher::ResetDefaultDispatcher();
    FrameThreadDispatcher::Initialize();
    certificates.WriteTo(folder.Path());
    GameBackendOptions options;
    options.recordsFile = folder / "records.db";
    options.document = "{}";
    options.localProviderKey = kProviderKey;
    backend = std::make_unique<GameBackend>(options,
                                            FrameworkServerTls{certificates.serverCertPem, certificates.serverKeyPem});
    std::string error;
    ASSERT_TRUE(backend->Start(&error)) << error;
  }

  void TearDown() override {
    controller.reset();
    handler.reset();
    BackendTestFixture::TearDown();
    backend->Stop();
    ThreadDispatcher::ResetDefaultDispatcher();
  }

  // A device's session: connected over TLS, its account made, the queue and the controller built.
  void Connect() {
    velmora = MakeVelmora(5, std::chrono::seconds(5), "127.0.0.1", (folder / "ca.pem").string());
    MakeClient(0, velmora, backend->Port());
    ConnectClient();
    auto created = client->Request<protos::auth::CreateAccountResponse>(BackendRoutes::AuthenticationCreateAccount,
                                                                        protos::auth::CreateAccountArgs());
    ASSERT_TRUE(Pump([&] { return created.IsCompleted(); }));
    ASSERT_TRUE(created.Result().first.has_value());
    playerId = created.Result().first->id();
    playerToken = created.Result().first->security_token();
    factory = std::make_unique<MetagameRequestFactory>();
    handler = std::make_unique<MetagameRequestHandler>(*client, *factory);
  }

  void SignInAs(const std::string& userId) {
    std::map<ProviderType, std::shared_ptr<ILoginProvider>> providers;
    providers[ProviderType::Test] = std::make_shared<LocalProvider>(userId);
    controller = std::make_unique<LoginController>(
        *handler, Logger::Get(), AccountRecoveryHooksBuilder(std::make_shared<HookProtobufSerializer>()), providers);
  }

  template <typename T>
  T Wait(const Task<T>& task) {
    EXPECT_TRUE(Pump([&] { return task.IsCompleted(); }));
    return task.Result();
  }

  testing::TempFolder folder;
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  std::unique_ptr<GameBackend> backend;
  std::unique_ptr<MetagameRequestFactory> factory;
  std::unique_ptr<MetagameRequestHandler> handler;
  std::unique_ptr<LoginController> controller;
  std::string playerId;
  std::string playerToken;  // the credentials the device stored at creation
};

// The flow of the settings screen: a provider account linked to nobody is
// answered with no player (not an error: the queue would cut the session),
// then linked; recovered later, it names that player with a token that logs
// in, and the session stays connected all along.
TEST_F(AccountRecoveryTest, AnAccountLinkedToNobodyIsLinkedThenRecovered) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  SignInAs("carol");
  const RecoverAccountResult unlinked = Wait(controller->RecoverAccount(ProviderType::Test));
  ASSERT_FALSE(unlinked.second.has_value()) << unlinked.second->Code.value_or("") << " " << unlinked.second->Msg.value_or("");
  ASSERT_TRUE(unlinked.first.has_value());
  EXPECT_EQ(unlinked.first->playerid(), "");

  const std::optional<MetagameError> associated = Wait(controller->AssociateAccountToPlayer(ProviderType::Test));
  EXPECT_FALSE(associated.has_value()) << associated->Code.value_or("");

  const RecoverAccountResult found = Wait(controller->RecoverAccount(ProviderType::Test));
  ASSERT_FALSE(found.second.has_value()) << found.second->Code.value_or("");
  ASSERT_TRUE(found.first.has_value());
  EXPECT_EQ(found.first->playerid(), playerId);
  EXPECT_EQ(status->Count("Disconnected"), 0) << "no queued request failed";

  // What the device writes to its credentials file logs in as the player found.
  protos::auth::AuthenticateArgs login;
  login.set_id(found.first->playerid());
  login.set_security_token(found.first->playeraccesstoken());
  auto loggedIn = client->Request<protos::auth::AuthenticateResponse>(BackendRoutes::AuthenticationAuthenticate, login);
  ASSERT_TRUE(Pump([&] { return loggedIn.IsCompleted(); }));
  EXPECT_TRUE(loggedIn.Result().first.has_value());
  EXPECT_FALSE(loggedIn.Result().second.has_value());
}

// The player declines the switch (here on the device that already plays the
// account): the device keeps its stored credentials and they still log in.
TEST_F(AccountRecoveryTest, ADeclinedRecoveryLeavesTheStoredCredentialsValid) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  SignInAs("dave");
  const std::optional<MetagameError> associated = Wait(controller->AssociateAccountToPlayer(ProviderType::Test));
  ASSERT_FALSE(associated.has_value()) << associated->Code.value_or("");
  const RecoverAccountResult found = Wait(controller->RecoverAccount(ProviderType::Test));
  ASSERT_TRUE(found.first.has_value());
  EXPECT_EQ(found.first->playerid(), playerId);
  EXPECT_NE(found.first->playeraccesstoken(), playerToken);

  // The next start logs in with what the device stored, not the token found.
  protos::auth::AuthenticateArgs login;
  login.set_id(playerId);
  login.set_security_token(playerToken);
  auto loggedIn = client->Request<protos::auth::AuthenticateResponse>(BackendRoutes::AuthenticationAuthenticate, login);
  ASSERT_TRUE(Pump([&] { return loggedIn.IsCompleted(); }));
  EXPECT_TRUE(loggedIn.Result().first.has_value());
  EXPECT_FALSE(loggedIn.Result().second.has_value()) << loggedIn.Result().second->Code.value_or("");
  EXPECT_EQ(status->Count("Disconnected"), 0);
}

}  // namespace
}  // namespace cv
