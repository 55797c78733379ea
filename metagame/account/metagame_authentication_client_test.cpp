/*
 * Runs the authentication client against a scripted backend and a temporary folder, so the stored
 * credentials file can be inspected directly. The fixture's Build wires the GameHooks object into
 * a new client, the Answer methods script what the server returns, and Wait pumps until the
 * operation's task completes. Results are checked from four sides: the returned player and error
 * pair, the hook calls recorded, the requests that arrived, and the file on disk. The last test
 * needs no backend, since it calls the static ReplaceCredentials on plain paths.
 */
#include "metagame/account/metagame_authentication_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/log/logger.h"
#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "intermediate.pb.h"
#include "metagame/client/backend_routes.h"
#include "metagame/testing/backend_test_fixture.h"
#include "metagame/testing/hook_envelope.h"
#include "platform/core/console.h"
#include "platform/files/atomic_file.h"
#include "platform/testing/temp_folder.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using testing::BackendReply;
using testing::Envelope;

// A file that cannot be opened gives an empty string rather than an error, so a test that cares
// whether the file is there checks that separately.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The game's side of the hooks: what the requests carry and what the answers fill.
class GameHooks final : public IHookTarget {
 public:
  // Hooks look their handlers up by these strings, so each must equal the name that Build passes
  // to its hook.
  GameHooks() {
    methods_.Add("HookArgCreate", this, &GameHooks::HookArgCreate);
    methods_.Add("HookArgAuthenticate", this, &GameHooks::HookArgAuthenticate);
    methods_.Add("HookPlayerCreated", this, &GameHooks::HookPlayerCreated);
    methods_.Add("HookPlayerData", this, &GameHooks::HookPlayerData);
    methods_.Add("Throwing", this, &GameHooks::Throwing);
  }
  const HookMethods& GetHookMethods() const override { return methods_; }

  protos::CreateAccountArgs HookArgCreate() {
    protos::CreateAccountArgs args;
    args.set_platform("Android");
    args.set_locale("de-DE");
    return args;
  }
  // The version field carries the player's Id, which ties the request payload to the player handed
  // to the hook.
  protos::AuthenticateArgs HookArgAuthenticate(Player player) {
    protos::AuthenticateArgs args;
    args.set_platform("Android");
    args.set_version(player.Id);
    return args;
  }
  void HookPlayerCreated(std::int64_t time, const protos::CreateAccountResponse& response) {
    calls.push_back("created " + std::to_string(time) + " " + response.playername());
    // Runs inside the hook, so a test can look at the disk at that very moment. Tests that set
    // nothing leave the function empty, and calling an empty std::function would throw.
    if (onCreated) onCreated();
  }
  void HookPlayerData(std::int64_t time, const protos::AuthenticateResponse& response) {
    calls.push_back("data " + std::to_string(time) + " " + response.playername());
  }
  // Takes the time alone and no payload, so the same method can stand in for the creation hook and
  // the login hook.
  void Throwing(std::int64_t) { throw std::runtime_error("cache refused"); }

  // One line per result hook call, in call order, such as "created 1700000000 Maverick": kind,
  // backend time, player name from the game's payload.
  std::vector<std::string> calls;
  std::function<void()> onCreated;

 private:
  HookMethods methods_;
};

class AuthenticationClientTest : public testing::BackendTestFixture {
 protected:
  void SetUp() override {
    BackendTestFixture::SetUp();
    StartProtobufSession();
  }
  void TearDown() override {
    // The client was built on the base fixture's connection, so it goes before the base is torn
    // down. The default dispatcher is reset last and stays in place for both steps.
    auth.reset();
    BackendTestFixture::TearDown();
    ThreadDispatcher::ResetDefaultDispatcher();
  }

  // The mode selects the credentials file: Prod uses auth.json and Stag uses authStag.json.
  // Calling it again replaces the client while the folder and its files stay, which the tests with
  // several cases rely on. The throwing flag swaps both result hooks and leaves the argument hooks
  // as they are.
  void Build(EnvironmentMode mode = EnvironmentMode::Prod, bool throwingResultHook = false) {
    AuthenticationHooksBuilder builder(std::make_shared<HookProtobufSerializer>());
    builder.AddCreateArgHook(std::make_shared<NoArgsHook>(hooks, "HookArgCreate"));
    builder.AddAuthenticateArgHook(std::make_shared<SingleArgHook<Player>>(hooks, "HookArgAuthenticate"));
    builder.AddCreateHook(std::make_shared<Hook>(hooks, throwingResultHook ? "Throwing" : "HookPlayerCreated"));
    builder.AddAuthenticateHook(std::make_shared<Hook>(hooks, throwingResultHook ? "Throwing" : "HookPlayerData"));
    auth = std::make_unique<MetagameAuthenticationClient>(
        *client, MetagameAuthenticationClient::CredentialsPersistency(folder.Path().string(), mode), builder);
  }

