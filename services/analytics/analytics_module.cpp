/*
 * Owns the analytics backend and is the static entry point to it. Initialize creates internal_,
 * passes it the consent status and the API key, and Shutdown takes it down again; outside that
 * span events are dropped and queries return empty values. Start, pause and destroy handle the
 * rest of the life cycle: the player id header, the update event and the stored time of the last
 * session.
 */
#include "services/analytics/analytics_module.h"

#include "app/device/build_info.h"
#include "app/device/player_profile.h"
#include "app/settings/env_player_prefs.h"
#include "app/startup/platform_modules.h"
#include "app/time/app_date_time.h"

namespace cv {

void AnalyticsModule::Initialize() {
  if (Initialized()) return;
  ConsentHelper::Initialize();
  Instance();
  const AnalyticsData* data = ModuleData::Load<AnalyticsData>();
  // Without module data the backend still starts, with no configured loggers and an empty key.
  internal_ = std::make_unique<AnalyticsInternal>(
      data ? data->AvailableAnalyticsLoggers : std::vector<AnalyticsData::AnalyticsLogger>{}, binding_);
  // Hands over the consent status known so far before the backend is initialized; the subscription
  // below passes on later changes.
  internal_->ConsentResolved(ConsentHelper::Status());
  consentToken_ = ConsentHelper::OnConsentResolvedAction.Add([](ConsentStatus status) {
    if (internal_) internal_->ConsentResolved(status);
  });
  internal_->Initialize(ApiKey());
  Analytics::SetFacts({&AnalyticsModule::FirstInstallId, &AnalyticsModule::AdId});
  Analytics::SetInitialized(true);
}

// Drops the consent subscription before internal_ goes away, then clears the facts and the flag
// that Initialize published.
void AnalyticsModule::Shutdown() {
  ConsentHelper::OnConsentResolvedAction.Remove(consentToken_);
  consentToken_ = 0;
  internal_.reset();
  Analytics::SetFacts({});
  Analytics::SetInitialized(false);
  if (IsValid()) Reset();
}

void AnalyticsModule::SendEvent(const std::string& eventId, const AnalyticsEventValues& parameters, bool oneTime) {
  if (internal_) internal_->LogEvent(eventId, parameters, oneTime);
}

void AnalyticsModule::SendEvent(const google::protobuf::Message& message, bool oneTime) {
  if (internal_) internal_->LogEvent(&message, oneTime);
}

void AnalyticsModule::SetHeaderModifier(const std::string& key, const std::string& value) {
  if (internal_) internal_->SetHeaderModifier(key, value);
}

void AnalyticsModule::AddLogger(std::shared_ptr<IAnalyticsLogger> logger) {
  if (internal_) internal_->AddLogger(std::move(logger));
}

void AnalyticsModule::RemoveLogger(const std::shared_ptr<IAnalyticsLogger>& logger) {
  if (internal_) internal_->RemoveLogger(logger);
}

std::string AnalyticsModule::AdId() { return internal_ ? internal_->AdId() : std::string(); }
std::string AnalyticsModule::ActivationDate() { return internal_ ? internal_->ActivationDate() : std::string(); }
std::string AnalyticsModule::FirstInstallId() { return internal_ ? internal_->FirstInstallId() : std::string(); }
std::string AnalyticsModule::FirstInstallAppVersion() {
  return internal_ ? internal_->FirstInstallAppVersion() : std::string();
}
bool AnalyticsModule::IsFirstSession() { return internal_ && internal_->IsFirstSession(); }
bool AnalyticsModule::IsReinstall() { return internal_ && internal_->IsReinstall(); }
int AnalyticsModule::SessionCount() { return internal_ ? internal_->SessionCount() : 0; }

// Falls back to the current time when the stored text does not parse, so callers get a usable
// instant.
DateTime AnalyticsModule::LastSession() {
  const std::string stored = EnvPlayerPrefs::Store().GetString(keyLastSessionTime, "");
  if (auto parsed = DateTime::ParseIso(stored)) return *parsed;
  return AppDateTime::UtcNow();
}

void AnalyticsModule::SetLastSession(DateTime instant) {
  // The stored text must stay readable for ParseIso in LastSession. Nothing is saved here;
  // OnApplicationPause does that right after.
  EnvPlayerPrefs::Store().SetString(keyLastSessionTime, instant.ToString("O"));
}

std::string AnalyticsModule::ApiKey() {
  const AnalyticsData* data = ModuleData::Load<AnalyticsData>();
  return data ? data->Key() : std::string();
}

void AnalyticsModule::UpdatePlayerId() {
  const std::string id = PlayerProfile::PlayerId();
  // An empty id is skipped, so a header set earlier keeps its value.
  if (!id.empty()) SetHeaderModifier(playerIdAnalyticsKey, id);
}

void AnalyticsModule::Start() {
  // Sets the header from the current id first, then follows changes. The version check comes last,
  // so a known id is in place before "AppUpdate" can be sent.
  UpdatePlayerId();
  playerIdToken_ = PlayerProfile::PlayerIdChanged().Add([](const std::string&) { UpdatePlayerId(); });
  CheckInstallVersion();
}

void AnalyticsModule::CheckInstallVersion() {
  IPrefsStore& store = EnvPlayerPrefs::Store();
  const std::string stored = store.GetString(keyInstallVersion, "");
  const std::string build = BuildInfo::BuildNumber();
  // Straight to the module: none of the catalogue's common parameters.
  if (stored != build) SendEvent("AppUpdate", {{"OldVersion", stored}}, false);
  // Stored after the comparison, so one build reports once: with "41" stored and build "42", the
  // event carries "41" and the next start finds "42".
  store.SetString(keyInstallVersion, build);
  store.Save();
}

void AnalyticsModule::OnApplicationPause(bool paused) {
  // Only going into the background stamps the time; the save below runs on resume as well.
  if (paused) SetLastSession(AppDateTime::UtcNow());
  EnvPlayerPrefs::Store().Save();
}

void AnalyticsModule::OnDestroy() {
  // A token of 0 means Start never subscribed; clearing it afterwards makes a repeated call
  // harmless.
  if (playerIdToken_) PlayerProfile::PlayerIdChanged().Remove(playerIdToken_);
  playerIdToken_ = 0;
  AutoCreateManager<AnalyticsModule>::OnDestroy();
}

}  // namespace cv
