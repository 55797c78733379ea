#include "metagame/account/login_controller.h"

#include <gtest/gtest.h>

#include "app/testing/logged_console.h"
#include "metagame/client/backend_routes.h"
#include "metagame/testing/backend_test_fixture.h"
#include "platform/core/main_thread_queue.h"
#include "platform/device/desktop_bridges.h"
#include "protos/associate_account_response.pb.h"
#include "protos/associate_account_to_player_args.pb.h"
#include "protos/get_player_by_provider_args.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

// A sign-in library that hands out a token but never reports the user signed in.
class ForgetfulFacebookBridge final : public DesktopFacebookBridge {
 public:
  // Login therefore never takes the existing-session path, and once the token has arrived the
  // provider's own check of the session still finds nobody signed in.
  bool IsLoggedIn() override { return false; }
};

// Owns the chain that a request passes through: the controller refers to the handler, and the
// handler is built on the factory and the base fixture's client. Whatever is referred to has to
// outlive what refers to it.
class LoginControllerTest : public testing::BackendTestFixture {
 protected:
  void SetUp() override {
    BackendTestFixture::SetUp();
    StartProtobufSession();
    // The handler is constructed from references to the client and the factory, so both must exist
    // first.
    factory = std::make_unique<MetagameRequestFactory>();
    handler = std::make_unique<MetagameRequestHandler>(*client, *factory);
    Build(std::make_shared<DesktopFacebookBridge>());
  }
  void TearDown() override {
    // Teardown runs against the order of construction: the controller holds a reference to the
    // handler, and the handler was built on the client of the base fixture, which is torn down
    // after both.
    controller.reset();
    handler.reset();
    BackendTestFixture::TearDown();
    ThreadDispatcher::ResetDefaultDispatcher();
  }

  // Replaces the controller and its providers, and also creates a new Play Games bridge. Anything
  // scripted on the previous `playGames` is gone afterwards, so a test that calls this itself must
  // script that bridge later.
  void Build(std::shared_ptr<DesktopFacebookBridge> fb) {
    facebook = std::move(fb);
    playGames = std::make_shared<DesktopPlayGamesBridge>();
    auto logger = Logger::Get();
    // No provider is registered for ProviderType::Test, which is what lets a test provoke
    // std::out_of_range.
    std::map<ProviderType, std::shared_ptr<ILoginProvider>> providers;
    providers[ProviderType::SignInWithApple] = std::make_shared<SignInWithAppleProvider>(logger);
    providers[ProviderType::Facebook] = std::make_shared<FacebookProvider>(logger, facebook);
    providers[ProviderType::GameCenter] = std::make_shared<GameCenterProvider>(logger);
    providers[ProviderType::GooglePlay] =
        std::make_shared<GooglePlayGamesProvider>(logger, GooglePlayGamesProvider::DefaultConfiguration(), playGames);
    controller = std::make_unique<LoginController>(
        *handler, logger, AccountRecoveryHooksBuilder(std::make_shared<HookProtobufSerializer>()), providers);
  }

  // Signs in and returns the failure, if any.
  std::optional<MetagameError> SignIn(ProviderType type) {
    // Both callbacks write to these locals by reference, so the function must pump until one of
    // them has run before it returns.
    bool done = false;
    std::optional<MetagameError> failure;
    controller->Login(
        type, [&](const PlayerInfoFromProvider&) { done = true; },
        [&](const MetagameError& e) {
          failure = e;
          done = true;
        });
    EXPECT_TRUE(Pump([&] { return done; }));
    return failure;
  }
  // Pumps until the task completes and then reads its result; a task that is already complete goes
  // through the same way.
  template <typename T>
  T Wait(const Task<T>& task) {
    EXPECT_TRUE(Pump([&] { return task.IsCompleted(); }));
    return task.Result();
  }
  // Name, user id and token of the one request that arrived; empty when not exactly one parsed.
  template <typename Args>
  std::vector<std::string> SentProviderAccount() const {
    // Works for the recovery and the association arguments alike, because both messages have the
    // same three accessors. With two requests on the server the answer is an empty list, so a
    // comparison with the expected account also proves that nothing else was sent.
    auto arrived = server->Arrived();
    Args sent;
    if (arrived.size() != 1 || !sent.ParseFromString(arrived[0].body)) return {};
    return {sent.providername(), sent.provideruserid(), sent.providerusertoken()};
  }
  void SignedInFacebook() {
    // The raw text must not be empty: the provider treats an empty one as a cancelled sign-in,
    // even when a token is present.
    facebook->loginResult.rawResult = "{\"access_token\":\"fb-token\"}";
    facebook->loginResult.accessToken = FacebookAccessToken{"fb-user-9", "fb-token"};
  }

  std::unique_ptr<MetagameRequestFactory> factory;
  std::unique_ptr<MetagameRequestHandler> handler;
  std::shared_ptr<DesktopFacebookBridge> facebook;
  std::shared_ptr<DesktopPlayGamesBridge> playGames;
  std::unique_ptr<LoginController> controller;
};

