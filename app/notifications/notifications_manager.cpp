/*
 * Builds the notification lists from the player caches and configs at the moment the registered
 * providers are called. Initialize registers two callbacks, one for retention texts and one for
 * metagame events; the second runs the Add functions in turn, each appending to a shared list or
 * leaving it as it is. Both callbacks hold a shared flag that the destructor turns false, so a
 * late call returns an empty list instead of reaching a destroyed manager.
 */
#include "app/notifications/notifications_manager.h"

#include <cctype>

#include "shell/device/build_info.h"
#include "shell/log/logger.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "app/time/app_date_time.h"

namespace cv {

namespace {
// Only its address is used, as the second half of the key; registering and unregistering must pass
// the same pair of pointers.
constexpr char kMetagameScheduler = 0;

// Gives an empty title when no build info is available.
std::string ProductName() {
  const BuildInfoData* data = BuildInfo::Data();
  return data ? data->ProductName : std::string();
}

GameNotification Make(std::string analyticsId, std::string message, DateTime fireAt) {
  GameNotification n;
  n.Message = std::move(message);
  n.Title = ProductName();
  n.AnalyticsId = std::move(analyticsId);
  n.FireUtcDate = fireAt;
  return n;
}

std::string Localize(std::string_view key, std::initializer_list<FormatArg> args = {}) {
  // The span only points into the argument list, which lives until this call's full expression
  // ends, so it must not be kept.
  return LocalizationService::Localize(key, LocalizationPreprocess::None, std::span<const FormatArg>(args.begin(), args.size()));
}

// "notification_clan_war_" + the type in lower case; the body key "clanWar" + type + "Notification".
GameNotification ClanWar(const std::string& type, std::initializer_list<FormatArg> args, DateTime fireAt) {
  std::string lower = type;
  // std::tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // For "StartOpponent" the id is "notification_clan_war_startopponent" and the key
  // "clanWarStartOpponentNotification".
  return Make("notification_clan_war_" + lower, Localize("clanWar" + type + "Notification", args), fireAt);
}
}  // namespace

NotificationsManager::NotificationsManager(MetagameCacheCollection cacheCollection,
                                           MetagameConfigCollection* configCollection,
                                           const LootboxCollection* lootboxCollection)
    : cacheCollection_(std::move(cacheCollection)),
      configCollection_(configCollection),
      lootboxCollection_(lootboxCollection) {}

// Only the metagame provider is unregistered here; the retention provider may stay with the module
// and relies on the flag alone.
NotificationsManager::~NotificationsManager() {
  *alive_ = false;
  Notifications::UnregisterLocalScheduler({this, &kMetagameScheduler});
}

// Clearing must come before scheduling, or it would remove the metagame provider just registered.
void NotificationsManager::Initialize() {
  Notifications::AskForPermission();
  Notifications::ClearRegisterLocalSchedulers();
  ScheduleNotifications();
}

void NotificationsManager::ScheduleNotifications() {
  ScheduleRetentionNotifications();
  ScheduleMetagameNotifications();
}

void NotificationsManager::ScheduleRetentionNotifications() {
  // The flag is captured by value as a shared pointer, so it outlives the manager and can be read
  // before anything is reached through this.
  Notifications::RegisterCustomRetentationMessages([this, alive = alive_] {
    return *alive ? GetRetentionNotifications() : std::vector<GameNotification>{};
  });
}

void NotificationsManager::ScheduleMetagameNotifications() {
  Notifications::RegisterLocalScheduler({this, &kMetagameScheduler}, [this, alive = alive_] {
    return *alive ? GetMetagameNotifications() : std::vector<GameNotification>{};
  });
}

std::vector<GameNotification> NotificationsManager::GetRetentionNotifications() const {
  std::string name = cacheCollection_.Player ? cacheCollection_.Player->Name() : std::string();
  // A missing player cache and an empty name both fall back to the localized word for a pilot.
  if (name.empty()) name = LocalizationService::Localize("pilot", LocalizationPreprocess::AllLowerCase);
  std::vector<GameNotification> out;
  // The five messages carry no analytics id and the default date, so their place in the list is
  // all that sets their order here. Only the second takes the name.
  out.push_back(Make("", Localize("retentionNotification1"), DateTime()));
  out.push_back(Make("", Localize("retentionNotification2", {name}), DateTime()));
  out.push_back(Make("", Localize("retentionNotification3"), DateTime()));
  out.push_back(Make("", Localize("retentionNotification4"), DateTime()));
  out.push_back(Make("", Localize("retentionNotification5"), DateTime()));
  return out;
}

std::vector<GameNotification> NotificationsManager::GetMetagameNotifications() const {
  // Read once so that the reminder and the fuel time are measured from the same instant.
  const DateTime now = AppDateTime::UtcNow();
  std::vector<GameNotification> out;
  AddDeliveries(out, now);
  AddLootboxReminder(out, now);
  AddClanWar(out);
  AddFullFuel(out, now);
  return out;
}

void NotificationsManager::AddDeliveries(std::vector<GameNotification>& out, const DateTime&) const {
  if (!cacheCollection_.PendingDeliveries) return;
  for (const auto& [id, delivery] : cacheCollection_.PendingDeliveries->PendingDeliveries()) {
    // A claimable delivery has already arrived, so there is no later moment to announce.
    if (delivery.IsClaimable) continue;
    std::string message;
    if (delivery.ItemType == ItemType::AircraftUpgrade) {
      auto info = AircraftUpgradeInfo::FromId(delivery.ItemId);
      if (!info) {
        Logger::Error("[NotificationsManager] Upgrade delivery {0} has an invalid item id {1}", id, delivery.ItemId);
        continue;
      }
      const std::string part = Localize("upgradablePart" + FormatUtils::FirstCharToUpper(info->AircraftPart));
      const Aircraft* aircraft =
          configCollection_ ? configCollection_->aircraftData.GetAircraftById(info->AircraftId) : nullptr;
      // An aircraft missing from the config is shown by its id, so the notification still goes
      // out.
      message = Localize("upgradeReadyNotification", {part, aircraft ? aircraft->Name : info->AircraftId});
    } else if (delivery.ItemType == ItemType::Lootbox) {
      // Resolved in two steps: the delivery's item id finds the lootbox the player holds, and that
      // one's quality id finds the catalogue entry with the display name. A miss in either skips
      // this delivery only.
      const MetagameLootbox* held = cacheCollection_.Lootbox ? cacheCollection_.Lootbox->GetById(delivery.ItemId) : nullptr;
      const Lootbox* box = held && lootboxCollection_ ? lootboxCollection_->GetById(held->Quality->Id()) : nullptr;
      if (!box) {
        Logger::Error("[NotificationsManager] Lootbox delivery {0} names no known lootbox {1}", id, delivery.ItemId);
        continue;
      }
      message = Localize("chestReadyNotification", {box->GetBoxLocalizedName()});
    } else {
      // Other item types get no notification.
      continue;
    }
    out.push_back(Make("notification_delivery_claimable", std::move(message), delivery.ReadyAt));
  }
}

// Reminds a player who holds lootboxes but has none in delivery. One lootbox delivery is enough to
// suppress it, even if it is already claimable.
void NotificationsManager::AddLootboxReminder(std::vector<GameNotification>& out, const DateTime& now) const {
  if (!cacheCollection_.Lootbox || cacheCollection_.Lootbox->lootboxes().empty()) return;
  if (cacheCollection_.PendingDeliveries) {
    for (const auto& [id, delivery] : cacheCollection_.PendingDeliveries->PendingDeliveries())
      if (delivery.ItemType == ItemType::Lootbox) return;
  }
  out.push_back(Make("notification_forgot_unlock_lootbox", Localize("forgotUnlockNotification"), now.AddMinutes(5)));
}

void NotificationsManager::AddClanWar(std::vector<GameNotification>& out) const {
  const auto& wars = cacheCollection_.ClanWars;
  if (!wars) return;
  switch (wars->Status()) {
    case ClanWarStatus::None:
      // The minimum date stands for no known next event, and nothing is added for it.
      if (wars->NextEventDate() > DateTime::MinValue()) out.push_back(ClanWar("Start", {}, wars->NextEventDate()));
      break;
    case ClanWarStatus::Waiting:
      out.push_back(ClanWar("StartOpponent", {wars->OpponentName()}, wars->NextEventDate()));
      break;
    case ClanWarStatus::Ongoing: {
      // With 3 hours and a war ending at 18:00, the warning fires at 15:00 and the end notice at
      // 18:00. Without a config the hours are 0 and both fall on the end.
      const std::int32_t hours = configCollection_ ? configCollection_->clanWarsData.NotificationHoursBeforeEnd() : 0;
      out.push_back(ClanWar("BeforeEnd", {hours}, wars->EndDate().AddHours(-hours)));
      out.push_back(ClanWar("End", {}, wars->EndDate()));
      break;
    }
    default:
      break;
  }
}

// Adds nothing when fuel is already full, so below at least one charge is missing.
void NotificationsManager::AddFullFuel(std::vector<GameNotification>& out, const DateTime& now) const {
  const auto& energy = cacheCollection_.Energy;
  if (!energy || energy->Charges() >= energy->MaxCharges()) return;
  const TimeSpan perCharge = configCollection_ ? configCollection_->energyData.FreeRechargeDuration() : TimeSpan::Zero();
  // One charge is taken off because the one now recharging is covered by its own remaining time.
  // With 2 of 5 charges, 4 minutes remaining and 10 per charge, moreCharges is 2 and fuel is full
  // in 4 + 2 * 10 = 24 minutes.
  const std::int32_t moreCharges = energy->MaxCharges() - energy->Charges() - 1;
  const DateTime full = now + energy->FreeRechargeTimeRemaining(now) + TimeSpan::FromTicks(perCharge.Ticks() * moreCharges);
  out.push_back(Make("notification_full_fuel", Localize("fullFuelNotification"), full));
}

}  // namespace cv