  // The answer has two layers: id, token and time belong to the outer message, while the game's
  // own response travels inside additional_payload and is what the hook receives.
  void AnswerCreate(const std::string& id, const std::string& token) {
    protos::CreateAccountResponse game;
    game.set_playername("Maverick");
    protos::auth::CreateAccountResponse response;
    response.set_id(id);
    response.set_security_token(token);
    response.set_time(1700000000);
    response.set_additional_payload(Envelope(game));
    server->On(BackendRoutes::AuthenticationCreateAccount, BackendReply::Answer(response.SerializeAsString()));
  }
  // This answer carries no id or token, so the player a login returns can only come from the
  // stored file.
  void AnswerAuthenticate() {
    protos::AuthenticateResponse game;
    game.set_playername("Iceman");
    protos::auth::AuthenticateResponse response;
    response.set_time(1700000100);
    response.set_additional_payload(Envelope(game));
    server->On(BackendRoutes::AuthenticationAuthenticate, BackendReply::Answer(response.SerializeAsString()));
  }
  // The expectation records a failure without stopping the test, so the result is read even when
  // pumping gave up.
  AuthenticationResult Wait(const Task<AuthenticationResult>& task) {
    EXPECT_TRUE(Pump([&] { return task.IsCompleted(); }));
    return task.Result();
  }
  fs::path File(const char* name) const { return folder.Path() / name; }

  cv::testing::TempFolder folder;
  GameHooks hooks;
  std::unique_ptr<MetagameAuthenticationClient> auth;
};

TEST_F(AuthenticationClientTest, CreateStoresTheCredentialsPrivatelyBeforeTheHooksRunInTheModesOwnFile) {
  Build(EnvironmentMode::Stag);
  AnswerCreate("p-1", "secret-1");
  bool storedBeforeHooks = false;
  // Starts as no permissions at all, so the comparison below also fails if the hook never ran.
  fs::perms permsBeforeHooks{};
  hooks.onCreated = [&] {
    storedBeforeHooks = fs::exists(File("authStag.json"));
    if (storedBeforeHooks) permsBeforeHooks = fs::status(File("authStag.json")).permissions();
  };
  AuthenticationResult result = Wait(auth->Create());

  ASSERT_FALSE(result.second.has_value()) << result.second->Msg.value_or("");
  EXPECT_EQ(result.first, (Player{"p-1", "secret-1"}));
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"created 1700000000 Maverick"});
  EXPECT_TRUE(storedBeforeHooks);
  // Masked to the permission bits, the value must be exactly 0600: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(permsBeforeHooks & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Compared as parsed JSON, so spacing and key order do not matter.
  EXPECT_EQ(Json::parse(ReadText(File("authStag.json"))), Json::parse(R"({"Id":"p-1","SecurityToken":"secret-1"})"));
  EXPECT_FALSE(fs::exists(File("auth.json")));

  auto arrived = server->Arrived();
  ASSERT_EQ(arrived.size(), 1u);
  protos::auth::CreateAccountArgs sent;
  ASSERT_TRUE(sent.ParseFromString(arrived[0].body));
  // The game's arguments are unpacked from the outer message; the locale proves that HookArgCreate
  // supplied them.
  auto game = testing::EnvelopeValue<protos::CreateAccountArgs>(sent.additional_args());
  ASSERT_TRUE(game.has_value());
  EXPECT_EQ(game->locale(), "de-DE");
}