// Covers both kinds of local refusal: a platform without the service, and a service where nobody
// has signed in yet. Each expected text ends in a space because that is where an additional
// message would follow, and these refusals have none.
TEST_F(LoginControllerTest, ProvidersThatCannotServeRefuseAtOnceWithCode400AndSendNothing) {
  struct Case {
    ProviderType type;
    const char* message;
  };
  for (const Case& c : {Case{ProviderType::GameCenter, "GameCenter not available for current platform. "},
                        Case{ProviderType::SignInWithApple, "SignInWithApple not available for current platform. "},
                        Case{ProviderType::Facebook, "Facebook: User not logged in. "},
                        Case{ProviderType::GooglePlay, "GooglePlay: User not logged in. "}}) {
    SCOPED_TRACE(c.message);
    auto recovered = controller->RecoverAccount(c.type);
    // The refusal is there before any frame runs.
    ASSERT_TRUE(recovered.IsCompleted());
    ASSERT_TRUE(recovered.Result().second.has_value());
    EXPECT_EQ(recovered.Result().second, MetagameError("400", std::string(c.message), std::nullopt));
    std::optional<MetagameError> associated = Wait(controller->AssociateAccountToPlayer(c.type));
    EXPECT_EQ(associated, MetagameError("400", std::string(c.message), std::nullopt));
  }
  // Eight refused calls, a recovery and an association for each of four providers, have left no
  // request on the server.
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_THROW(controller->RecoverAccount(ProviderType::Test), std::out_of_range);
}

// Walks through the ways a Facebook answer can fail. Each case changes one fresh result, and the
// provider's text must appear after the controller's fixed prefix: "network down" becomes
// "Facebook: Failed to log in. network down".
TEST_F(LoginControllerTest, FacebookSignInFailuresEndInFailedToLogInWithTheProvidersText) {
  struct Case {
    const char* name;
    std::function<void(FacebookLoginResult&)> result;
    const char* message;
  };
  // The raw result is set to "x" where a case must get past the check for an empty one. In
  // "cancelled" this leaves the flag as the sole cause, and in "no token" it lets the provider
  // reach the token check.
  for (const Case& c : {
           Case{"cancelled", [](FacebookLoginResult& r) { r.cancelled = true; r.rawResult = "x"; },
                "Facebook: Failed to log in. Cancelled"},
           Case{"empty raw result", [](FacebookLoginResult& r) { r.rawResult.clear(); },
                "Facebook: Failed to log in. Cancelled"},
           Case{"no result", [](FacebookLoginResult& r) { r.hasResult = false; },
                "Facebook: Failed to log in. ILoginResult was null"},
           Case{"error", [](FacebookLoginResult& r) { r.error = "network down"; r.rawResult = "x"; },
                "Facebook: Failed to log in. network down"},
           Case{"no token", [](FacebookLoginResult& r) { r.rawResult = "x"; r.accessToken.reset(); },
                "Facebook: Failed to log in. AccessToken was null"}}) {
    SCOPED_TRACE(c.name);
    // Starts from a default result, so that an error or a cancelled flag from the previous case
    // can't decide this one.
    facebook->loginResult = FacebookLoginResult{};
    c.result(facebook->loginResult);
    std::optional<MetagameError> failure = SignIn(ProviderType::Facebook);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, MetagameError("400", std::string(c.message), std::nullopt));
  }
  // The provider stores a player on success alone, so five failed attempts leave the user id
  // absent.
  EXPECT_FALSE(controller->Provider(ProviderType::Facebook).GetUserId().has_value());
}

TEST_F(LoginControllerTest, AFacebookTokenWithoutASignedInUserStillEndsTheCallersFlowInAFailure) {
  Build(std::make_shared<ForgetfulFacebookBridge>());
  SignedInFacebook();
  std::optional<MetagameError> failure = SignIn(ProviderType::Facebook);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Code, "400");
  // rfind with position 0 can match at the start only, so this checks the prefix and leaves the
  // provider's wording after it open.
  EXPECT_EQ(failure->Msg->rfind("Facebook: Failed to log in. ", 0), 0u) << *failure->Msg;
}

// Follows the whole path: the sign-in stores the token's user, the recovery sends it, and the
// player in the answer comes back. The name on the wire is the provider's own "facebook", not the
// "Facebook" used in error texts.
TEST_F(LoginControllerTest, RecoveryAfterAFacebookSignInSendsTheTokensUserAndReturnsThePlayer) {
  SignedInFacebook();
  ASSERT_FALSE(SignIn(ProviderType::Facebook).has_value());
  EXPECT_EQ(facebook->Count("LogInWithReadPermissions"), 1);
  for (const BridgeCall& call : facebook->Calls())
    if (call.name == "LogInWithReadPermissions") {
      EXPECT_EQ(call.arguments, (std::vector<std::string>{"public_profile", "email"}));
    }
  protos::PlayerInfoResponse answer;
  answer.set_playerid("p-42");
  answer.set_playeraccesstoken("tok-42");
  server->On(BackendRoutes::AccountRecoveryGetPlayerByProvider, BackendReply::Answer(answer.SerializeAsString()));

  RecoverAccountResult result = Wait(controller->RecoverAccount(ProviderType::Facebook));
  ASSERT_TRUE(result.first.has_value());
  EXPECT_EQ(result.first->playerid(), "p-42");
  EXPECT_EQ(result.first->playeraccesstoken(), "tok-42");
  EXPECT_EQ(SentProviderAccount<protos::GetPlayerByProviderArgs>(),
            (std::vector<std::string>{"facebook", "fb-user-9", "fb-token"}));

  // A second sign-in uses the session the library already holds.
  ASSERT_FALSE(SignIn(ProviderType::Facebook).has_value());
  EXPECT_EQ(facebook->Count("LogInWithReadPermissions"), 1);
}

