/*
 * Turns game, session and match activity into analytics events, fills in what the caller left out
 * and passes the result to AnalyticsModule. One static instance holds the session id, the start
 * time and the player caches; it lives from Initialize to Reset, and Setup only takes effect in
 * between. Named events run through LogEvent and Complete, while currency and mission events are
 * built as protobuf messages and skip Complete. Match events arrive through the sink that
 * Initialize registers, and SessionAnalytics forwards to the same instance if there is one.
 */
#include "services/analytics/analytics_manager.h"

#include <random>

#include "app/log/match_analytics.h"
#include "app/time/app_date_time.h"
#include "catalog/currency/currency_variation.pb.h"
#include "catalog/missions/mission_claimed.pb.h"
#include "catalog/missions/mission_received.pb.h"
#include "platform/device/device_info.h"
#include "services/analytics/analytics_module.h"

namespace cv {
namespace {

// Builds a random version 4 UUID from two 64-bit draws. The engine is seeded once, on the first
// call, and then shared by later calls without a lock.
std::string NewSessionId() {
  static std::mt19937_64 engine{std::random_device{}()};
  // Clears bits 12 to 15 and puts 4 there, the UUID version digit. It opens the third group, so it
  // is character 14 of the text, counting from 0.
  const std::uint64_t high = (engine() & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  // Forces the top two bits to binary 10, the UUID variant, so the fourth group begins with 8, 9,
  // a or b.
  const std::uint64_t low = (engine() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  // 32 hex digits, 4 dashes and the terminating zero make 37. The masks and shifts below keep each
  // group within its printed width, so the text is not cut short.
  char text[37];
  std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(high >> 32), static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                static_cast<unsigned long long>(high & 0xFFFF), static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

// Copies the parameters into the map form that Complete can add to. If a key occurs twice, the
// later value wins.
AnalyticsEventValues ToValues(const AnalyticsParameters& parameters) {
  AnalyticsEventValues values;
  for (const auto& [key, value] : parameters) values[key] = value;
  return values;
}

std::string JoinedIds(const std::vector<std::string>& ids) {
  std::string text;
  // The separator goes before every id but the first, so an empty list gives an empty text and a
  // single id has no comma.
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? ", " : "") + ids[i];
  return text;
}

}  // namespace

void AnalyticsManager::Initialize() {
  // Without this return a second call would replace the session id and restart ElapsedTime.
  if (instance_) return;
  instance_ = std::make_shared<AnalyticsManager>();
  // Session id and start time are set before the manager is installed, so an event that arrives
  // through the service or the match sink already finds both.
  instance_->sessionId_ = NewSessionId();
  instance_->initializedTime_ = localClock_ ? localClock_() : DateTime::Now();
  AnalyticsService::Install(instance_);
  MatchAnalytics::Install([](const std::string& eventId, const MatchAnalytics::Parameters& parameters) {
    // The sink looks the static instance up on each call instead of capturing it, so it neither
    // keeps the manager alive nor uses it after Reset.
    if (instance_) instance_->MatchEvent(eventId, parameters);
  });
}

// Does nothing before Initialize. The configs pointer is stored without ownership, so the
// collection must outlive its use here or be replaced by another Setup.
void AnalyticsManager::Setup(const MetagameCacheCollection& caches, MetagameConfigCollection* configs) {
  if (!instance_) return;
  instance_->caches_ = caches;
  instance_->configs_ = configs;
}

void AnalyticsManager::Reset() {
  // Takes the service slot back only if this manager still holds it; another implementation
  // installed since then stays. The comparison needs instance_, so it comes before the reset. The
  // clocks set by SetClocks survive this call.
  if (instance_ && AnalyticsService::Instance() == instance_.get()) AnalyticsService::Install(nullptr);
  MatchAnalytics::Install(nullptr);
  instance_.reset();
}

// Takes effect with the next event, since the clocks are read each time. The start time is read
// only in Initialize, so a test that wants a known ElapsedTime must set the local clock before
// that.
void AnalyticsManager::SetClocks(std::function<DateTime()> local, std::function<DateTime()> utc) {
  localClock_ = std::move(local);
  utcClock_ = std::move(utc);
}

// A missing player cache and an empty id both give nullopt, so callers need not tell the two
// apart.
std::optional<std::string> AnalyticsManager::PlayerId() const {
  if (!caches_.Player || caches_.Player->PlayerId().empty()) return std::nullopt;
  return caches_.Player->PlayerId();
}

// Tests for the key, not the value, so an entry the caller set to nullopt counts as set too.
// Running it again on the same map changes nothing, which LogEventPair relies on.
void AnalyticsManager::Complete(AnalyticsEventValues& parameters) const {
  if (!parameters.contains("PlayerId") && caches_.Player) parameters["PlayerId"] = PlayerId();
  if (!parameters.contains("SessionId")) parameters["SessionId"] = sessionId_;
  if (!parameters.contains("ElapsedTime")) {
    const DateTime now = localClock_ ? localClock_() : DateTime::Now();
    // The cast drops the fraction: 59.9 seconds after Initialize is reported as "59".
    parameters["ElapsedTime"] = std::to_string(static_cast<std::int64_t>((now - initializedTime_).TotalSeconds()));
  }
  if (!parameters.contains("UTCTimestampMs")) {
    const DateTime utc = utcClock_ ? utcClock_() : AppDateTime::UtcNow();
    parameters["UTCTimestampMs"] = std::to_string(utc.ToUnixTimeMilliseconds());
  }
}

// The caller's map keeps the added parameters after the call, so a map used again also keeps its
// first timestamp and elapsed time.
void AnalyticsManager::LogEvent(const std::string& eventId, AnalyticsEventValues& parameters, bool oneTime) {
  Complete(parameters);
  AnalyticsModule::SendEvent(eventId, parameters, oneTime);
}

void AnalyticsManager::LogEvent(const std::string& eventId, const AnalyticsParameters& parameters, bool oneTime) {
  // A named copy is needed here: the overload that completes the map takes a non-const reference,
  // and the caller's parameters must stay as they are.
  AnalyticsEventValues values = ToValues(parameters);
  LogEvent(eventId, values, oneTime);
}

// Sends two events with identical parameters. The first LogEvent completes the shared map, and the
// second finds the common keys present and reads no clock again.
void AnalyticsManager::LogEventPair(const std::string& first, const std::string& second,
                                    const AnalyticsParameters& parameters) {
  AnalyticsEventValues values = ToValues(parameters);
  LogEvent(first, values, false);
  LogEvent(second, values, false);
}

// The message bypasses Complete, so it has to carry the player id itself, as the builders below
// make it do.
void AnalyticsManager::LogCatalogEvent(const google::protobuf::Message& message) {
  if (AnalyticsModule::Initialized()) AnalyticsModule::SendEvent(message, false);
}

void AnalyticsManager::VelmoraConnected() {
  LogEvent("VelmoraConnected", {{"CountryCode", DeviceInfo::Current().regionCode}});
}

void AnalyticsManager::VelmoraDisconnected() {
  LogEvent("VelmoraDisconnected", {{"CountryCode", DeviceInfo::Current().regionCode}});
}

void AnalyticsManager::SendDeviceSettings() {
  const DeviceInfoValues& device = DeviceInfo::Current();
  // Zero and negative values become an empty text, not nullopt, so the key stays in the event:
  // 8192 gives "8192", 0 gives "".
  const auto number = [](int value) -> std::optional<std::string> {
    return value > 0 ? std::optional<std::string>(std::to_string(value)) : std::optional<std::string>("");
  };
  const GraphicsInfo& graphics = device.graphics;
  // What the platform does not report stays empty.
  AnalyticsEventValues values{{"PlayerId", PlayerId()},
                              {"deviceModel", device.model},
                              {"operatingSystem", device.operatingSystem},
                              {"systemMemorySize", number(device.systemMemoryMb)},
                              {"processorCount", number(device.processorCount)},
                              {"processorFrequency", number(device.processorFrequencyMhz)},
                              {"processorType", ""},
                              {"supportsInstancing", ""},
                              {"supportsShadows", ""},
                              {"graphicsDeviceName", device.gpuName},
                              {"graphicsDeviceType", graphics.deviceType},
                              {"graphicsDeviceVendor", graphics.deviceVendor},
                              {"graphicsDeviceVersion", graphics.deviceVersion},
                              {"graphicsMemorySize", number(device.graphicsMemoryMb)},
                              {"graphicsMultiThreaded", ""},
                              {"graphicsShaderLevel", number(device.shaderLevel)},
                              {"maxTextureSize", number(graphics.maxTextureSize)},
                              {"maxCubemapSize", number(graphics.maxCubemapSize)},
                              {"supports2DArrayTextures", ""},
                              {"supports3DRenderTextures", ""},
                              {"supports3DTextures", ""},
                              {"supportedRenderTargetCount", number(graphics.renderTargetCount)},
                              {"supportsComputeShaders", ""},
                              {"supportsCubemapArrayTextures", ""},
                              {"supportedTextureFormat", ""},
                              {"supportedRenderTextureFormat", ""},
                              {"supportsSeparatedRenderTargetsBlend", ""}};
  LogEvent("DeviceSettings", values, false);
}

// Sends nothing without a player cache. The other sources are optional: with no aircraft cache the
// count is "0", and a missing rank, energy cache, selected aircraft or catalogue entry leaves its
// fields empty.
void AnalyticsManager::SendPlayerStatus() {
  const auto& player = caches_.Player;
  if (!player) return;
  const MetagameAircraft* selected = nullptr;
  std::size_t owned = 0;
  if (caches_.Aircrafts) {
    owned = caches_.Aircrafts->OwnedAircrafts().size();
    selected = FindFirst(caches_.Aircrafts->OwnedAircrafts(), [](const MetagameAircraft& a) { return a.Selected; });
  }
  // The tier comes from the catalogue, so it needs both a selected aircraft and the configs, and
  // the lookup itself may still find nothing.
  const Aircraft* model =
      selected && configs_ ? configs_->aircraftData.GetAircraftById(selected->AircraftId) : nullptr;
  const cv::Rank* rank = player->Rank();
  AnalyticsEventValues values{
      {"PlayerId", PlayerId()},
      {"HardBalance", std::to_string(player->HardCurrency())},
      {"SoftBalance", std::to_string(player->SoftCurrency())},
      {"XpPoints", std::to_string(player->XP())},
      {"RankId", rank ? rank->Id : std::string()},
      {"NumberOfMatches", std::to_string(player->TotalBattles())},
      {"Fuel", caches_.Energy ? std::to_string(caches_.Energy->Charges()) : std::string()},
      {"AmountOfAircrafts", std::to_string(owned)},
      {"CurrentAircraft", selected ? selected->AircraftId : std::string()},
      {"CurrentAircraftUpgrades", selected ? selected->UpgradesToString() : std::string()},
      {"MaxAircraftTier", std::to_string(player->Tier())},
      {"CurrentAircraftTier", model ? std::to_string(model->Tier) : std::string()}};
  LogEvent("PlayerStatus", values, false);
}

void AnalyticsManager::SoftCurrencyChange(std::int64_t softVariation, std::int64_t balance,
                                          const std::string& reason, const std::string& playerId) {
  catalog::currency::CurrencyVariation message;
  message.set_player_id(playerId);
  message.set_reason(reason);
  // Only the soft part is touched. Calling mutable_soft marks it as present even if both numbers
  // are 0, while the hard part stays unset, which tells the reader which currency moved.
  message.mutable_soft()->set_variation(softVariation);
  message.mutable_soft()->set_balance(balance);
  LogCatalogEvent(message);
}

void AnalyticsManager::HardCurrencyChange(std::int64_t hardVariation, std::int64_t balance,
                                          const std::string& reason, const std::string& playerId) {
  catalog::currency::CurrencyVariation message;
  message.set_player_id(playerId);
  message.set_reason(reason);
  message.mutable_hard()->set_variation(hardVariation);
  message.mutable_hard()->set_balance(balance);
  LogCatalogEvent(message);
}

void AnalyticsManager::QuestClaimed(const std::string& questId, const std::string& playerId,
                                    const std::map<std::string, double>& rewards) {
  catalog::missions::MissionClaimed message;
  message.set_mission_id(questId);
  message.set_player_id(playerId);
  for (const auto& [key, amount] : rewards) (*message.mutable_rewards())[key] = amount;
  LogCatalogEvent(message);
}

// Sends one event per mission, so an empty list sends none. The message is created inside the loop
// so that no field carries over from the previous mission.
void AnalyticsManager::QuestsReceived(const std::string& playerId, const std::vector<ReceivedMission>& quests) {
  for (const ReceivedMission& quest : quests) {
    catalog::missions::MissionReceived message;
    message.set_player_id(playerId);
    message.set_mission_id(quest.MissionId);
    message.set_difficulty(quest.Difficulty);
    message.set_score_needed(quest.ScoreNeeded);
    LogCatalogEvent(message);
  }
}

// The three labels are written even when a loadout is empty, so the text keeps its shape.
std::string AnalyticsManager::FormatLoadouts(const IMetagameConsumablesCache& consumables) {
  return "Missiles: " + JoinedIds(consumables.MissileLoadout()) + "; " +
         "Countermeasures: " + JoinedIds(consumables.CountermeasureLoadout()) + "; " +
         "Enhancements: " + JoinedIds(consumables.EnhancementLoadout());
}

// Receives what MatchAnalytics reports. The loadouts are added to a copy, and only for the two
// event ids named below; without a consumables cache the key is left out.
void AnalyticsManager::MatchEvent(const std::string& eventId, const AnalyticsParameters& parameters) {
  AnalyticsParameters completed = parameters;
  // The match side cannot see the loadouts; the player model can.
  if ((eventId == "MatchStarted" || eventId == "MatchResults") && caches_.Consumables)
    SetAnalyticsParameter(completed, "Loadouts", FormatLoadouts(*caches_.Consumables));
  LogEvent(eventId, completed, false);
}

// This and the three forwarders below do nothing while there is no manager, so the session may
// call them before Initialize.
void SessionAnalytics::VelmoraConnected() {
  if (auto* manager = AnalyticsManager::Instance()) manager->VelmoraConnected();
}
void SessionAnalytics::VelmoraDisconnected() {
  if (auto* manager = AnalyticsManager::Instance()) manager->VelmoraDisconnected();
}
void SessionAnalytics::SendDeviceSettings() {
  if (auto* manager = AnalyticsManager::Instance()) manager->SendDeviceSettings();
}
void SessionAnalytics::SendPlayerStatus() {
  if (auto* manager = AnalyticsManager::Instance()) manager->SendPlayerStatus();
}

}  // namespace cv
