/*
 * Logs a player in or creates one over the backend's generic authentication messages, with the
 * credentials file on one side and the hook pools on the other. Both public operations start by
 * reading the file, let the argument hooks fill the request, await the reply and then run the
 * result hooks through the dispatcher. A creation also writes the new credentials between the
 * reply and the hooks. An error from the backend is passed on as it came, while a local failure
 * gets one of the class's own codes.
 */
#include "metagame/account/metagame_authentication_client.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include "shell/log/logger.h"
#include "platform/files/atomic_file.h"
#include "metagame/client/backend_routes.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"

namespace cv {

namespace {

// Gives a local failure the same type as a backend error, with empty metadata, so callers handle
// both in one way.
MetagameError LocalError(const char* code, std::string message) {
  return MetagameError(code, std::move(message), MetagameMetadata{});
}

// The credentials as the file holds them: {"Id": ..., "SecurityToken": ...}.
Json CredentialsJson(const Player& player) {
  Json json = Json::object();
  // ReadCredentials looks up these same two keys; changing one on either side would make the files
  // already on devices read as damaged.
  json["Id"] = player.Id;
  json["SecurityToken"] = player.SecurityToken;
  return json;
}

// Both halves are required because ReadCredentials rejects a file that lacks either.
bool IsComplete(const Player& player) { return !player.Id.empty() && !player.SecurityToken.empty(); }

}  // namespace

AuthenticationHooksBuilder::AuthenticationHooksBuilder(std::shared_ptr<IHookSerializer> serializer)
    : serializer_(std::move(serializer)) {}

// The values must follow the field order of Pools. The last two have the same type, so swapping
// them would still compile and would run the creation hooks at login.
AuthenticationHooksBuilder::Pools AuthenticationHooksBuilder::Build() const {
  return Pools{NoArgsHookPool(createArgHooks_, serializer_),
               SingleArgHookPool<Player>(authenticateArgHooks_, serializer_),
               HookPool2<Player, std::int64_t>(createHooks_, serializer_),
               HookPool2<Player, std::int64_t>(authenticateHooks_, serializer_)};
}

// With the folder "data", production gives data/auth.json and a mode named Stag gives
// data/authStag.json. A change to this scheme would leave existing files unfound, and their
// players would look like new ones.
std::string MetagameAuthenticationClient::CredentialsFilePath(const std::string& persistentDataFolder,
                                                              EnvironmentMode mode) {
  const std::string modeName = mode == EnvironmentMode::Prod ? "" : EnvironmentChooser::ModeName(mode);
  return persistentDataFolder + "/auth" + modeName + ".json";
}

std::shared_ptr<IFilePersistency> MetagameAuthenticationClient::CredentialsPersistency(
    const std::string& persistentDataFolder, EnvironmentMode mode) {
  // Mode 0600 lets only the file's owner read and write it.
  return std::make_shared<FilePersistency>(CredentialsFilePath(persistentDataFolder, mode),
                                           std::make_shared<JsonSerializer>(), 0600);
}

// The client is held by reference and the dispatcher by plain pointer, so both must outlive this
// object. The default dispatcher is looked up once, here; a later change of the default is not
// seen.
MetagameAuthenticationClient::MetagameAuthenticationClient(IMetagameClient& client,
                                                           std::shared_ptr<IFilePersistency> persistency,
                                                           const AuthenticationHooksBuilder& builder,
                                                           IThreadDispatcher* dispatcher)
    : client_(client),
      persistency_(std::move(persistency)),
      pools_(builder.Build()),
      dispatcher_(dispatcher ? dispatcher : ThreadDispatcher::defaultDispatcher()) {}

WriteResult MetagameAuthenticationClient::StoreCredentials(IFilePersistency& persistency, const Player& player) {
  return persistency.WriteJson({}, CredentialsJson(player));
}

// Without a file at the path there is nothing to keep and the new one is written directly. The old
// content is copied as raw text and not parsed, so even a damaged file can be kept.
WriteResult MetagameAuthenticationClient::ReplaceCredentials(const std::string& path, const Player& player) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::string error;
    std::optional<std::string> old = ReadWholeFile(path, &error);
    if (!old) return {"[MetagameAuthenticationClient] Cannot read the credentials to keep: " + error};
    // The backup holds a secret too, hence the same mode as the original.
    if (!WriteFileAtomic(path + ".bak", *old, &error, 0600))
      return {"[MetagameAuthenticationClient] Cannot keep the credentials' backup: " + error};
  }
  FilePersistency file(path, std::make_shared<JsonSerializer>(), 0600);
  return StoreCredentials(file, player);
}

