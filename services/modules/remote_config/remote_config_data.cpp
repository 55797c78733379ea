/*
 * Holds the configuration document and decides when its cached records are dropped. A typed read
 * first calls RefreshFromSource, which passes changed text through SetDocument, and that empties
 * the cache along with the old document. All of this state is static and unlocked, so calls must
 * not overlap across threads.
 */
#include "services/modules/remote_config/remote_config_data.h"

#include "app/startup/platform_modules.h"

namespace cv {

namespace {
RemoteConfigData::ConfigAccess& DeploymentAccessSlot() {
  // Built on first use, so it is ready even when another static initialiser asks for it.
  static RemoteConfigData::ConfigAccess access;
  return access;
}
}  // namespace

void RemoteConfigData::SetDeploymentAccess(ConfigAccess access) { DeploymentAccessSlot() = std::move(access); }
const RemoteConfigData::ConfigAccess& RemoteConfigData::DeploymentAccess() { return DeploymentAccessSlot(); }

RemoteConfigData* RemoteConfigData::Data() {
  if (!data_) data_ = ModuleData::Load<RemoteConfigData>();
  return data_;
}

void RemoteConfig::Initialize() { RemoteConfiguration::SetInitialized(true); }

bool RemoteConfig::Initialized() { return RemoteConfiguration::Initialized(); }

void RemoteConfig::SetDocument(OrderedJson document) {
  document_ = std::move(document);
  cache_.clear();
}

void RemoteConfig::SetDocumentSource(DocumentSource source) {
  source_ = std::move(source);
  // Clearing the remembered text makes the new source's text count as changed, even if it equals
  // the old one's.
  sourceText_.clear();
  document_ = OrderedJson::object();
  cache_.clear();
}

void RemoteConfig::RefreshFromSource() {
  if (!source_) return;
  std::optional<std::string> text = source_();
  if (!text) text.emplace();
  if (*text == sourceText_) return;
  // Remembered before parsing, so text that does not parse is reported once, not at every lookup.
  sourceText_ = *text;
  // With exceptions off, bad text gives a discarded value, which is not an object and so ends as
  // an empty document.
  OrderedJson document = OrderedJson::parse(*text, nullptr, false);
  if (!text->empty() && !document.is_object())
    Logger::Error("[RemoteConfig] The configuration document does not read as an object");
  SetDocument(document.is_object() ? std::move(document) : OrderedJson::object());
}

void RemoteConfig::Reset() {
  document_ = OrderedJson::object();
  cache_.clear();
  source_ = nullptr;
  sourceText_.clear();
  RemoteConfiguration::SetInitialized(false);
}

}  // namespace cv
