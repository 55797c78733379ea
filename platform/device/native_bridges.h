#pragma once
// The seams to the closed native modules the game calls on a device:
// analytics, monitoring, billing catalogue, consent, local notifications,
// crash reporting, attribution, social sign-in and opening URLs. Each is a
// small interface; NativeBridges holds the process's implementations, the
// desktop ones (desktop_bridges.h) by default. Main thread only; callbacks
// run on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cv {

using BridgeParameters = std::map<std::string, std::string>;

class IAnalyticsBridge {
 public:
  virtual ~IAnalyticsBridge() = default;
  virtual void Initialize(const std::string& apiKey, bool isDebugBuild) = 0;
  virtual void LogEvent(const std::string& eventId, const BridgeParameters& parameters, bool oneTime) = 0;
  virtual void SetHeaderModifier(const std::string& key, const std::string& value) = 0;
  virtual std::string AdId() = 0;
  virtual bool IsFirstSession() = 0;
  virtual std::string ActivationDate() = 0;
  virtual bool IsReinstall() = 0;
  virtual int SessionCount() = 0;
  virtual std::string FirstInstallId() = 0;
  virtual std::string FirstInstallAppVersion() = 0;
};

class IMonitoringBridge {
 public:
  virtual ~IMonitoringBridge() = default;
  virtual void LogEvent(const std::string& eventId, const BridgeParameters& parameters) = 0;
};

// Product texts: "name;sku;price", lists joined by "|"; nothing when no store is reachable.
class IBillingBridge {
 public:
  virtual ~IBillingBridge() = default;
  virtual std::optional<std::string> GetProduct(const std::string& productId) = 0;
  virtual std::optional<std::string> GetProductsList() = 0;
  // The answer ("true"/"false") arrives later through the handler.
  virtual void UpdateProducts() = 0;
  virtual void SetProductsUpdateHandler(std::function<void(const std::string& successText)> handler) = 0;
};

enum class ConsentStatus { ConsentUnknown = 0, ConsentNotApplicable = 1, ConsentGranted = 2, ConsentNotGranted = 3 };

class IConsentBridge {
 public:
  virtual ~IConsentBridge() = default;
  virtual void Initialize(std::function<void(ConsentStatus)> onConsentResolved,
                          std::function<void(bool)> onShouldAskForConsent) = 0;
};

struct NotificationRequest {
  enum class Kind { Plain, UrlPicture, LocalPicture, CustomLayout };
  Kind kind = Kind::Plain;
  std::string analyticsId, title, message;
  std::string pictureUrl, pictureName;     // per kind
  std::string pictureTitle, pictureText;  // of both picture kinds
  std::string customLayoutJson;
  std::int64_t delaySeconds = 0;
};

class INotificationsBridge {
 public:
  virtual ~INotificationsBridge() = default;
  virtual void Initialize(const std::string& projectId, const std::string& appId) = 0;
  virtual void AskForPermission() = 0;
  virtual void EnablePush(const std::string& playerId) = 0;
  virtual void Schedule(const NotificationRequest& request) = 0;
  virtual void ClearAll() = 0;
};

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailableOther };

class ICrashReportingBridge {
 public:
  virtual ~ICrashReportingBridge() = default;
  virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual void SetCrashCollectionEnabled(bool enabled) = 0;
  // The answer arrives on the main thread.
  virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
  virtual void InitializeApp() = 0;
  virtual void SetAnalyticsUserId(const std::string& id) = 0;
  virtual void SetCrashUserId(const std::string& id) = 0;
};

struct AttributionConfig {
  std::string appToken;
  bool production = true;
  bool suppressLog = true;
  BridgeParameters sessionCallbackParameters;
};

class IAttributionBridge {
 public:
  virtual ~IAttributionBridge() = default;
  virtual void Start(const AttributionConfig& config) = 0;
  virtual void TrackEvent(const std::string& eventToken) = 0;
  virtual void AppWillOpen(const std::string& url) = 0;
  // The platform's ad-network attribution (started once its dependencies are up).
  virtual void StartAdNetworkAttribution() = 0;
};

struct FacebookAccessToken {
  std::string userId;
  std::string tokenString;
};

struct FacebookLoginResult {
  bool hasResult = true;  // false: the library returned nothing
  std::string error;
  bool cancelled = false;
  std::string rawResult;
  std::optional<FacebookAccessToken> accessToken;
};

class IFacebookBridge {
 public:
  virtual ~IFacebookBridge() = default;
  virtual bool IsInitialized() = 0;
  virtual void Initialize(std::function<void()> onInitialized) = 0;
  virtual void ActivateApp() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual std::optional<FacebookAccessToken> CurrentAccessToken() = 0;
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const FacebookLoginResult&)> done) = 0;
  virtual void LogOut() = 0;
};

struct PlayGamesConfig {
  bool requestServerAuthCode = true;
  bool forceRefresh = false;
  bool requestIdToken = true;
  std::vector<std::string> scopes;
};

class IPlayGamesBridge {
 public:
  virtual ~IPlayGamesBridge() = default;
  virtual void Initialize(const PlayGamesConfig& config) = 0;
  virtual void SetDebugLog(bool enabled) = 0;
  virtual void Activate() = 0;
  virtual void Authenticate(std::function<void(bool success, const std::string& message)> done) = 0;
  virtual bool IsAuthenticated() = 0;
  virtual std::string LocalUserId() = 0;
  virtual std::string IdToken() = 0;
  virtual std::string Email() = 0;
  virtual void SignOut() = 0;
};

class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  virtual void OpenUrl(const std::string& url) = 0;
};

struct NativeBridges {
  std::shared_ptr<IAnalyticsBridge> analytics;
  std::shared_ptr<IMonitoringBridge> monitoring;
  std::shared_ptr<IBillingBridge> billing;
  std::shared_ptr<IConsentBridge> consent;
  std::shared_ptr<INotificationsBridge> notifications;
  std::shared_ptr<ICrashReportingBridge> crashReporting;
  std::shared_ptr<IAttributionBridge> attribution;
  std::shared_ptr<IFacebookBridge> facebook;
  std::shared_ptr<IPlayGamesBridge> playGames;
  std::shared_ptr<IUrlOpener> urlOpener;

  // The process's bridges; desktop implementations until replaced.
  static NativeBridges& Instance();
  // Fresh desktop implementations for every module (tests).
  static void ResetToDesktop();
};

}  // namespace cv
