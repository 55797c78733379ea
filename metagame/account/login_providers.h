#pragma once
// Social sign-in on the device, one provider per platform service. A
// provider signs the player in through the platform's sign-in bridge and
// then knows the player's id and token at that service; both stay absent
// until a sign-in has succeeded in this run. Main thread only; the bridges
// answer on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/log/logger.h"
#include "platform/device/native_bridges.h"

namespace cv {

enum class ProviderType { GameCenter = 0, GooglePlay = 1, Facebook = 2, SignInWithApple = 3, Test = 100 };

// "GameCenter", "GooglePlay", "Facebook", "SignInWithApple", "Test".
std::string ProviderTypeName(ProviderType type);

struct PlayerInfoFromProvider {
  std::string Id;     // the player's id at the provider
  std::string Token;  // the provider's token for this sign-in
};

class ILoginProvider {
 public:
  using Success = std::function<void(const PlayerInfoFromProvider&)>;
  using Failure = std::function<void(const std::string&)>;

  virtual ~ILoginProvider() = default;
  virtual void Login(Success success, Failure failure) = 0;
  virtual bool Logout() = 0;
  virtual bool IsLogged() = 0;
  virtual bool IsEnabled() = 0;
  virtual std::optional<std::string> GetUserId() = 0;
  virtual std::optional<std::string> GetUserToken() = 0;
  virtual std::optional<std::string> GetProviderName() = 0;
};

// A service this platform does not have: everything logs and refuses.
class NotAvailableProvider : public ILoginProvider {
 public:
  NotAvailableProvider(std::shared_ptr<ILogger> logger, std::string className);
  void Login(Success success, Failure failure) override;
  bool Logout() override;
  bool IsLogged() override;
  bool IsEnabled() override { return false; }
  std::optional<std::string> GetUserId() override;
  std::optional<std::string> GetUserToken() override;
  std::optional<std::string> GetProviderName() override;

 private:
  void LogNotAvailable();
  std::shared_ptr<ILogger> logger_;
  std::string className_;
};

class GameCenterProvider final : public NotAvailableProvider {
 public:
  explicit GameCenterProvider(std::shared_ptr<ILogger> logger)
      : NotAvailableProvider(std::move(logger), "GameCenterProvider") {}
};

class SignInWithAppleProvider final : public NotAvailableProvider {
 public:
  explicit SignInWithAppleProvider(std::shared_ptr<ILogger> logger)
      : NotAvailableProvider(std::move(logger), "SignInWithAppleProvider") {}
};

class FacebookProvider final : public ILoginProvider {
 public:
  struct PlayerRecord {
    PlayerInfoFromProvider info;
    FacebookAccessToken token;
  };

  // Asks for "public_profile" and "email".
  explicit FacebookProvider(std::shared_ptr<ILogger> logger,
                            std::shared_ptr<IFacebookBridge> bridge = NativeBridges::Instance().facebook);
  FacebookProvider(std::shared_ptr<ILogger> logger, std::vector<std::string> readPermissions,
                   std::shared_ptr<IFacebookBridge> bridge);
  ~FacebookProvider() override;

  void Login(Success success, Failure failure) override;
  bool Logout() override;
  bool IsLogged() override { return bridge_->IsLoggedIn(); }
  bool IsEnabled() override { return true; }
  std::optional<std::string> GetUserId() override;
  std::optional<std::string> GetUserToken() override;
  std::optional<std::string> GetProviderName() override { return std::string("facebook"); }

  bool IsWaiting() const { return waiting_; }

 private:
  void OnLoginResult(const FacebookLoginResult* result, const Success& success, const Failure& failure);
  void Debug(const std::string& text);
  void Error(const std::string& text);

  std::shared_ptr<ILogger> logger_;
  std::vector<std::string> readPermissions_;
  std::shared_ptr<IFacebookBridge> bridge_;
  std::optional<PlayerRecord> player_;
  bool waiting_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class GooglePlayGamesProvider final : public ILoginProvider {
 public:
  struct PlayerRecord {
    PlayerInfoFromProvider info;
    std::string email;
  };

  // A server authentication code without a forced refresh, an id token, the scope "email".
  static PlayGamesConfig DefaultConfiguration();

  // Throws std::invalid_argument when the configuration requests no id token.
  GooglePlayGamesProvider(std::shared_ptr<ILogger> logger, PlayGamesConfig configuration = DefaultConfiguration(),
                          std::shared_ptr<IPlayGamesBridge> bridge = NativeBridges::Instance().playGames);
  ~GooglePlayGamesProvider() override;

  void Login(Success success, Failure failure) override;
  bool Logout() override;
  bool IsLogged() override { return bridge_->IsAuthenticated(); }
  bool IsEnabled() override { return true; }
  // The e-mail address: the backend knows a Google account by it.
  std::optional<std::string> GetUserId() override;
  std::optional<std::string> GetUserToken() override;
  std::optional<std::string> GetProviderName() override { return std::string("googleplay"); }

  bool IsWaiting() const { return waiting_; }

 private:
  std::shared_ptr<ILogger> logger_;
  std::shared_ptr<IPlayGamesBridge> bridge_;
  std::optional<PlayerRecord> player_;
  bool waiting_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cv
