/*
 * Stands in for a device's services on a desktop by writing calls down and giving answers set in
 * advance. Calls are recorded by name, often with arguments, and several bridges also keep the
 * full data in fields that can be read later. Answers that a real service would give after a while
 * go through Later to the main-thread queue, and are dropped if the bridge has gone by then.
 * NativeBridges::Instance holds one set of bridges for the process, and ResetToDesktop swaps in a
 * new set.
 */
#include "platform/device/desktop_bridges.h"

#include <algorithm>

#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"

namespace cv {

namespace {

// Posts work that is dropped when the bridge is gone by the time it runs.
void Later(const std::shared_ptr<bool>& alive, std::function<void()> work) {
  // The token is weak, so queued work does not keep the flag from expiring, and it is tested when
  // the work runs. This is what lets the callers below capture this.
  MainThreadQueue::Instance().Post([token = std::weak_ptr<bool>(alive), work = std::move(work)] {
    if (!token.expired()) work();
  });
}

const char* Bool(bool b) { return b ? "true" : "false"; }

}  // namespace

int CallRecorder::Count(const std::string& name) const {
  // Arguments are not compared: two calls of one name count as 2 whatever they were given, and a
  // name never called gives 0.
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const BridgeCall& c) { return c.name == name; }));
}

void DesktopAnalyticsBridge::Initialize(const std::string& apiKey, bool isDebugBuild) {
  Record("Initialize", {apiKey, Bool(isDebugBuild)});
}
void DesktopAnalyticsBridge::LogEvent(const std::string& eventId, const BridgeParameters& parameters, bool oneTime) {
  // Only the id goes into the call record; the parameters and oneTime are kept in events.
  Record("LogEvent", {eventId});
  events.push_back({eventId, parameters, oneTime});
}
void DesktopAnalyticsBridge::SetHeaderModifier(const std::string& key, const std::string& value) {
  Record("SetHeaderModifier", {key, value});
  headers[key] = value;
}

void DesktopMonitoringBridge::LogEvent(const std::string& eventId, const BridgeParameters& parameters) {
  Record("LogEvent", {eventId});
  // The desktop has no monitoring library: the debug log shows the event.
  std::string line = "[Monitoring] " + eventId;
  // A parameter stage with the value 3 adds " stage=3" to the line.
  for (const auto& [key, value] : parameters) line += " " + key + "=" + value;
  Console::Log(line);
  events.push_back({eventId, parameters});
}

std::optional<std::string> DesktopBillingBridge::GetProduct(const std::string& productId) {
  Record("GetProduct", {productId});
  // There are three answers: no value while the store is unavailable, an empty string for an
  // unknown id, and the product's text otherwise.
  if (!available) return std::nullopt;
  auto it = products.find(productId);
  if (it == products.end()) return std::string();
  return it->second;
}

std::optional<std::string> DesktopBillingBridge::GetProductsList() {
  Record("GetProductsList");
  if (!available) return std::nullopt;
  // A list set by hand wins over the one put together below, where the texts "A" and "B" give
  // "A|B" and no products give an empty string rather than no value.
  if (productsList) return productsList;
  std::string out;
  for (const auto& [id, text] : products) {
    if (!out.empty()) out += "|";
    out += text;
  }
  return out;
}

void DesktopBillingBridge::UpdateProducts() {
  Record("UpdateProducts");
  // Without a store the refresh fails, as a device's does offline: whoever
  // waits for the products gets an answer.
  Later(alive_, [this, answer = available ? updateAnswer : std::string("false")] {
    if (handler_) handler_(answer);
  });
}

void DesktopBillingBridge::SetProductsUpdateHandler(std::function<void(const std::string&)> handler) {
  handler_ = std::move(handler);
}

void DesktopConsentBridge::Initialize(std::function<void(ConsentStatus)> onConsentResolved,
                                      std::function<void(bool)> onShouldAskForConsent) {
  Record("Initialize");
  onResolved_ = std::move(onConsentResolved);
  onShouldAsk_ = std::move(onShouldAskForConsent);
  // With no answer set, nothing is posted and the caller waits until ResolveConsent is called.
  if (answer)
    Later(alive_, [this, status = *answer] { ResolveConsent(status); });
}
void DesktopConsentBridge::ResolveConsent(ConsentStatus status) {
  // Calls the handler directly, not through the queue, and does nothing before Initialize has
  // given one.
  if (onResolved_) onResolved_(status);
}
void DesktopConsentBridge::ReportShouldAsk(bool shouldAsk) {
  if (onShouldAsk_) onShouldAsk_(shouldAsk);
}

void DesktopNotificationsBridge::Initialize(const std::string& projectId, const std::string& appId) {
  Record("Initialize", {projectId, appId});
}
void DesktopNotificationsBridge::AskForPermission() { Record("AskForPermission"); }
void DesktopNotificationsBridge::EnablePush(const std::string& playerId) { Record("EnablePush", {playerId}); }
void DesktopNotificationsBridge::Schedule(const NotificationRequest& request) {
  Record("Schedule", {request.analyticsId, std::to_string(request.delaySeconds)});
  scheduled.push_back(request);
}
void DesktopNotificationsBridge::ClearAll() {
  Record("ClearAll");
  // The requests go, but their Schedule entries stay among the recorded calls.
  scheduled.clear();
}

