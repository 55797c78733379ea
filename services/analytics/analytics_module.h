#pragma once
// The analytics module: the layer between the game and the native analytics
// SDK. Initialize (once, as the app loads) starts the consent helper, makes
// the module's component and the sink list and initialises the SDK; from
// then on every event goes to all sinks (analytics_internal.h). The
// component, on its first frame, hands the player id to the SDK as the
// header "ZelmoPlayerId" (again on every change) and reports "AppUpdate"
// when the build number differs from the last run's; on pause it remembers
// the time. Before Initialize every operation does nothing or answers its
// default. Main thread only.
//
// Raw settings keys: "analytics-lastsessiontime" (round-trip time text) and
// "AnalyticsInstallVersion" (the last run's build number).
#include <memory>
#include <string>

#include "app/core/singleton.h"
#include "platform/core/event.h"
#include "platform/text/date_time.h"
#include "services/analytics/analytics_internal.h"

namespace cv {

class AnalyticsModule final : public AutoCreateManager<AnalyticsModule> {
 public:
  static constexpr const char* keyLastSessionTime = "analytics-lastsessiontime";
  static constexpr const char* keyInstallVersion = "AnalyticsInstallVersion";
  static constexpr const char* playerIdAnalyticsKey = "ZelmoPlayerId";

  static void Initialize();
  static bool Initialized() { return internal_ != nullptr; }

  static void SendEvent(const std::string& eventId, const AnalyticsEventValues& parameters, bool oneTime);
  static void SendEvent(const google::protobuf::Message& message, bool oneTime);
  static void SetHeaderModifier(const std::string& key, const std::string& value);
  static void AddLogger(std::shared_ptr<IAnalyticsLogger> logger);
  static void RemoveLogger(const std::shared_ptr<IAnalyticsLogger>& logger);

  static std::string AdId();
  static std::string ActivationDate();
  static std::string FirstInstallId();
  static std::string FirstInstallAppVersion();
  static bool IsFirstSession();
  static bool IsReinstall();
  static int SessionCount();
  static bool IsEnabled() { return true; }

  // When the app last went to the background; the trusted time now when
  // nothing is stored.
  static DateTime LastSession();
  static void SetLastSession(DateTime instant);
  static std::string ApiKey();
  // The player id to the SDK's header, unless it is empty.
  static void UpdatePlayerId();

  static AnalyticsInternal* Internal() { return internal_.get(); }
  // The native SDK sink's binding for the next Initialize (tests); none:
  // the platform's.
  static void SetBinding(std::shared_ptr<IQuorinBinding> binding) { binding_ = std::move(binding); }
  // Forgets the module and destroys its component (tests run several
  // application lifetimes in one process).
  static void Shutdown();

 protected:
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void CheckInstallVersion();

  static inline std::unique_ptr<AnalyticsInternal> internal_;
  static inline std::shared_ptr<IQuorinBinding> binding_;
  static inline EventToken consentToken_ = 0;
  EventToken playerIdToken_ = 0;
};

}  // namespace cv
