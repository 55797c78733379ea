#pragma once
// The local-notifications module. The game registers providers (Notifications,
// app/notifications); the module decides when to schedule:
//
//   start-up           cancel everything, schedule the retention messages
//   pause, quit        cancel everything, every provider's future notifications, the retention messages
//   resume             cancel everything, the retention messages
//
// Retention messages: for each configured day d, one message picked at random
// (the custom provider's, else the configuration's), "retention" + d, firing
// d days after now. A notification is handed to the device's notifications
// bridge with its delay in whole seconds, cut; which bridge call depends on
// the fields it has (a picture address, a packaged picture, a custom layout,
// or plain). "Now" is the trusted clock.
//
// The configuration is the remote configuration's "ZelmoNotifications", else
// the data asset's. With the module disabled (or on Android below its
// minimum platform version) registrations are ignored. Main thread only.
#include <any>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shell/core/singleton.h"
#include "shell/device/module_data.h"
#include "app/notifications/notifications.h"
#include "platform/device/native_bridges.h"
#include "platform/files/json.h"

namespace cv {

// A notification's texts in a configuration document (its time is set when
// it is scheduled).
void to_json(nlohmann::json& j, const GameNotification& n);
template <typename BasicJsonType,
          ::nlohmann::detail::enable_if_t<::nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>
void from_json(const BasicJsonType& j, GameNotification& n) {
  json_detail::RequireObject(j, "a notification");
  json_detail::Read(j, "Message", n.Message);
  json_detail::Read(j, "Title", n.Title);
  json_detail::Read(j, "AnalyticsId", n.AnalyticsId);
  json_detail::Read(j, "PictureTitle", n.PictureTitle);
  json_detail::Read(j, "PictureText", n.PictureText);
  json_detail::Read(j, "PictureUrl", n.PictureUrl);
  json_detail::Read(j, "PictureName", n.PictureName);
  json_detail::Read(j, "PictureExtension", n.PictureExtension);
  json_detail::Read(j, "BackgroundImage", n.BackgroundImage);
  json_detail::Read(j, "BackgroundIcon", n.BackgroundIcon);
  json_detail::Read(j, "NotificationIcon", n.NotificationIcon);
  json_detail::Read(j, "TitleColor", n.TitleColor);
  json_detail::Read(j, "DescriptionColor", n.DescriptionColor);
}

struct NotificationsConfig {
  bool Enable = true;
  bool PushEnable = true;
  bool LocalEnable = true;
  bool RetentionEnable = true;
  std::vector<GameNotification> RetentionNotifications;
  std::vector<std::int32_t> RetentionDays = {1, 2, 3, 4, 5, 6, 7, 8};
  std::int32_t MinSdkVersion = 0;  // Android only

  CV_JSON_RECORD(NotificationsConfig, Enable, PushEnable, LocalEnable, RetentionEnable, RetentionNotifications,
                 RetentionDays, MinSdkVersion)
};

class NotificationsData : public ModuleData {
 public:
  // For remote push messages; deployment settings, never logged.
  struct PushAuth {
    std::string PushAuthUser;
    std::string PushAuthPass;
    CV_JSON_RECORD(PushAuth, PushAuthUser, PushAuthPass)
  };

  NotificationsConfig Config;
  std::string ProjectId;
  std::string GoogleCloudManagerAppId;
  std::string PushAuthUser = DeploymentPushAuth().PushAuthUser;
  std::string PushAuthPass = DeploymentPushAuth().PushAuthPass;
  bool disableAutomaticStartup = false;

  CV_DATA_FIELDS(Config, ProjectId, GoogleCloudManagerAppId, PushAuthUser, PushAuthPass, disableAutomaticStartup)

  std::any configObject() const override { return Config; }

  // Loaded on first use and kept; none when the build has none.
  static NotificationsData* Data();
  static void Forget() { data_ = nullptr; }
  // The deployment configuration's push credentials; set before the asset
  // is first loaded.
  static void SetDeploymentPushAuth(PushAuth auth);
  static const PushAuth& DeploymentPushAuth();

 private:
  static inline NotificationsData* data_ = nullptr;
};

// Stands for the iOS binding, which this build does not carry.
class NotificationsIosWrapper {};

class NotificationsModule final : public AutoCreateManager<NotificationsModule>, public INotificationsModule {
 public:
  static constexpr const char* RemoteConfigKey = "ZelmoNotifications";

  // Puts the module behind the game's Notifications facade.
  static void Install();
  static NotificationsConfig Config();
  static bool IsEnabled();
  // Starts scheduling as the automatic start-up does (when enabled).
  static void StartManually();

  bool DidStartup() const { return _didStartup; }
  std::size_t SchedulerCount() const { return _schedulers.size(); }

  void AskForPermission() override;
  void ClearRegisterLocalSchedulers() override;
  void RegisterLocalScheduler(EventKey key, LocalScheduler provider) override;
  void UnregisterLocalScheduler(const EventKey& key) override;
  void RegisterCustomRetentationMessages(RetentionProvider provider) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  struct Scheduler {
    EventKey key;
    LocalScheduler provider;
  };
  enum class AppState { Paused, Resumed, Quit };

  void StartUp();
  void AppStateChanged(AppState state);
  void ScheduleProviders(const DateTime& now);
  void ScheduleRetention(const NotificationsConfig& config, const DateTime& now);
  void Schedule(const NotificationsConfig& config, const GameNotification& notification, const DateTime& now);
  void CancelAll();
  void UpdatePlayerId();

  std::vector<Scheduler> _schedulers;
  RetentionProvider _customRetentationMessages;
  bool _didStartup = false;
  std::shared_ptr<INotificationsBridge> notificationWrapper;
  EventToken playerIdToken_ = 0;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace cv