void DesktopCrashReportingBridge::SetAnalyticsCollectionEnabled(bool enabled) {
  Record("SetAnalyticsCollectionEnabled", {Bool(enabled)});
}
void DesktopCrashReportingBridge::SetCrashCollectionEnabled(bool enabled) {
  Record("SetCrashCollectionEnabled", {Bool(enabled)});
}
void DesktopCrashReportingBridge::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
  Record("CheckAndFixDependencies");
  // The status is copied at the call, so changing dependencyStatus later does not alter this
  // answer.
  Later(alive_, [done = std::move(done), status = dependencyStatus] {
    if (done) done(status);
  });
}
void DesktopCrashReportingBridge::InitializeApp() { Record("InitializeApp"); }
void DesktopCrashReportingBridge::SetAnalyticsUserId(const std::string& id) { Record("SetAnalyticsUserId", {id}); }
void DesktopCrashReportingBridge::SetCrashUserId(const std::string& id) { Record("SetCrashUserId", {id}); }

void DesktopAttributionBridge::Start(const AttributionConfig& config) {
  Record("Start", {config.appToken});
  started = config;
}
void DesktopAttributionBridge::TrackEvent(const std::string& eventToken) { Record("TrackEvent", {eventToken}); }
void DesktopAttributionBridge::AppWillOpen(const std::string& url) { Record("AppWillOpen", {url}); }
void DesktopAttributionBridge::StartAdNetworkAttribution() { Record("StartAdNetworkAttribution"); }

void DesktopFacebookBridge::Initialize(std::function<void()> onInitialized) {
  Record("Initialize");
  Later(alive_, [this, done = std::move(onInitialized)] {
    // Set before done runs, so the callback already sees the bridge initialized.
    initialized = true;
    if (done) done();
  });
}
void DesktopFacebookBridge::ActivateApp() { Record("ActivateApp"); }
void DesktopFacebookBridge::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                     std::function<void(const FacebookLoginResult&)> done) {
  Record("LogInWithReadPermissions", permissions);
  Later(alive_, [this, done = std::move(done), result = loginResult] {
    // A login counts only with a token, no error and no cancel. Otherwise loggedIn and accessToken
    // keep their earlier values, and done still gets the result.
    if (result.accessToken && result.error.empty() && !result.cancelled) {
      loggedIn = true;
      accessToken = result.accessToken;
    }
    if (done) done(result);
  });
}
void DesktopFacebookBridge::LogOut() {
  Record("LogOut");
  loggedIn = false;
  accessToken.reset();
}

void DesktopPlayGamesBridge::Initialize(const PlayGamesConfig& c) {
  Record("Initialize");
  config = c;
}
void DesktopPlayGamesBridge::SetDebugLog(bool enabled) { Record("SetDebugLog", {Bool(enabled)}); }
void DesktopPlayGamesBridge::Activate() { Record("Activate"); }
void DesktopPlayGamesBridge::Authenticate(std::function<void(bool, const std::string&)> done) {
  Record("Authenticate");
  Later(alive_, [this, done = std::move(done), ok = authenticateSucceeds, message = authenticateMessage] {
    // A failed attempt also clears an earlier success, unlike the login above, which leaves its
    // state alone.
    authenticated = ok;
    if (done) done(ok, message);
  });
}
void DesktopPlayGamesBridge::SignOut() {
  Record("SignOut");
  authenticated = false;
}

void DesktopUrlOpener::OpenUrl(const std::string& url) {
  Record("OpenUrl", {url});
  // The address is only noted; no browser opens.
  opened.push_back(url);
}

namespace {

NativeBridges Desktop() {
  NativeBridges b;
  b.analytics = std::make_shared<DesktopAnalyticsBridge>();
  b.monitoring = std::make_shared<DesktopMonitoringBridge>();
  b.billing = std::make_shared<DesktopBillingBridge>();
  b.consent = std::make_shared<DesktopConsentBridge>();
  b.notifications = std::make_shared<DesktopNotificationsBridge>();
  b.crashReporting = std::make_shared<DesktopCrashReportingBridge>();
  b.attribution = std::make_shared<DesktopAttributionBridge>();
  b.facebook = std::make_shared<DesktopFacebookBridge>();
  b.playGames = std::make_shared<DesktopPlayGamesBridge>();
  b.urlOpener = std::make_shared<DesktopUrlOpener>();
  return b;
}

}  // namespace

NativeBridges& NativeBridges::Instance() {
  // Built on the first call and kept until the process ends.
  static NativeBridges bridges = Desktop();
  return bridges;
}

// Assigns into the same object, so references from Instance() stay valid but now lead to new
// bridges. A shared pointer taken earlier still holds its old bridge, with its records.
void NativeBridges::ResetToDesktop() { Instance() = Desktop(); }

}  // namespace cv
