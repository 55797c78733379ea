#include "app/notifications/notifications.h"

#include <cmath>

#include "app/time/app_date_time.h"
#include "platform/device/native_bridges.h"

namespace cv {

namespace {
INotificationsBridge* Bridge() { return NativeBridges::Instance().notifications.get(); }

void Schedule(const GameNotification& notification, const DateTime& now) {
  INotificationsBridge* bridge = Bridge();
  if (!bridge) return;
  NotificationRequest request;
  request.analyticsId = notification.AnalyticsId;
  request.title = notification.Title;
  request.message = notification.Message;
  // Whole seconds, rounded up so that nothing fires before its time.
  request.delaySeconds = static_cast<std::int64_t>(std::ceil((notification.FireUtcDate - now).TotalSeconds()));
  bridge->Schedule(request);
}

void CancelAll() {
  if (INotificationsBridge* bridge = Bridge()) bridge->ClearAll();
}
}  // namespace

void NotificationsModule::ScheduleForBackground() {
  if (!settings.enabled) return;
  CancelAll();
  const DateTime now = AppDateTime::UtcNow();
  // A provider may register or remove providers; ask a copy.
  const std::vector<Scheduler> schedulers = schedulers_;
  for (const Scheduler& scheduler : schedulers) {
    if (!scheduler.provider) continue;
    for (const GameNotification& notification : scheduler.provider())
      if (notification.FireUtcDate > now) Schedule(notification, now);
  }
  ScheduleRetention(now);
}

void NotificationsModule::ScheduleForForeground() {
  if (!settings.enabled) return;
  CancelAll();
  ScheduleRetention(AppDateTime::UtcNow());
}

void NotificationsModule::ScheduleRetention(const DateTime& now) {
  if (!settings.retentionEnabled || !retention_) return;
  const std::vector<GameNotification> messages = retention_();
  if (messages.empty()) return;
  std::uniform_int_distribution<std::size_t> pick(0, messages.size() - 1);
  for (std::int32_t days : settings.retentionDays) {
    GameNotification notification = messages[pick(random_)];
    notification.AnalyticsId = "retention" + std::to_string(days);
    notification.FireUtcDate = now.AddDays(days);
    Schedule(notification, now);
  }
}

void NotificationsModule::OnApplicationPause(bool paused) {
  if (paused)
    ScheduleForBackground();
  else
    ScheduleForForeground();
}

void NotificationsModule::OnApplicationQuit() {
  ScheduleForBackground();
  AutoCreateManager<NotificationsModule>::OnApplicationQuit();
}

NotificationsModule* Notifications::Module() { return NotificationsModule::Instance(); }

void Notifications::Configure(NotificationsSettings settings) {
  if (NotificationsModule* module = Module()) module->settings = std::move(settings);
}

void Notifications::AskForPermission() {
  // Android grants local notifications without asking; the other platforms ask.
  if (INotificationsBridge* bridge = Bridge()) bridge->AskForPermission();
}

void Notifications::ClearRegisterLocalSchedulers() {
  NotificationsModule* module = Module();
  if (module && module->settings.enabled) module->schedulers_.clear();
}

void Notifications::RegisterLocalScheduler(EventKey key, LocalScheduler provider) {
  NotificationsModule* module = Module();
  if (!module || !module->settings.enabled) return;
  for (const auto& scheduler : module->schedulers_)
    if (scheduler.key == key) return;
  module->schedulers_.push_back({key, std::move(provider)});
}

void Notifications::UnregisterLocalScheduler(const EventKey& key) {
  if (!NotificationsModule::IsValid()) return;
  std::erase_if(NotificationsModule::Instance()->schedulers_, [&](const auto& s) { return s.key == key; });
}

void Notifications::RegisterCustomRetentationMessages(RetentionProvider provider) {
  NotificationsModule* module = Module();
  if (module && module->settings.enabled) module->retention_ = std::move(provider);
}

}  // namespace cv
