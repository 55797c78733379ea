#pragma once
// Desktop stand-ins for the native modules: they record every call and
// answer with values a test (or the desktop build's configuration) sets.
// Asynchronous answers are posted to the main thread like the real ones.
#include <memory>
#include <string>
#include <vector>

#include "platform/device/native_bridges.h"

namespace cv {

// One recorded call: "LogEvent" with its arguments in order.
struct BridgeCall {
  std::string name;
  std::vector<std::string> arguments;
};

class CallRecorder {
 public:
  const std::vector<BridgeCall>& Calls() const { return calls_; }
  int Count(const std::string& name) const;
  void ClearCalls() { calls_.clear(); }

 protected:
  void Record(std::string name, std::vector<std::string> arguments = {}) {
    calls_.push_back({std::move(name), std::move(arguments)});
  }
  // Expires with the bridge, so answers posted to the main thread never reach a dead one.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 private:
  std::vector<BridgeCall> calls_;
};

class DesktopAnalyticsBridge : public IAnalyticsBridge, public CallRecorder {
 public:
  struct Event {
    std::string eventId;
    BridgeParameters parameters;
    bool oneTime = false;
  };
  void Initialize(const std::string& apiKey, bool isDebugBuild) override;
  void LogEvent(const std::string& eventId, const BridgeParameters& parameters, bool oneTime) override;
  void SetHeaderModifier(const std::string& key, const std::string& value) override;
  std::string AdId() override { return adId; }
  bool IsFirstSession() override { return firstSession; }
  std::string ActivationDate() override { return activationDate; }
  bool IsReinstall() override { return reinstall; }
  int SessionCount() override { return sessionCount; }
  std::string FirstInstallId() override { return firstInstallId; }
  std::string FirstInstallAppVersion() override { return firstInstallAppVersion; }

  std::vector<Event> events;
  BridgeParameters headers;
  std::string adId, activationDate, firstInstallId, firstInstallAppVersion;
  bool firstSession = false, reinstall = false;
  int sessionCount = 0;
};

class DesktopMonitoringBridge : public IMonitoringBridge, public CallRecorder {
 public:
  struct Event {
    std::string eventId;
    BridgeParameters parameters;
  };
  void LogEvent(const std::string& eventId, const BridgeParameters& parameters) override;
  std::vector<Event> events;
};

class DesktopBillingBridge : public IBillingBridge, public CallRecorder {
 public:
  std::optional<std::string> GetProduct(const std::string& productId) override;
  std::optional<std::string> GetProductsList() override;
  void UpdateProducts() override;
  void SetProductsUpdateHandler(std::function<void(const std::string&)> handler) override;

  // The desktop has no store unless a test says so: the queries give none
  // and a refresh answers "false".
  bool available = false;
  std::map<std::string, std::string> products;  // product id -> "name;sku;price"
  std::optional<std::string> productsList;      // overrides the list built from `products`
  std::string updateAnswer = "true";

 private:
  std::function<void(const std::string&)> handler_;
};

class DesktopConsentBridge : public IConsentBridge, public CallRecorder {
 public:
  void Initialize(std::function<void(ConsentStatus)> onConsentResolved,
                  std::function<void(bool)> onShouldAskForConsent) override;
  // Raise the library's reports (tests).
  void ResolveConsent(ConsentStatus status);
  // What the desktop answers on the frame after Initialize: no consent to
  // ask for unless the program's settings say otherwise; none: no answer
  // until ResolveConsent.
  std::optional<ConsentStatus> answer = ConsentStatus::ConsentNotApplicable;
  void ReportShouldAsk(bool shouldAsk);

 private:
  std::function<void(ConsentStatus)> onResolved_;
  std::function<void(bool)> onShouldAsk_;
};

class DesktopNotificationsBridge : public INotificationsBridge, public CallRecorder {
 public:
  void Initialize(const std::string& projectId, const std::string& appId) override;
  void AskForPermission() override;
  void EnablePush(const std::string& playerId) override;
  void Schedule(const NotificationRequest& request) override;
  void ClearAll() override;
  std::vector<NotificationRequest> scheduled;  // pending, cleared by ClearAll
};

class DesktopCrashReportingBridge : public ICrashReportingBridge, public CallRecorder {
 public:
  void SetAnalyticsCollectionEnabled(bool enabled) override;
  void SetCrashCollectionEnabled(bool enabled) override;
  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
  void InitializeApp() override;
  void SetAnalyticsUserId(const std::string& id) override;
  void SetCrashUserId(const std::string& id) override;
  DependencyStatus dependencyStatus = DependencyStatus::Available;
};

class DesktopAttributionBridge : public IAttributionBridge, public CallRecorder {
 public:
  void Start(const AttributionConfig& config) override;
  void TrackEvent(const std::string& eventToken) override;
  void AppWillOpen(const std::string& url) override;
  void StartAdNetworkAttribution() override;
  std::optional<AttributionConfig> started;
};

class DesktopFacebookBridge : public IFacebookBridge, public CallRecorder {
 public:
  bool IsInitialized() override { return initialized; }
  void Initialize(std::function<void()> onInitialized) override;
  void ActivateApp() override;
  bool IsLoggedIn() override { return loggedIn; }
  std::optional<FacebookAccessToken> CurrentAccessToken() override { return accessToken; }
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const FacebookLoginResult&)> done) override;
  void LogOut() override;

  bool initialized = false;
  bool loggedIn = false;
  std::optional<FacebookAccessToken> accessToken;
  FacebookLoginResult loginResult;  // what the next login answers; a token in it signs in
};

class DesktopPlayGamesBridge : public IPlayGamesBridge, public CallRecorder {
 public:
  void Initialize(const PlayGamesConfig& config) override;
  void SetDebugLog(bool enabled) override;
  void Activate() override;
  void Authenticate(std::function<void(bool, const std::string&)> done) override;
  bool IsAuthenticated() override { return authenticated; }
  std::string LocalUserId() override { return userId; }
  std::string IdToken() override { return idToken; }
  std::string Email() override { return email; }
  void SignOut() override;

  bool authenticated = false;
  bool authenticateSucceeds = false;
  std::string authenticateMessage;
  std::string userId, idToken, email;
  std::optional<PlayGamesConfig> config;
};

class DesktopUrlOpener : public IUrlOpener, public CallRecorder {
 public:
  void OpenUrl(const std::string& url) override;
  std::vector<std::string> opened;
};

}  // namespace cv
