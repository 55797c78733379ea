/*
 * Implements the native SDK sink, its two bindings and the lookup of sink types by name. A call
 * passes from QuorinAnalyticsLogger, which holds it back until initialised, to the binding, which
 * either forwards to the platform bridge or raises static events. Two name tables back the lookup:
 * a fixed one for the module's own sinks and a changeable one for registered types. The tables and
 * the console events are shared by the whole process.
 */
#include "services/analytics/analytics_loggers.h"

#include <random>

#include "app/device/module_data.h"
#include "app/settings/env_player_prefs.h"
#include "services/analytics/json_lines_analytics_logger.h"

namespace cv {
namespace {

// Built on first use, so a registration made while another file's statics are initialised still
// finds a constructed map.
std::map<std::string, AnalyticsLoggerTypes::Factory>& RegisteredLoggerTypes() {
  static std::map<std::string, AnalyticsLoggerTypes::Factory> types;
  return types;
}

// The module's own sink types, by their names.
const std::map<std::string, AnalyticsLoggerTypes::Factory>& OwnLoggerTypes() {
  static const std::map<std::string, AnalyticsLoggerTypes::Factory> types = [] {
    std::map<std::string, AnalyticsLoggerTypes::Factory> own;
    // The sink list already holds its own instance of this type and skips one named in the data.
    own["QuorinAnalyticsLogger"] = [] { return AnalyticsLoggerTypes::Made{std::make_shared<QuorinAnalyticsLogger>()}; };
    own["ConsoleAnalyticsLogger"] = [] { return AnalyticsLoggerTypes::Made{std::make_shared<ConsoleAnalyticsLogger>()}; };
    own["JsonLinesAnalyticsLogger"] = [] {
      return AnalyticsLoggerTypes::Made{std::make_shared<JsonLinesAnalyticsLogger>()};
    };
    return own;
  }();
  return types;
}

// Makes a random version 4 UUID as text. The engine is seeded once and then advances with each
// call.
std::string NewFirstInstallId() {
  static std::mt19937_64 engine{std::random_device{}()};
  // Clears the four version bits and sets them to 4: a lowest group of ABCD becomes 0BCD, then
  // 4BCD.
  const std::uint64_t high = (engine() & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  // Forces the top two bits to 10, the standard variant: a leading group of FFFF becomes 3FFF,
  // then BFFF.
  const std::uint64_t low = (engine() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  // 32 hex digits, 4 hyphens and the terminating null.
  char text[37];
  std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(high >> 32), static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                static_cast<unsigned long long>(high & 0xFFFF), static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

}  // namespace

// A given binding replaces the platform choice entirely, and PlatformBinding is then not called.
QuorinAnalyticsLogger::QuorinAnalyticsLogger(std::shared_ptr<IQuorinBinding> binding)
    : quorinNativeLogger_(binding ? std::move(binding) : PlatformBinding()) {}

std::shared_ptr<IQuorinBinding> QuorinAnalyticsLogger::PlatformBinding() {
  // Every platform value except Other gets the bridge binding.
  if (ModuleData::CurrentPlatform() == ModulePlatform::Other) return std::make_shared<QuorinConsoleLogger>();
  return std::make_shared<QuorinAndroidLogger>();
}

void QuorinAnalyticsLogger::Initialize(const std::string& apiKey, bool isDebugBuild) {
  quorinNativeLogger_->Initialize(apiKey, isDebugBuild);
  // Opens the gate for all the calls below. SetInitialized changes the same flag without touching
  // the binding.
  initialized_ = true;
}

void QuorinAnalyticsLogger::LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters,
                                     bool timed) {
  // Events that arrive before initialisation are discarded here, not kept for later.
  if (initialized_) quorinNativeLogger_->LogEvent(eventId, parameters, timed);
}

void QuorinAnalyticsLogger::SetHeaderModifier(const std::string& key, const std::string& value) {
  if (initialized_) quorinNativeLogger_->SetHeaderModifier(key, value);
}

// Before initialisation the facts read as empty, false or 0, so a caller cannot tell "not ready"
// from a real empty value.
std::string QuorinAnalyticsLogger::AdId() { return initialized_ ? quorinNativeLogger_->AdId() : std::string(); }
bool QuorinAnalyticsLogger::IsFirstSession() { return initialized_ && quorinNativeLogger_->IsFirstSession(); }
std::string QuorinAnalyticsLogger::ActivationDate() {
  return initialized_ ? quorinNativeLogger_->ActivationDate() : std::string();
}
bool QuorinAnalyticsLogger::IsReinstall() { return initialized_ && quorinNativeLogger_->IsReinstall(); }
int QuorinAnalyticsLogger::NumSessions() { return initialized_ ? quorinNativeLogger_->SessionCount() : 0; }
std::string QuorinAnalyticsLogger::FirstInstallId() {
  return initialized_ ? quorinNativeLogger_->FirstInstallId() : std::string();
}
std::string QuorinAnalyticsLogger::FirstInstallAppVersion() {
  return initialized_ ? quorinNativeLogger_->FirstInstallAppVersion() : std::string();
}

void QuorinAndroidLogger::Initialize(const std::string& apiKey, bool isDebugBuild) {
  // The bridge is looked up at this moment and kept; one installed afterwards is not picked up
  // until Initialize runs again. With none, the methods below do nothing or return empty values.
  quorinAndroid_ = NativeBridges::Instance().analytics;
  if (quorinAndroid_) quorinAndroid_->Initialize(apiKey, isDebugBuild);
}
void QuorinAndroidLogger::LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters,
                                   bool oneTime) {
  if (quorinAndroid_) quorinAndroid_->LogEvent(eventId, parameters, oneTime);
}
void QuorinAndroidLogger::SetHeaderModifier(const std::string& key, const std::string& value) {
  if (quorinAndroid_) quorinAndroid_->SetHeaderModifier(key, value);
}
std::string QuorinAndroidLogger::AdId() { return quorinAndroid_ ? quorinAndroid_->AdId() : std::string(); }
bool QuorinAndroidLogger::IsFirstSession() { return quorinAndroid_ && quorinAndroid_->IsFirstSession(); }
std::string QuorinAndroidLogger::ActivationDate() {
  return quorinAndroid_ ? quorinAndroid_->ActivationDate() : std::string();
}
bool QuorinAndroidLogger::IsReinstall() { return quorinAndroid_ && quorinAndroid_->IsReinstall(); }
int QuorinAndroidLogger::SessionCount() { return quorinAndroid_ ? quorinAndroid_->SessionCount() : 0; }
std::string QuorinAndroidLogger::FirstInstallId() {
  return quorinAndroid_ ? quorinAndroid_->FirstInstallId() : std::string();
}
std::string QuorinAndroidLogger::FirstInstallAppVersion() {
  return quorinAndroid_ ? quorinAndroid_->FirstInstallAppVersion() : std::string();
}

// Key and debug flag are not passed on; listeners learn only that initialisation took place.
void QuorinConsoleLogger::Initialize(const std::string&, bool) { InitializedEvent.Raise(); }

void QuorinConsoleLogger::LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters,
                                   bool oneTime) {
  // Raised with the caller's own references, so a listener that needs the values later should copy
  // them.
  ReceivedEvent.Raise(eventId, parameters, oneTime);
}

void QuorinConsoleLogger::SetHeaderModifier(const std::string& key, const std::string& value) {
  HeaderModifiedEvent.Raise(key, value);
}

std::string QuorinConsoleLogger::FirstInstallId() {
  IPrefsStore& store = EnvPlayerPrefs::Store();
  // Created on first request and stored, so later calls return the same id until ClearFiu deletes
  // it; the next request then makes a new one.
  if (!store.HasKey(debugFiuKey)) store.SetString(debugFiuKey, NewFirstInstallId());
  return store.GetString(debugFiuKey, "");
}

void QuorinConsoleLogger::ClearFiu() { EnvPlayerPrefs::Store().DeleteKey(debugFiuKey); }

// The events are static and outlive every binding instance, so subscriptions last until they are
// cleared here or removed by their owner.
void QuorinConsoleLogger::CleanupEvents() {
  InitializedEvent.Clear();
  ReceivedEvent.Clear();
  HeaderModifiedEvent.Clear();
}

void AnalyticsLoggerTypes::RegisterFactory(const std::string& typeName, Factory factory) {
  // Registering a name again replaces its earlier factory.
  RegisteredLoggerTypes()[typeName] = std::move(factory);
}

void AnalyticsLoggerTypes::Unregister(const std::string& typeName) { RegisteredLoggerTypes().erase(typeName); }

// The module's own types are searched first, so a registration under one of their names is never
// returned. The pointer refers into the map: it stays valid while other names are added, but not
// after Unregister removes its entry.
const AnalyticsLoggerTypes::Factory* AnalyticsLoggerTypes::Find(const std::string& typeName) {
  if (auto it = OwnLoggerTypes().find(typeName); it != OwnLoggerTypes().end()) return &it->second;
  if (auto it = RegisteredLoggerTypes().find(typeName); it != RegisteredLoggerTypes().end()) return &it->second;
  return nullptr;
}

}  // namespace cv
