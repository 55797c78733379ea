/*
 * Signs players in through a chosen login provider and uses that identity to recover an account or
 * tie it to the current player. Both requests follow one path: look up the provider, refuse
 * locally if it is disabled or not logged in, then queue a request whose arguments are read from
 * the provider on sending. Failures reach the caller as a MetagameError, and the Task overloads
 * wrap the callback versions. The request callbacks use this object, so it must outlive the
 * requests it has queued.
 */
#include "metagame/account/login_controller.h"

#include <stdexcept>

#include "metagame/account/logger_calls.h"
#include "metagame/client/backend_routes.h"
#include "protos/associate_account_response.pb.h"
#include "protos/associate_account_to_player_args.pb.h"
#include "protos/get_player_by_provider_args.pb.h"

namespace cv {

namespace {

constexpr const char* kClassName = "LoginController";

// The provider's name, id and token, read when the queue sends the request.
template <typename TArgs>
RequestParameters ProviderArgs(ILoginProvider& provider) {
  // Holds the provider by reference, which stays valid because providers_ owns it for the
  // controller's lifetime. A missing name, id or token is sent as an empty string.
  return [&provider] {
    auto args = std::make_shared<TArgs>();
    args->set_providername(provider.GetProviderName().value_or(""));
    args->set_provideruserid(provider.GetUserId().value_or(""));
    args->set_providerusertoken(provider.GetUserToken().value_or(""));
    return std::shared_ptr<const google::protobuf::Message>(std::move(args));
  };
}

}  // namespace

// The logger is passed on as a copy, not moved: argument evaluation order is unspecified, and a
// move could empty it before the lambda hands it to the providers.
LoginController::LoginController(IMetagameRequestHandler& requestHandler, std::shared_ptr<ILogger> logger,
                                 const AccountRecoveryHooksBuilder& builder)
    : LoginController(requestHandler, logger, builder, [&logger] {
        std::map<ProviderType, std::shared_ptr<ILoginProvider>> providers;
        providers[ProviderType::SignInWithApple] = std::make_shared<SignInWithAppleProvider>(logger);
        providers[ProviderType::Facebook] = std::make_shared<FacebookProvider>(logger);
        providers[ProviderType::GameCenter] = std::make_shared<GameCenterProvider>(logger);
        providers[ProviderType::GooglePlay] = std::make_shared<GooglePlayGamesProvider>(logger);
        return providers;
      }()) {}

LoginController::LoginController(IMetagameRequestHandler& requestHandler, std::shared_ptr<ILogger> logger,
                                 const AccountRecoveryHooksBuilder& builder,
                                 std::map<ProviderType, std::shared_ptr<ILoginProvider>> providers)
    : providers_(std::move(providers)),
      requestHandler_(requestHandler),
      logger_(std::move(logger)),
      recoverAccountHooks_(builder.Build()) {}

// A null entry counts as missing. The exception leaves the public methods directly, so an
// unregistered type never reaches the failure callback, nor the Task of the overloads below.
ILoginProvider& LoginController::Provider(ProviderType type) const {
  auto it = providers_.find(type);
  if (it == providers_.end() || !it->second)
    throw std::out_of_range("[LoginController] No login provider for " + ProviderTypeName(type));
  return *it->second;
}

// The text is the provider's name, the reason and the extra message, so NotLoggedIn without an
// extra ends in ": User not logged in. ". An unlisted error leaves the provider's name out. The
// code is "400" in either case.
MetagameError LoginController::ToMetagameError(LoginControllerError error, ProviderType type,
                                               const std::optional<std::string>& additionalMsg) {
  const std::string additional = additionalMsg.value_or("");
  std::string text;
  switch (error) {
    case LoginControllerError::NotAvailable: text = " not available for current platform. "; break;
    case LoginControllerError::NotLoggedIn: text = ": User not logged in. "; break;
    case LoginControllerError::FailedToLogin: text = ": Failed to log in. "; break;
    default: return MetagameError("400", "Unknown error during request. " + additional, std::nullopt);
  }
  return MetagameError("400", ProviderTypeName(type) + text + additional, std::nullopt);
}

void LoginController::Login(ProviderType type, LoginSuccess success, Failure failure) {
  Provider(type).Login(std::move(success), [type, failure = std::move(failure)](const std::string& text) {
    if (failure) failure(ToMetagameError(LoginControllerError::FailedToLogin, type, text));
  });
}

bool LoginController::Logout(ProviderType type) { return Provider(type).Logout(); }

std::optional<MetagameError> LoginController::CheckSignedIn(ProviderType type, ILoginProvider& provider) const {
  // Tested before the login state, so a disabled provider is reported as not available rather than
  // as not logged in.
  if (!provider.IsEnabled()) return ToMetagameError(LoginControllerError::NotAvailable, type, std::nullopt);
  if (!provider.IsLogged()) return ToMetagameError(LoginControllerError::NotLoggedIn, type, std::nullopt);
  return std::nullopt;
}

void LoginController::RecoverAccount(ProviderType type,
                                     std::function<void(const protos::PlayerInfoResponse&)> success,
                                     Failure failure) {
  ILoginProvider& provider = Provider(type);
  if (auto refusal = CheckSignedIn(type, provider)) {
    if (failure) failure(*refusal);
    return;
  }
  requestHandler_.Request<protos::PlayerInfoResponse>(
      BackendRoutes::AccountRecoveryGetPlayerByProvider, ProviderArgs<protos::GetPlayerByProviderArgs>(provider),
      [this, success = std::move(success)](const protos::PlayerInfoResponse& response) {
        // The hooks receive the additional payload before success is called, so the caller's code
        // runs after they have returned.
        recoverAccountHooks_.CallHooks(response.additionalpayload());
        if (success) success(response);
      },
      [this, failure](const MetagameError& error) {
        LogErrorTo(*logger_, "{0}: Failed to recover account. {1}", kClassName, error.Msg.value_or(""));
        if (failure) failure(error);
      });
}

// The response body is ignored and no recovery hooks run: any answer that is not an error counts
// as success.
void LoginController::AssociateAccountToPlayer(ProviderType type, std::function<void()> success, Failure failure) {
  ILoginProvider& provider = Provider(type);
  if (auto refusal = CheckSignedIn(type, provider)) {
    if (failure) failure(*refusal);
    return;
  }
  requestHandler_.Request<protos::AssociateAccountResponse>(
      BackendRoutes::AccountRecoveryAssociateAccountToPlayer,
      ProviderArgs<protos::AssociateAccountToPlayerArgs>(provider),
      [success = std::move(success)](const protos::AssociateAccountResponse&) {
        if (success) success();
      },
      [this, failure](const MetagameError& error) {
        LogErrorTo(*logger_, "{0}: Failed to associate account. {1}", kClassName, error.Msg.value_or(""));
        if (failure) failure(error);
      });
}

// A failure does not fault the task: the result holds either the response or the error, with the
// other left empty. Both lambdas copy the source, and the copies complete the same task.
Task<RecoverAccountResult> LoginController::RecoverAccount(ProviderType type) {
  TaskCompletionSource<RecoverAccountResult> source;
  RecoverAccount(
      type, [source](const protos::PlayerInfoResponse& response) mutable { source.TrySetResult({response, std::nullopt}); },
      [source](const MetagameError& error) mutable { source.TrySetResult({std::nullopt, error}); });
  return source.GetTask();
}

// Here an empty result means success, and a value is the error.
Task<std::optional<MetagameError>> LoginController::AssociateAccountToPlayer(ProviderType type) {
  TaskCompletionSource<std::optional<MetagameError>> source;
  AssociateAccountToPlayer(
      type, [source]() mutable { source.TrySetResult(std::nullopt); },
      [source](const MetagameError& error) mutable { source.TrySetResult(error); });
  return source.GetTask();
}

}  // namespace cv