// The three cases share one folder, so a file left by an earlier case would fail the later ones
// too.
TEST_F(AuthenticationClientTest, CreateThatFailsOrBringsNoCredentialsWritesNothing) {
  struct Case {
    const char* name;
    std::function<void()> script;
    const char* code;
  };
  for (const Case& c :
       {Case{"backend error",
             [this] { server->On(BackendRoutes::AuthenticationCreateAccount, BackendReply::Error("CV-500", "boom")); },
             "CV-500"},
        Case{"no token", [this] { AnswerCreate("p-1", ""); }, MetagameAuthenticationClient::kAccountErrorCode},
        Case{"no id", [this] { AnswerCreate("", "secret"); }, MetagameAuthenticationClient::kAccountErrorCode}}) {
    SCOPED_TRACE(c.name);
    // The hooks object outlives the loop, so calls recorded by one case must not count for the
    // next.
    hooks.calls.clear();
    Build();
    c.script();
    AuthenticationResult result = Wait(auth->Create());
    ASSERT_TRUE(result.second.has_value());
    EXPECT_EQ(result.second->Code, c.code);
    EXPECT_FALSE(result.first.has_value());
    EXPECT_FALSE(fs::exists(File("auth.json")));
    // The two answers without full credentials do carry a game payload, yet it must not reach the
    // hook.
    EXPECT_TRUE(hooks.calls.empty());
  }
}

TEST_F(AuthenticationClientTest, AuthenticateSendsAndReturnsThePlayerAsStoredAndLeavesTheFile) {
  const std::string stored = R"({"Id":"p-7","SecurityToken":"tok-7"})";
  // The temporary stream is flushed and closed at the end of this statement, before the client can
  // read the file.
  std::ofstream(File("auth.json")) << stored;
  Build();
  AnswerAuthenticate();
  AuthenticationResult result = Wait(auth->Authenticate());

  ASSERT_FALSE(result.second.has_value());
  EXPECT_EQ(result.first, (Player{"p-7", "tok-7"}));
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"data 1700000100 Iceman"});
  // Compared as text and not as JSON, so even a rewrite that changed only the formatting would
  // show.
  EXPECT_EQ(ReadText(File("auth.json")), stored);
  auto arrived = server->Arrived();
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].route, BackendRoutes::AuthenticationAuthenticate);
  protos::auth::AuthenticateArgs sent;
  ASSERT_TRUE(sent.ParseFromString(arrived[0].body));
  EXPECT_EQ(sent.id(), "p-7");
  EXPECT_EQ(sent.security_token(), "tok-7");
}

TEST_F(AuthenticationClientTest, UnusableCredentialsFailBeforeAnyRequestAndAreNeverReplaced) {
  // In order: no JSON, JSON that is not an object, a missing token, an empty id, and an id that is
  // a number.
  for (const char* content : {"not json", "[1]", R"({"Id":"p-1"})", R"({"Id":"","SecurityToken":"t"})",
                              R"({"Id":5,"SecurityToken":"t"})"}) {
    SCOPED_TRACE(content);
    std::ofstream(File("auth.json"), std::ios::trunc) << content;
    Build();
    // Both routes have good answers ready, so a request that slipped out would succeed and be
    // seen, instead of failing for another reason.
    AnswerCreate("p-new", "secret-new");
    AnswerAuthenticate();
    // Both operations are started before either is awaited. Create has to fail as well, because
    // going on would overwrite a file that may still be the only trace of an account.
    for (auto task : {auth->Authenticate(), auth->Create()}) {
      AuthenticationResult result = Wait(task);
      ASSERT_TRUE(result.second.has_value());
      EXPECT_EQ(result.second->Code, MetagameAuthenticationClient::kCredentialsErrorCode);
    }
    EXPECT_TRUE(server->Arrived().empty());
    EXPECT_EQ(ReadText(File("auth.json")), content);
  }
  // With no file at all, login fails with the same code; creation is the operation that works from
  // an empty folder.
  fs::remove(File("auth.json"));
  Build();
  AuthenticationResult missing = Wait(auth->Authenticate());
  ASSERT_TRUE(missing.second.has_value());
  EXPECT_EQ(missing.second->Code, MetagameAuthenticationClient::kCredentialsErrorCode);
  EXPECT_TRUE(server->Arrived().empty());
}

