#pragma once
// The game's side of the local-notifications module: the notification
// record, and the static facade the game registers its providers with. The
// module itself (services/modules/notifications) decides when to ask the
// providers and hands what they return to the device; it installs itself
// behind this facade. Until it does, every call does nothing. Main thread
// only.
//
//   Notifications::RegisterLocalScheduler({this, "metagame"}, [this] { return Collect(); });
//   // ... the application goes to the background: everything is cancelled,
//   // then every notification firing later than now is scheduled.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/text/date_time.h"

namespace cv {

// One notification. Made empty: every text absent, the minimum date.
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

using LocalScheduler = std::function<std::vector<GameNotification>()>;
using RetentionProvider = std::function<std::vector<GameNotification>()>;

// What the module offers the game.
class INotificationsModule {
 public:
  virtual ~INotificationsModule() = default;
  virtual void AskForPermission() = 0;
  virtual void ClearRegisterLocalSchedulers() = 0;
  virtual void RegisterLocalScheduler(EventKey key, LocalScheduler provider) = 0;
  virtual void UnregisterLocalScheduler(const EventKey& key) = 0;
  virtual void RegisterCustomRetentationMessages(RetentionProvider provider) = 0;
};

class Notifications {
 public:
  // How the facade reaches the module: with `create` it is made when none
  // exists; without, none is answered then.
  using ModuleAccess = std::function<INotificationsModule*(bool create)>;
  static void SetModuleAccess(ModuleAccess access);

  // Asks the user for permission to show notifications (Android: nothing).
  static void AskForPermission();
  // Empties the list of providers (when enabled).
  static void ClearRegisterLocalSchedulers();
  // Adds a provider named by `key` unless one of that key is registered (when enabled).
  static void RegisterLocalScheduler(EventKey key, LocalScheduler provider);
  // Removes the provider named by `key`, for an owner that goes away.
  static void UnregisterLocalScheduler(const EventKey& key);
  // Replaces the retention provider (when enabled); an empty one removes it.
  static void RegisterCustomRetentationMessages(RetentionProvider provider);

 private:
  static INotificationsModule* Module(bool create);
};

}  // namespace cv