// Has three outcomes: a player, an error, or neither when nothing is stored. The last is a failure
// for a login but the normal start of a creation.
MetagameAuthenticationClient::Stored MetagameAuthenticationClient::ReadCredentials() {
  ReadResult<Json> read = persistency_->ReadJson({});
  if (!read.Ok()) {
    Logger::Error("[MetagameAuthenticationClient] The stored credentials cannot be read: {0}", read.error);
    return {std::nullopt, LocalError(kCredentialsErrorCode, "The stored credentials cannot be read")};
  }
  if (!read.value) return {std::nullopt, std::nullopt};
  const Json& json = *read.value;
  // Yields nothing for a value of another type instead of converting it, so an Id stored as the
  // number 7 counts as damaged, not as "7".
  auto text = [&json](const char* key) -> std::optional<std::string> {
    if (!json.is_object()) return std::nullopt;
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto id = text("Id");
  auto token = text("SecurityToken");
  // The log line names the problem but not the values, since one of them is the secret token.
  if (!id || !token || id->empty() || token->empty()) {
    Logger::Error("[MetagameAuthenticationClient] The stored credentials are not a player with an id and a token");
    return {std::nullopt, LocalError(kCredentialsErrorCode, "The stored credentials are damaged")};
  }
  return {Player{*id, *token}, std::nullopt};
}

// Awaited tasks and the hooks are named locals: GCC's coroutines may destroy
// temporaries of a co_await expression twice.
Task<std::optional<MetagameError>> MetagameAuthenticationClient::RunResultHooks(std::function<void()> hooks,
                                                                                const char* what) {
  // Stays empty when the hooks succeed. The label ends up in the message, so "create" gives "The
  // create hooks failed: " and the exception's text.
  std::optional<MetagameError> error;
  try {
    Task<void> run = dispatcher_->Dispatch<void>(std::move(hooks));
    co_await run;
  } catch (const std::exception& e) {
    // The dispatcher has logged the exception itself; the caller gets a result all the same.
    Logger::Error(e, "[MetagameAuthenticationClient] The {0} hooks failed", std::string(what));
    error = LocalError(kHookErrorCode, std::string("The ") + what + " hooks failed: " + e.what());
  } catch (...) {
    // Catches what does not derive from std::exception and so has no text to add; otherwise it
    // would leave through the task and reach the caller as an exception.
    error = LocalError(kHookErrorCode, std::string("The ") + what + " hooks failed");
  }
  co_return error;
}

Task<AuthenticationResult> MetagameAuthenticationClient::Authenticate() {
  Stored stored = ReadCredentials();
  if (stored.error) co_return AuthenticationResult{std::nullopt, stored.error};
  // A missing file is an error only here, as a login never falls back to creating an account.
  if (!stored.player) {
    co_return AuthenticationResult{std::nullopt,
                                   LocalError(kCredentialsErrorCode, "There are no stored credentials")};
  }
  Task<std::optional<MetagameError>> login = Authenticate(*stored.player);
  std::optional<MetagameError> error = co_await login;
  if (error) co_return AuthenticationResult{std::nullopt, error};
  co_return AuthenticationResult{stored.player, std::nullopt};
}

// The player is taken by value because the coroutine still needs it after suspending, when a
// caller's object might be gone.
Task<std::optional<MetagameError>> MetagameAuthenticationClient::Authenticate(Player player) {
  protos::auth::AuthenticateArgs args;
  std::optional<MetagameError> failed;
  try {
    // Runs before the request exists on the wire, so a failing hook ends the login with nothing
    // sent.
    args.set_additional_args(pools_.authenticateArgHooks.CallHooks(player));
  } catch (const std::exception& e) {
    Logger::Error(e, "[MetagameAuthenticationClient] The authenticate argument hooks failed");
    failed = LocalError(kHookErrorCode, std::string("The authenticate argument hooks failed: ") + e.what());
  }
  if (failed) co_return failed;
  args.set_id(player.Id);
  args.set_security_token(player.SecurityToken);

  auto sent = client_.Request<protos::auth::AuthenticateResponse>(BackendRoutes::AuthenticationAuthenticate, args);
  auto reply = co_await sent;
  // The error is checked first; the response is dereferenced only when there is none.
  if (reply.second) co_return reply.second;
  // The hooks get their own copies of the player, time and payload, but the client itself is
  // captured as a plain pointer and must stay alive until they have run.
  std::function<void()> hooks = [this, player, time = reply.first->time(),
                                 payload = reply.first->additional_payload()] {
    pools_.authenticateHooks.CallHooks(player, time, payload);
  };
  std::optional<MetagameError> error = co_await RunResultHooks(std::move(hooks), "authenticate");
  co_return error;
}

Task<AuthenticationResult> MetagameAuthenticationClient::Create() {
  // Never a new account over credentials that exist but cannot be read: the
  // player would lose the account they hold.
  Stored stored = ReadCredentials();
  // Only unreadable or damaged credentials stop a creation. A readable player does not, and is
  // overwritten by the new one below, so the choice between login and creation belongs to the
  // caller.
  if (stored.error) co_return AuthenticationResult{std::nullopt, stored.error};

  protos::auth::CreateAccountArgs args;
  std::optional<MetagameError> failed;
  try {
    args.set_additional_args(pools_.createArgHooks.CallHooks());
  } catch (const std::exception& e) {
    Logger::Error(e, "[MetagameAuthenticationClient] The create argument hooks failed");
    failed = LocalError(kHookErrorCode, std::string("The create argument hooks failed: ") + e.what());
  }
  if (failed) co_return AuthenticationResult{std::nullopt, failed};

  auto sent = client_.Request<protos::auth::CreateAccountResponse>(BackendRoutes::AuthenticationCreateAccount, args);
  auto reply = co_await sent;
  if (reply.second) co_return AuthenticationResult{std::nullopt, reply.second};
  const protos::auth::CreateAccountResponse& response = *reply.first;

  Player player{response.id(), response.security_token()};
  // Checked before writing, because half a player on disk would be read back as damaged and block
  // both the next login and the next creation.
  if (!IsComplete(player)) {
    Logger::Error("[MetagameAuthenticationClient] The new account came without an id or a token; nothing stored");
    co_return AuthenticationResult{std::nullopt,
                                   LocalError(kAccountErrorCode, "The new account has no id or no token")};
  }
  // The account already exists on the backend at this point, so it is stored before the hooks,
  // which may fail.
  WriteResult written = StoreCredentials(*persistency_, player);
  // A failed write also skips the hooks, so the caches are not filled for a player who could not
  // log in again.
  if (!written.Ok()) {
    Logger::Error("[MetagameAuthenticationClient] Could not store the credentials: {0}", written.error);
    co_return AuthenticationResult{std::nullopt,
                                   LocalError(kCredentialsErrorCode, "The credentials could not be stored")};
  }
  std::function<void()> hooks = [this, player, time = response.time(), payload = response.additional_payload()] {
    pools_.createHooks.CallHooks(player, time, payload);
  };
  std::optional<MetagameError> error = co_await RunResultHooks(std::move(hooks), "create");
  // The caller gets no player here, but the file stays, so a later attempt can log in to the same
  // account.
  if (error) co_return AuthenticationResult{std::nullopt, error};
  co_return AuthenticationResult{player, std::nullopt};
}

}  // namespace cv