// The texts are damaged around the token: cut off inside it, followed by a stray character, and
// lacking its opening quote. A parser's error message may quote the text near the fault, which is
// how a token could end up in a log.
TEST_F(AuthenticationClientTest, ADamagedCredentialsFileIsLoggedWithoutItsToken) {
  Logger::Install(std::make_shared<ConsoleLogger>());
  for (const char* content : {R"({"Id":"p-1","SecurityToken":"s3cr3t-tok)", R"({"Id":"p-1","SecurityToken":"s3cr3t-tok"}x)",
                              R"({"Id":"p-1","SecurityToken":s3cr3t-tok"})"}) {
    SCOPED_TRACE(content);
    std::ofstream(File("auth.json"), std::ios::trunc) << content;
    Build();
    // Opened anew for each text, so the checks below see only this round's output.
    ScopedConsoleCapture console;
    for (auto task : {auth->Authenticate(), auth->Create()}) {
      AuthenticationResult result = Wait(task);
      ASSERT_TRUE(result.second.has_value());
      EXPECT_EQ(result.second->Code, MetagameAuthenticationClient::kCredentialsErrorCode);
      // The returned message is a second way out for the token, besides the log.
      EXPECT_EQ(result.second->Msg.value_or("").find("s3cr3t"), std::string::npos);
    }
    // Proves that the failure was logged at all; without it the next check would also pass on an
    // empty console.
    EXPECT_TRUE(console.Contains("The stored credentials cannot be read"));
    EXPECT_FALSE(console.Contains("s3cr3t"));
  }
  // The logger is shared by the whole process, so it is removed again for the tests that follow.
  Logger::Install(nullptr);
}

TEST_F(AuthenticationClientTest, AThrowingResultHookCompletesTheOperationWithAnError) {
  ScopedConsoleCapture console;
  Build(EnvironmentMode::Prod, true);
  AnswerCreate("p-1", "secret-1");
  // The file this creation stores is also what the login further down reads, so the two halves
  // depend on their order.
  AuthenticationResult created = Wait(auth->Create());
  ASSERT_TRUE(created.second.has_value());
  EXPECT_EQ(created.second->Code, MetagameAuthenticationClient::kHookErrorCode);
  // The account exists on the backend, so its credentials stay.
  EXPECT_TRUE(fs::exists(File("auth.json")));

  AnswerAuthenticate();
  AuthenticationResult logged = Wait(auth->Authenticate());
  ASSERT_TRUE(logged.second.has_value());
  EXPECT_EQ(logged.second->Code, MetagameAuthenticationClient::kHookErrorCode);
  // The backend accepted the login, but a failed hook still withholds the player from the caller.
  EXPECT_FALSE(logged.first.has_value());
}

// An account switch: the old file survives as the one backup, the new one
// holds the other player, both private; a step that cannot be done leaves
// the credentials as they were.
TEST(ReplaceCredentialsTest, KeepsTheReplacedFileAsOneBackupAndFailsWithoutTouchingTheFile) {
  cv::testing::TempFolder folder;
  const std::string path = (folder.Path() / "auth.json").string();
  ASSERT_TRUE(WriteFileAtomic(path, R"({"Id":"p-1","SecurityToken":"t-1"})"));

  ASSERT_TRUE(MetagameAuthenticationClient::ReplaceCredentials(path, Player{"p-2", "t-2"}).Ok());
  EXPECT_EQ(Json::parse(ReadText(path)), Json::parse(R"({"Id":"p-2","SecurityToken":"t-2"})"));
  EXPECT_EQ(Json::parse(ReadText(path + ".bak")), Json::parse(R"({"Id":"p-1","SecurityToken":"t-1"})"));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);
  EXPECT_EQ(std::filesystem::status(path + ".bak").permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);

  // A second switch keeps only the file it replaced.
  ASSERT_TRUE(MetagameAuthenticationClient::ReplaceCredentials(path, Player{"p-3", "t-3"}).Ok());
  // The players went p-1, p-2, p-3, so the backup now holds p-2 and p-1 is gone.
  EXPECT_EQ(Json::parse(ReadText(path + ".bak"))["Id"], "p-2");

  // The backup cannot be written (a folder stands in its place): nothing changes.
  std::filesystem::remove(path + ".bak");
  std::filesystem::create_directory(path + ".bak");
  // The entry inside makes the folder non-empty, so it can be neither removed by a plain remove
  // nor replaced by renaming a file over it.
  std::filesystem::create_directory(path + ".bak/x");
  EXPECT_FALSE(MetagameAuthenticationClient::ReplaceCredentials(path, Player{"p-4", "t-4"}).Ok());
  EXPECT_EQ(Json::parse(ReadText(path))["Id"], "p-3");

  // Without a file to keep, the new one is simply written.
  const std::string fresh = (folder.Path() / "fresh.json").string();
  ASSERT_TRUE(MetagameAuthenticationClient::ReplaceCredentials(fresh, Player{"p-5", "t-5"}).Ok());
  EXPECT_FALSE(std::filesystem::exists(fresh + ".bak"));
}

}  // namespace
}  // namespace cv
