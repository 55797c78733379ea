#pragma once
// The game's analytics events over the analytics module. The catalogue's
// operations (app/services/analytics.h) build each event's parameters; the
// manager completes every event with the session's common parameters and
// hands it to the module:
//
//   "PlayerId"        the player cache's id (once Setup gave one; left out while empty)
//   "SessionId"       a UUID made by Initialize, kept for the process
//   "ElapsedTime"     whole seconds of the local clock since Initialize
//   "UTCTimestampMs"  the trusted UTC time, in milliseconds since 1970
//
// A parameter the caller set is never replaced. The currency and mission
// events go as catalogue messages, which the module flattens itself.
// Initialize installs the manager as the app's analytics and as the match's
// sink; before it, nothing is reported. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_config_collection.h"
#include "app/services/analytics.h"
#include "app/session/session_parts.h"
#include "platform/text/date_time.h"
#include "services/analytics/analytics_internal.h"

namespace cv {

class AnalyticsManager final : public IAnalytics {
 public:
  // Absent until Initialize.
  static AnalyticsManager* Instance() { return instance_.get(); }
  static bool Initialized() { return instance_ != nullptr; }
  // Once per process; later calls keep the first session id.
  static void Initialize();
  // The player model and catalogues later events read; replaces earlier ones.
  static void Setup(const MetagameCacheCollection& caches, MetagameConfigCollection* configs);
  // Forgets the manager and uninstalls it (tests).
  static void Reset();
  // The local and the trusted UTC clock (tests); empty: the device's clock
  // and AppDateTime.
  static void SetClocks(std::function<DateTime()> local, std::function<DateTime()> utc);

  const std::string& SessionId() const { return sessionId_; }

  using IAnalytics::LogEvent;
  void LogEvent(const std::string& eventId, const AnalyticsParameters& parameters, bool oneTime) override;
  // Completes the map in place, then sends it.
  void LogEvent(const std::string& eventId, AnalyticsEventValues& parameters, bool oneTime);
  // A catalogue message, without the common parameters.
  void LogCatalogEvent(const google::protobuf::Message& message);

  void VelmoraConnected();
  void VelmoraDisconnected();
  void SendDeviceSettings();
  void SendPlayerStatus();

  void SoftCurrencyChange(std::int64_t softVariation, std::int64_t balance, const std::string& reason,
                          const std::string& playerId) override;
  void HardCurrencyChange(std::int64_t hardVariation, std::int64_t balance, const std::string& reason,
                          const std::string& playerId) override;
  void QuestClaimed(const std::string& questId, const std::string& playerId,
                    const std::map<std::string, double>& rewards) override;
  void QuestsReceived(const std::string& playerId, const std::vector<ReceivedMission>& quests) override;

  // "Missiles: a, b; Countermeasures: c; Enhancements: d".
  static std::string FormatLoadouts(const IMetagameConsumablesCache& consumables);

 protected:
  void LogEventPair(const std::string& first, const std::string& second,
                    const AnalyticsParameters& parameters) override;

 private:
  void Complete(AnalyticsEventValues& parameters) const;
  std::optional<std::string> PlayerId() const;
  void MatchEvent(const std::string& eventId, const AnalyticsParameters& parameters);

  static inline std::shared_ptr<AnalyticsManager> instance_;
  static inline std::function<DateTime()> localClock_;
  static inline std::function<DateTime()> utcClock_;

  MetagameCacheCollection caches_;
  MetagameConfigCollection* configs_ = nullptr;
  std::string sessionId_;
  DateTime initializedTime_;
};

// The session's view of the manager (the session slot's type).
class SessionAnalytics final : public ISessionAnalytics {
 public:
  bool Initialized() const override { return AnalyticsManager::Initialized(); }
  void Initialize() override { AnalyticsManager::Initialize(); }
  void Setup(const MetagameCacheCollection& caches, MetagameConfigCollection* configs) override {
    AnalyticsManager::Setup(caches, configs);
  }
  void VelmoraConnected() override;
  void VelmoraDisconnected() override;
  void SendDeviceSettings() override;
  void SendPlayerStatus() override;
};

}  // namespace cv
