#pragma once
// The local-notifications module: providers registered by the game are asked
// for their notifications when the application goes to the background (or
// quits), and what they return goes to the platform's notifications bridge,
// followed by the retention messages. Main thread only.
//
//   Notifications::RegisterLocalScheduler({this, "metagame"}, [this] { return Collect(); });
//   // ... the application goes to the background: everything is cancelled,
//   // then every notification firing later than now is scheduled.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "shell/core/singleton.h"
#include "platform/core/event.h"
#include "platform/text/date_time.h"

namespace cv {

struct GameNotification {
  std::string Message;
  std::string Title;
  std::string AnalyticsId;
  std::string PictureTitle;
  std::string PictureText;
  std::string PictureUrl;
  std::string PictureName;
  std::string PictureExtension;
  std::string BackgroundImage;
  std::string BackgroundIcon;
  std::string NotificationIcon;
  std::string TitleColor;
  std::string DescriptionColor;
  DateTime FireUtcDate;
};

// The module's configuration asset.
struct NotificationsSettings {
  bool enabled = true;
  bool retentionEnabled = true;
  // Days after leaving the game at which a retention message fires, in order.
  std::vector<std::int32_t> retentionDays = {1, 3, 7};
};

using LocalScheduler = std::function<std::vector<GameNotification>()>;
using RetentionProvider = std::function<std::vector<GameNotification>()>;

class NotificationsModule final : public AutoCreateManager<NotificationsModule> {
 public:
  NotificationsSettings settings;

  // Cancels everything, then schedules the metagame and the retention notifications.
  void ScheduleForBackground();
  // Cancels everything, then schedules the retention notifications again.
  void ScheduleForForeground();

 protected:
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  friend class Notifications;
  struct Scheduler {
    EventKey key;
    LocalScheduler provider;
  };
  void ScheduleRetention(const DateTime& now);

  std::vector<Scheduler> schedulers_;
  RetentionProvider retention_;
  std::mt19937 random_{std::random_device{}()};
};

// The static facade over the module, created on first use.
class Notifications {
 public:
  // Replaces the module's configuration.
  static void Configure(NotificationsSettings settings);
  static void AskForPermission();
  // Empties the list of metagame providers (when enabled).
  static void ClearRegisterLocalSchedulers();
  // Adds a provider named by `key` unless one of that key is registered (when enabled).
  static void RegisterLocalScheduler(EventKey key, LocalScheduler provider);
  // Removes the provider named by `key`, for an owner that goes away.
  static void UnregisterLocalScheduler(const EventKey& key);
  // Replaces the retention provider (when enabled); an empty one removes it.
  static void RegisterCustomRetentationMessages(RetentionProvider provider);

 private:
  static NotificationsModule* Module();
};

}  // namespace cv