TEST_F(LoginControllerTest, TheGoogleProviderSendsTheEmailAsTheProviderUserId) {
  playGames->authenticateSucceeds = true;
  playGames->userId = "g-player-1";
  playGames->idToken = "g-id-token";
  playGames->email = "pilot@example.com";
  ASSERT_FALSE(SignIn(ProviderType::GooglePlay).has_value());
  // The bridge received this configuration when Build constructed the provider, before the
  // sign-in.
  ASSERT_TRUE(playGames->config.has_value());
  EXPECT_TRUE(playGames->config->requestIdToken);
  EXPECT_EQ(playGames->config->scopes, std::vector<std::string>{"email"});

  protos::AssociateAccountResponse answer;
  answer.set_playerid("p-1");
  server->On(BackendRoutes::AccountRecoveryAssociateAccountToPlayer, BackendReply::Answer(answer.SerializeAsString()));
  EXPECT_FALSE(Wait(controller->AssociateAccountToPlayer(ProviderType::GooglePlay)).has_value());
  EXPECT_EQ(SentProviderAccount<protos::AssociateAccountToPlayerArgs>(),
            (std::vector<std::string>{"googleplay", "pilot@example.com", "g-id-token"}));
}

// With no message from the bridge the provider supplies its own text; with "user declined" that
// message is passed on as it is.
TEST_F(LoginControllerTest, GoogleSignInFailuresCarryTheMessageOrSayItWasEmpty) {
  playGames->authenticateSucceeds = false;
  std::optional<MetagameError> failure = SignIn(ProviderType::GooglePlay);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Msg,
            "GooglePlay: Failed to log in. Authenticate result was false and error message was empty");
  playGames->authenticateMessage = "user declined";
  EXPECT_EQ(SignIn(ProviderType::GooglePlay)->Msg, "GooglePlay: Failed to log in. user declined");
  // The bridge passed here is valid, so the exception can come from the configuration alone, which
  // requests no id token.
  EXPECT_THROW(GooglePlayGamesProvider(Logger::Get(), PlayGamesConfig{true, false, false, {}}, playGames),
               std::invalid_argument);
}

// A refusal by the backend keeps its own code, "CV-404" here, whereas refusals made on the device
// carry "400".
TEST_F(LoginControllerTest, ABackendRefusalOfTheRecoveryComesBackUnchangedAndIsLogged) {
  LoggedConsole console;
  // Builds the controller again once the console exists, because Build fetches the logger anew and
  // hands it to the controller and the providers. The Facebook bridge is kept.
  Build(facebook);
  SignedInFacebook();
  ASSERT_FALSE(SignIn(ProviderType::Facebook).has_value());
  server->On(BackendRoutes::AccountRecoveryGetPlayerByProvider,
             BackendReply::Error("CV-404", "no player for this account", std::map<std::string, std::string>{}));
  RecoverAccountResult result = Wait(controller->RecoverAccount(ProviderType::Facebook));
  ASSERT_TRUE(result.second.has_value());
  EXPECT_EQ(result.second->Code, "CV-404");
  EXPECT_EQ(result.second->Msg, "no player for this account");
  EXPECT_TRUE(console.Contains("LoginController: Failed to recover account. no player for this account"));
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// The first provider finds the library uninitialised, so its activation waits for the
// initialisation callback, which runs when the main thread queue is drained. The second finds it
// ready and activates in its constructor, which takes the count from 1 to 2 without another drain.
TEST(FacebookProviderTest, ConstructionInitialisesTheLibraryOnceAndReportsAnActivationEitherWay) {
  auto fresh = std::make_shared<DesktopFacebookBridge>();
  FacebookProvider first(Logger::Get(), fresh);
  EXPECT_EQ(fresh->Count("Initialize"), 1);
  EXPECT_EQ(fresh->Count("ActivateApp"), 0);
  MainThreadQueue::Instance().Drain();
  EXPECT_EQ(fresh->Count("ActivateApp"), 1);

  FacebookProvider second(Logger::Get(), fresh);
  EXPECT_EQ(fresh->Count("Initialize"), 1);
  EXPECT_EQ(fresh->Count("ActivateApp"), 2);
}

}  // namespace
}  // namespace cv
