/*
 * Turns provider results and retention messages into timed requests for the device's notifications
 * bridge. After start-up, each application state change clears the bridge and rebuilds the set
 * from nothing, so no request has to be tracked or cancelled singly. Both sources end in one
 * function that applies the local switch, computes the delay and chooses the kind of request. The
 * configuration is fetched again at each step and not stored, so a change counts from the next
 * registration or state change on.
 */
#include "services/modules/notifications/notifications_module.h"

#include "shell/device/player_profile.h"
#include "app/time/app_date_time.h"
#include "platform/device/device_info.h"
#include "services/analytics/analytics_module.h"
#include "services/modules/remote_config/remote_config_data.h"

namespace cv {

// FireUtcDate is not written, so a notification saved and read back loses its time. The key names
// must stay the same as those from_json reads.
void to_json(nlohmann::json& j, const GameNotification& n) {
  j = nlohmann::json{{"Message", n.Message},
                     {"Title", n.Title},
                     {"AnalyticsId", n.AnalyticsId},
                     {"PictureTitle", n.PictureTitle},
                     {"PictureText", n.PictureText},
                     {"PictureUrl", n.PictureUrl},
                     {"PictureName", n.PictureName},
                     {"PictureExtension", n.PictureExtension},
                     {"BackgroundImage", n.BackgroundImage},
                     {"BackgroundIcon", n.BackgroundIcon},
                     {"NotificationIcon", n.NotificationIcon},
                     {"TitleColor", n.TitleColor},
                     {"DescriptionColor", n.DescriptionColor}};
}

namespace {
NotificationsData::PushAuth& DeploymentPushAuthSlot() {
  // A local static is built on first use, so the credentials can be set or read from other static
  // initialisers whatever their order.
  static NotificationsData::PushAuth auth;
  return auth;
}
}  // namespace

// An asset copies these values into its own members when it is constructed; a later call does not
// reach an asset that already exists.
void NotificationsData::SetDeploymentPushAuth(PushAuth auth) { DeploymentPushAuthSlot() = std::move(auth); }
const NotificationsData::PushAuth& NotificationsData::DeploymentPushAuth() { return DeploymentPushAuthSlot(); }

NotificationsData* NotificationsData::Data() {
  // A load that finds nothing leaves the pointer null, so the next call tries again; callers have
  // to check for null.
  if (!data_) data_ = ModuleData::Load<NotificationsData>();
  return data_;
}

namespace {

bool OnAndroid() { return ModuleData::CurrentPlatform() == ModulePlatform::Android; }

// The custom layout as the notification library reads it.
std::string CustomLayoutJson(const GameNotification& n) {
  nlohmann::json j = {{"title", n.Title},
                      {"message", n.Message},
                      {"backgroundImage", n.BackgroundImage},
                      {"backgroundIcon", n.BackgroundIcon},
                      {"notificationIcon", n.NotificationIcon},
                      {"titleColor", n.TitleColor},
                      {"descriptionColor", n.DescriptionColor}};
  // Compact, on one line. Invalid UTF-8 in a text is replaced by the replacement character, where
  // the default handler would throw in the middle of scheduling.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void NotificationsModule::Install() {
  Notifications::SetModuleAccess([](bool create) -> INotificationsModule* {
    // With create false the caller gets null when there is no module, so a mere query does not
    // bring one to life.
    if (!create && !IsValid()) return nullptr;
    return Instance();
  });
}

NotificationsConfig NotificationsModule::Config() {
  const NotificationsData* data = NotificationsData::Data();
  // Falls back in steps: the remote record, the asset's configuration, then built-in defaults when
  // there is no asset. The result is a copy, and changing it alters nothing.
  return RemoteConfig::Get<NotificationsConfig>(RemoteConfigKey, data ? data->Config : NotificationsConfig{});
}

bool NotificationsModule::IsEnabled() {
  const NotificationsConfig config = Config();
  if (!config.Enable) return false;
  // The minimum is inclusive: with MinSdkVersion 26, version 24 is refused and 26 accepted. Other
  // platforms skip the comparison.
  return !OnAndroid() || DeviceInfo::Current().platformVersion >= config.MinSdkVersion;
}

void NotificationsModule::StartManually() {
  if (!IsEnabled()) return;
  // Instance() makes the module if there is none yet. Start-up then runs at once, without waiting
  // for a frame.
  if (NotificationsModule* module = Instance()) module->StartUp();
}

void NotificationsModule::AskForPermission() {
  // Android grants local notifications without asking.
  if (OnAndroid()) return;
  if (auto bridge = NativeBridges::Instance().notifications) bridge->AskForPermission();
}

void NotificationsModule::ClearRegisterLocalSchedulers() {
  if (IsEnabled()) _schedulers.clear();
}

void NotificationsModule::RegisterLocalScheduler(EventKey key, LocalScheduler provider) {
  if (!IsEnabled()) return;
  // The first registration of a key wins; a later provider under the same key is dropped, not
  // swapped in. Providers are asked in the order they registered.
  for (const Scheduler& scheduler : _schedulers)
    if (scheduler.key == key) return;
  _schedulers.push_back({key, std::move(provider)});
}

void NotificationsModule::UnregisterLocalScheduler(const EventKey& key) {
  // Works even while the module is disabled, unlike registering. A provider may capture its owner,
  // and must be removable before that owner goes whatever the configuration says.
  std::erase_if(_schedulers, [&](const Scheduler& s) { return s.key == key; });
}

void NotificationsModule::RegisterCustomRetentationMessages(RetentionProvider provider) {
  // Replaces any earlier provider. An empty function brings the configured messages back, while a
  // provider that returns an empty list silences retention.
  if (IsEnabled()) _customRetentationMessages = std::move(provider);
}

void NotificationsModule::Awake() {
  AutoCreateManager<NotificationsModule>::Awake();
  // The callback captures this, so the token is kept and OnDestroy must remove it before the
  // module goes.
  playerIdToken_ = PlayerProfile::PlayerIdChanged().Add([this](const std::string&) { UpdatePlayerId(); });
  if (!IsEnabled()) {
    // A disabled module removes its own object and returns before it starts analytics or remote
    // configuration or touches the bridge.
    Destroy(gameObject());
    return;
  }
  AnalyticsModule::Initialize();
  RemoteConfig::Initialize();
  notificationWrapper = NativeBridges::Instance().notifications;
  // The bridge has to be initialized before UpdatePlayerId below may enable pushes on it. On a
  // device without a bridge the module lives on and schedules nothing.
  if (notificationWrapper) {
    const NotificationsData* data = NotificationsData::Data();
    notificationWrapper->Initialize(data ? data->ProjectId : std::string(),
                                    data ? data->GoogleCloudManagerAppId : std::string());
  }
  // The player id may be known already, and then no change event would come to register it.
  UpdatePlayerId();
}

void NotificationsModule::Start() {
  const NotificationsData* data = NotificationsData::Data();
  // Without a data asset start-up is automatic; an asset has to ask for the manual one.
  if (!data || !data->disableAutomaticStartup) StartUp();
}

void NotificationsModule::OnApplicationPause(bool paused) {
  AppStateChanged(paused ? AppState::Paused : AppState::Resumed);
}

void NotificationsModule::OnApplicationQuit() {
  AppStateChanged(AppState::Quit);
  AutoCreateManager<NotificationsModule>::OnApplicationQuit();
}

void NotificationsModule::OnDestroy() {
  if (playerIdToken_) PlayerProfile::PlayerIdChanged().Remove(playerIdToken_);
  playerIdToken_ = 0;
  AutoCreateManager<NotificationsModule>::OnDestroy();
}

void NotificationsModule::StartUp() {
  // Opens the gate in AppStateChanged. Providers are not asked here, since the application is in
  // the foreground.
  _didStartup = true;
  CancelAll();
  ScheduleRetention(Config(), AppDateTime::UtcNow());
}

void NotificationsModule::AppStateChanged(AppState state) {
  // Before start-up the bridge is left untouched, so requests from an earlier run are not even
  // cleared.
  if (!_didStartup) return;
  CancelAll();
  // Read once, so that providers and retention messages measure their delays from the same moment.
  const DateTime now = AppDateTime::UtcNow();
  if (state != AppState::Resumed) ScheduleProviders(now);
  ScheduleRetention(Config(), now);
}

void NotificationsModule::ScheduleProviders(const DateTime& now) {
  const NotificationsConfig config = Config();
  // A provider may register or remove providers: ask a copy.
  const std::vector<Scheduler> schedulers = _schedulers;
  for (const Scheduler& scheduler : schedulers) {
    if (!scheduler.provider) continue;
    for (const GameNotification& notification : scheduler.provider())
      if (notification.FireUtcDate > now) Schedule(config, notification, now);
  }
}

void NotificationsModule::ScheduleRetention(const NotificationsConfig& config, const DateTime& now) {
  if (!config.RetentionEnable) return;
  const std::vector<GameNotification> messages =
      _customRetentationMessages ? _customRetentationMessages() : config.RetentionNotifications;
  // Must come before the distribution: size() - 1 on an empty list would wrap round to a huge
  // index.
  if (messages.empty()) return;
  std::uniform_int_distribution<std::size_t> pick(0, messages.size() - 1);
  for (std::int32_t days : config.RetentionDays) {
    // A copy, so the id and time set below do not touch the list. Each day draws anew, and the
    // same text may come up on several days.
    GameNotification notification = messages[pick(random_)];
    notification.AnalyticsId = "retention" + std::to_string(days);
    notification.FireUtcDate = now.AddDays(days);
    Schedule(config, notification, now);
  }
}

void NotificationsModule::Schedule(const NotificationsConfig& config, const GameNotification& notification,
                                   const DateTime& now) {
  if (!config.LocalEnable || !notificationWrapper) return;
  NotificationRequest request;
  request.analyticsId = notification.AnalyticsId;
  request.title = notification.Title;
  request.message = notification.Message;
  // Whole seconds, the fraction cut off.
  request.delaySeconds = (notification.FireUtcDate - now).Ticks() / TimeSpan::TicksPerSecond;
  // The first match wins: a picture address beats a packaged picture, which beats a custom layout.
  // Icons alone do not ask for a layout, so such a notification stays plain.
  if (!notification.PictureUrl.empty()) {
    request.kind = NotificationRequest::Kind::UrlPicture;
    request.pictureUrl = notification.PictureUrl;
  } else if (!notification.PictureName.empty()) {
    request.kind = NotificationRequest::Kind::LocalPicture;
    request.pictureName = "notification_" + notification.PictureName;
  } else if (!notification.BackgroundImage.empty() || !notification.TitleColor.empty() ||
             !notification.DescriptionColor.empty()) {
    request.kind = NotificationRequest::Kind::CustomLayout;
    request.customLayoutJson = CustomLayoutJson(notification);
  }
  if (request.kind == NotificationRequest::Kind::UrlPicture || request.kind == NotificationRequest::Kind::LocalPicture) {
    request.pictureTitle = notification.PictureTitle;
    request.pictureText = notification.PictureText;
  }
  notificationWrapper->Schedule(request);
}

void NotificationsModule::CancelAll() {
  // Not tied to LocalEnable, so turning local notifications off still removes those scheduled
  // earlier.
  if (notificationWrapper) notificationWrapper->ClearAll();
}

void NotificationsModule::UpdatePlayerId() {
  if (!notificationWrapper || !Config().PushEnable) return;
  const std::string id = PlayerProfile::PlayerId();
  // An empty id means that no player is known yet; the change event calls this again once there is
  // one.
  if (!id.empty()) notificationWrapper->EnablePush(id);
}

}  // namespace cv
