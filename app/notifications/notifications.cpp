/*
 * Forwards each static call to a module reached through one installed accessor, and drops the call
 * when there is no accessor or it answers null.
 */
#include "app/notifications/notifications.h"

namespace cv {

namespace {
// The function-local static is built on first use, so installing the accessor does not depend on
// static initialization order.
Notifications::ModuleAccess& ModuleAccessSlot() {
  static Notifications::ModuleAccess access;
  return access;
}
}  // namespace

void Notifications::SetModuleAccess(ModuleAccess access) { ModuleAccessSlot() = std::move(access); }

// Calling an empty std::function would throw, hence the test first.
INotificationsModule* Notifications::Module(bool create) { return ModuleAccessSlot() ? ModuleAccessSlot()(create) : nullptr; }

void Notifications::AskForPermission() {
  if (INotificationsModule* module = Module(true)) module->AskForPermission();
}

void Notifications::ClearRegisterLocalSchedulers() {
  if (INotificationsModule* module = Module(true)) module->ClearRegisterLocalSchedulers();
}

void Notifications::RegisterLocalScheduler(EventKey key, LocalScheduler provider) {
  if (INotificationsModule* module = Module(true)) module->RegisterLocalScheduler(key, std::move(provider));
}

void Notifications::UnregisterLocalScheduler(const EventKey& key) {
  // Passes false so that an owner going away does not bring a module into being just to remove a
  // key from it.
  if (INotificationsModule* module = Module(false)) module->UnregisterLocalScheduler(key);
}

void Notifications::RegisterCustomRetentationMessages(RetentionProvider provider) {
  if (INotificationsModule* module = Module(true)) module->RegisterCustomRetentationMessages(std::move(provider));
}

}  // namespace cv
