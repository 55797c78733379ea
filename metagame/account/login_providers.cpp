/*
 * Implements the sign-in providers on top of the platform bridges. A login hands the bridge a
 * callback; the answer either stores a player record and reports success, or reports a failure
 * text, and the user id and token are later read from that record. The callbacks hold a weak
 * reference to the provider's `alive_` flag and check it before touching the provider, since an
 * answer may arrive after its destruction. Services the platform lacks share one provider that
 * logs and refuses at once.
 */
#include "metagame/account/login_providers.h"

#include <stdexcept>
#include <utility>

#include "metagame/account/logger_calls.h"

namespace cv {

// These names appear in messages for people; what GetProviderName returns is a separate,
// lower-case name. A value outside the enum falls through the switch and comes back as its number,
// so 7 gives "7".
std::string ProviderTypeName(ProviderType type) {
  switch (type) {
    case ProviderType::GameCenter: return "GameCenter";
    case ProviderType::GooglePlay: return "GooglePlay";
    case ProviderType::Facebook: return "Facebook";
    case ProviderType::SignInWithApple: return "SignInWithApple";
    case ProviderType::Test: return "Test";
  }
  return std::to_string(static_cast<int>(type));
}

// --- not available ---

NotAvailableProvider::NotAvailableProvider(std::shared_ptr<ILogger> logger, std::string className)
    : logger_(std::move(logger)), className_(std::move(className)) {}

void NotAvailableProvider::LogNotAvailable() {
  LogErrorTo(*logger_, "{0}: Not available for the current platform", className_);
}

// Answers before it returns, so the caller's failure callback runs inside this call. The success
// callback is never used.
void NotAvailableProvider::Login(Success, Failure failure) {
  LogNotAvailable();
  if (failure) failure("Not available for the current platform");
}

bool NotAvailableProvider::Logout() {
  LogNotAvailable();
  return false;
}

bool NotAvailableProvider::IsLogged() {
  LogNotAvailable();
  return false;
}

std::optional<std::string> NotAvailableProvider::GetUserId() {
  LogNotAvailable();
  return std::nullopt;
}

std::optional<std::string> NotAvailableProvider::GetUserToken() {
  LogNotAvailable();
  return std::nullopt;
}

// Absent rather than empty, so a caller must check before using the name.
std::optional<std::string> NotAvailableProvider::GetProviderName() {
  LogNotAvailable();
  return std::nullopt;
}

// --- Facebook ---

namespace {

constexpr const char* kFacebookClass = "FacebookProvider";
constexpr const char* kPlayGamesClass = "GooglePlayGamesProvider";

// Keeps the id and token twice: `info` is what the success callbacks receive, while `token` is
// what GetUserId and GetUserToken read. Building both from one token keeps them in agreement.
FacebookProvider::PlayerRecord RecordOf(const FacebookAccessToken& token) {
  return {PlayerInfoFromProvider{token.userId, token.tokenString}, token};
}

}  // namespace

FacebookProvider::FacebookProvider(std::shared_ptr<ILogger> logger, std::shared_ptr<IFacebookBridge> bridge)
    : FacebookProvider(std::move(logger), {"public_profile", "email"}, std::move(bridge)) {}

// Leaves the library initialised or on its way there, and requests one activation per provider. An
// initialised library is activated at once, otherwise the activation waits for the initialisation
// callback.
FacebookProvider::FacebookProvider(std::shared_ptr<ILogger> logger, std::vector<std::string> readPermissions,
                                   std::shared_ptr<IFacebookBridge> bridge)
    : logger_(std::move(logger)), readPermissions_(std::move(readPermissions)), bridge_(std::move(bridge)) {
  if (!bridge_) throw std::invalid_argument("[FacebookProvider] No Facebook bridge");
  if (bridge_->IsInitialized()) {
    bridge_->ActivateApp();
  } else {
    // The bridge outlives the provider; the activation needs only the bridge.
    bridge_->Initialize([bridge = std::weak_ptr<IFacebookBridge>(bridge_)] {
      // The callback holds the bridge weakly, so a bridge that stores it does not keep itself
      // alive through its own callback.
      if (auto b = bridge.lock()) b->ActivateApp();
    });
  }
}

FacebookProvider::~FacebookProvider() = default;

// Reuses a session the library already holds and then answers before returning, without showing a
// sign-in. Otherwise it asks the bridge, and the outcome arrives in OnLoginResult. Callers must
// cope with both timings.
void FacebookProvider::Login(Success success, Failure failure) {
  if (bridge_->IsLoggedIn()) {
    if (auto token = bridge_->CurrentAccessToken()) {
      // The record is missing when the session was not obtained through this provider, for
      // instance when the library kept it from before; the current token then fills it.
      if (!player_) player_ = RecordOf(*token);
      if (success) success(player_->info);
      return;
    }
  }
  waiting_ = true;
  bridge_->LogInWithReadPermissions(
      readPermissions_, [this, alive = std::weak_ptr<bool>(alive_), success = std::move(success),
                         failure = std::move(failure)](const FacebookLoginResult& result) {
        // Must come before any use of `this`. When the provider is gone, the answer is dropped and
        // neither callback runs.
        if (alive.expired()) return;
        OnLoginResult(result.hasResult ? &result : nullptr, success, failure);
      });
}

// Checks the answer from the most basic fault to the last: no result, an error, a cancellation, no
// token, no session. The first match decides, so a result with both an error text and the
// cancelled flag reports the error. Each path ends in one callback, if the caller gave one.
void FacebookProvider::OnLoginResult(const FacebookLoginResult* result, const Success& success,
                                     const Failure& failure) {
  // Cleared before any callback runs, so a callback that asks IsWaiting sees the login as
  // finished.
  waiting_ = false;
  auto fail = [&failure](const std::string& text) {
    if (failure) failure(text);
  };
  if (!result) {
    Error("{0}: Failed to login on Facebook: Error message: ILoginResult was null.");
    fail("ILoginResult was null");
    return;
  }
  if (!result->error.empty()) {
    LogErrorTo(*logger_, "{0}: Failed to login on Facebook. Error message: {1}", kFacebookClass, result->error);
    fail(result->error);
    return;
  }
  // An empty raw result counts as a cancellation. Neither is logged as an error, unlike the other
  // failures here.
  if (result->cancelled || result->rawResult.empty()) {
    fail("Cancelled");
    return;
  }
  if (!result->accessToken) {
    Error("{0}: Failed to login on Facebook: Error message: AccessToken was null.");
    fail("AccessToken was null");
    return;
  }
  if (!bridge_->IsLoggedIn()) {
    // A token without a signed-in user: answer all the same, so the caller's flow ends.
    Error("{0}: Failed to login on Facebook: Error message: No signed-in user after the login.");
    fail("No signed-in user");
    return;
  }
  Debug("{0}: Successfully logged to Facebook");
  // Stored before the success callback, so that the callback can already ask for the user id and
  // token. It replaces the record of an earlier sign-in.
  player_ = RecordOf(*result->accessToken);
  if (success) success(player_->info);
}

bool FacebookProvider::Logout() {
  bridge_->LogOut();
  return true;
}

// Reads the stored record, whereas IsLogged asks the bridge. With a session the library already
// held, the id therefore stays absent until Login has run once.
std::optional<std::string> FacebookProvider::GetUserId() {
  if (!player_) return std::nullopt;
  return player_->token.userId;
}

std::optional<std::string> FacebookProvider::GetUserToken() {
  if (!player_) return std::nullopt;
  return player_->token.tokenString;
}

// The text may use the placeholder {0} alone, which becomes the class name; a message with a
// second value has to call the logger function directly.
void FacebookProvider::Debug(const std::string& text) { LogDebugTo(*logger_, text, kFacebookClass); }
void FacebookProvider::Error(const std::string& text) { LogErrorTo(*logger_, text, kFacebookClass); }

// --- Google Play Games ---

PlayGamesConfig GooglePlayGamesProvider::DefaultConfiguration() {
  PlayGamesConfig config;
  config.requestServerAuthCode = true;
  config.forceRefresh = false;
  // The constructor rejects a configuration without this, because the id token is what
  // GetUserToken later returns.
  config.requestIdToken = true;
  // GetUserId answers with the e-mail address, so the sign-in has to ask for it.
  config.scopes = {"email"};
  return config;
}

// Both checks come before the first call to the bridge, so a rejected configuration leaves the
// bridge untouched. The configuration is then handed over before the activation.
GooglePlayGamesProvider::GooglePlayGamesProvider(std::shared_ptr<ILogger> logger, PlayGamesConfig configuration,
                                                 std::shared_ptr<IPlayGamesBridge> bridge)
    : logger_(std::move(logger)), bridge_(std::move(bridge)) {
  if (!configuration.requestIdToken)
    throw std::invalid_argument("[GooglePlayGamesProvider] The configuration must request an id token");
  if (!bridge_) throw std::invalid_argument("[GooglePlayGamesProvider] No Play Games bridge");
  bridge_->Initialize(configuration);
  bridge_->SetDebugLog(true);
  bridge_->Activate();
}

GooglePlayGamesProvider::~GooglePlayGamesProvider() = default;

// Asks the bridge each time, with no shortcut for an existing session as in the Facebook provider.
void GooglePlayGamesProvider::Login(Success success, Failure failure) {
  waiting_ = true;
  bridge_->Authenticate([this, alive = std::weak_ptr<bool>(alive_), success = std::move(success),
                         failure = std::move(failure)](bool ok, const std::string& message) {
    if (alive.expired()) return;
    waiting_ = false;
    if (ok) {
      LogDebugTo(*logger_, "{0}: Successfully logged to Google Play Games", kPlayGamesClass);
      // The id, token and e-mail are read from the bridge once, at this moment; later calls return
      // these copies. `info` carries the Play Games user id, and the e-mail is kept beside it for
      // GetUserId.
      player_ = PlayerRecord{PlayerInfoFromProvider{bridge_->LocalUserId(), bridge_->IdToken()}, bridge_->Email()};
      if (success) success(player_->info);
      return;
    }
    // Gives the caller a text in either case: an empty message is replaced by a fixed sentence,
    // while one such as "user declined" is passed on unchanged.
    if (message.empty()) {
      const std::string text = "Authenticate result was false and error message was empty";
      LogErrorTo(*logger_, "{0}: Failed to login. Error: {1}", kPlayGamesClass, text);
      if (failure) failure(text);
    } else {
      LogErrorTo(*logger_, "{0}: Failed to login. Error message: {1}", kPlayGamesClass, message);
      if (failure) failure(message);
    }
  });
}

bool GooglePlayGamesProvider::Logout() {
  bridge_->SignOut();
  return true;
}

// Differs on purpose from the `Id` that the success callback receives: after one sign-in the
// callback may get "g-player-1" while this returns the e-mail address.
std::optional<std::string> GooglePlayGamesProvider::GetUserId() {
  if (!player_) return std::nullopt;
  return player_->email;
}

std::optional<std::string> GooglePlayGamesProvider::GetUserToken() {
  if (!player_) return std::nullopt;
  return player_->info.Token;
}

}  // namespace cv
