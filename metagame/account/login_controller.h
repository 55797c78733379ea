#pragma once
// Ties the game account to a social-login account and recovers it on another
// device. The controller signs the player in with a provider, then asks the
// backend for the player of that provider account (recovery) or links the
// provider account to the current player (association). Both requests go
// through the serial queue, so a backend failure also ends the online
// session. Local refusals come back as code "400" without metadata, before
// anything is sent. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/log/logger.h"
#include "app/model/metagame_client.h"
#include "metagame/account/login_providers.h"
#include "metagame/client/hooks.h"
#include "metagame/client/metagame_request_handler.h"
#include "protos/player_info_response.pb.h"

namespace cv {

enum class LoginControllerError { NotAvailable = 0, NotLoggedIn = 1, FailedToLogin = 2 };

// The recovery answer or the failure: exactly one is set.
using RecoverAccountResult = std::pair<std::optional<protos::PlayerInfoResponse>, std::optional<MetagameError>>;

class ILoginController {
 public:
  using LoginSuccess = std::function<void(const PlayerInfoFromProvider&)>;
  using Failure = std::function<void(const MetagameError&)>;

  virtual ~ILoginController() = default;
  virtual void Login(ProviderType type, LoginSuccess success, Failure failure) = 0;
  virtual bool Logout(ProviderType type) = 0;
  virtual Task<RecoverAccountResult> RecoverAccount(ProviderType type) = 0;
  // Absent on success.
  virtual Task<std::optional<MetagameError>> AssociateAccountToPlayer(ProviderType type) = 0;
};

// The game adds no recovery hook, so its pool always answers an empty envelope.
class AccountRecoveryHooksBuilder {
 public:
  explicit AccountRecoveryHooksBuilder(std::shared_ptr<IHookSerializer> serializer)
      : serializer_(std::move(serializer)) {}
  void AddHook(std::shared_ptr<Hook> hook) { hooks_.push_back(std::move(hook)); }
  HookPool Build() const { return HookPool(hooks_, serializer_); }

 private:
  std::vector<std::shared_ptr<Hook>> hooks_;
  std::shared_ptr<IHookSerializer> serializer_;
};

class LoginController final : public ILoginController {
 public:
  // Registers the Sign in with Apple, Facebook, Game Center and Google Play providers on the process's bridges.
  LoginController(IMetagameRequestHandler& requestHandler, std::shared_ptr<ILogger> logger,
                  const AccountRecoveryHooksBuilder& builder);
  // With the given providers (tests, other platforms).
  LoginController(IMetagameRequestHandler& requestHandler, std::shared_ptr<ILogger> logger,
                  const AccountRecoveryHooksBuilder& builder,
                  std::map<ProviderType, std::shared_ptr<ILoginProvider>> providers);

  void Login(ProviderType type, LoginSuccess success, Failure failure) override;
  bool Logout(ProviderType type) override;
  Task<RecoverAccountResult> RecoverAccount(ProviderType type) override;
  Task<std::optional<MetagameError>> AssociateAccountToPlayer(ProviderType type) override;

  void RecoverAccount(ProviderType type, std::function<void(const protos::PlayerInfoResponse&)> success,
                      Failure failure);
  void AssociateAccountToPlayer(ProviderType type, std::function<void()> success, Failure failure);

  // Code "400", no metadata; the provider's name, then the error's text, then `additionalMsg`.
  static MetagameError ToMetagameError(LoginControllerError error, ProviderType type,
                                       const std::optional<std::string>& additionalMsg);

  // Throws std::out_of_range for a type without a provider (Test).
  ILoginProvider& Provider(ProviderType type) const;

 private:
  // The refusal that stops a request before it is sent, if any.
  std::optional<MetagameError> CheckSignedIn(ProviderType type, ILoginProvider& provider) const;

  std::map<ProviderType, std::shared_ptr<ILoginProvider>> providers_;
  IMetagameRequestHandler& requestHandler_;
  std::shared_ptr<ILogger> logger_;
  HookPool recoverAccountHooks_;
};

}  // namespace cv
