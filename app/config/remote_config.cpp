/*
 * Applies configuration documents to the records that allow an override. SelectToken finds the
 * part of a document under a record's dotted key, and LoadConfigs hands it to the record.
 * OverrideConfigs also stores each top-level property first, while LoadRemoteConfigs leaves
 * storage alone.
 */
#include "app/config/remote_config.h"

namespace cv {

RemoteConfigLoader::RemoteConfigLoader(const IRemoteConfigCollection& collection, IFilePersistency& persistency)
    : persistency_(persistency) {
  // The choice is made once, here; the loader keeps raw pointers, so the records must outlive it.
  for (IRemoteConfigurable* c : collection.RemoteConfigurables())
    if (c && c->OverrideEnabled()) configurables_.push_back(c);
}

const Json* RemoteConfigLoader::SelectToken(const Json& root, std::string_view path) {
  const Json* node = &root;
  while (!path.empty()) {
    std::size_t dot = path.find('.');
    // For "a.b" this takes "a" and leaves "b" for the next round; without a dot, substr takes the
    // whole rest.
    std::string name(path.substr(0, dot));
    if (!node->is_object()) return nullptr;
    auto it = node->find(name);
    if (it == node->end()) return nullptr;
    node = &*it;
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return node;
}

void RemoteConfigLoader::LoadConfigs(const std::vector<IRemoteConfigurable*>& configurables, const Json& document) {
  for (IRemoteConfigurable* c : configurables) {
    const Json* token = SelectToken(document, c->Key());
    // A missing key or null leaves the authored record in place.
    if (!token || token->is_null()) continue;
    // Caught for each record, so one that does not fit leaves the others to load.
    try {
      c->LoadJson(*token);
    } catch (const Json::exception& e) {
      Logger::Error("[RemoteConfigLoader] Could not load {0}: {1}", c->Key(), std::string(e.what()));
    }
  }
}

void RemoteConfigLoader::OverrideConfigs(std::string_view json) {
  Json root = Json::parse(json);
  if (!root.is_object()) throw Json::type_error::create(302, "configuration is not a JSON object", &root);
  for (auto& [name, value] : root.items()) {
    // Names come from the backend: only plain file names reach the disk.
    if (!FilePersistency::IsValidFileName(name)) {
      Logger::Error("[RemoteConfigLoader] Skipped configuration with an invalid name: {0}", name);
      continue;
    }
    WriteResult written = persistency_.WriteJson(name, value);
    // A failed write is logged and does not stop the loading below.
    if (!written.Ok()) Logger::Error("[RemoteConfigLoader] Could not store {0}: {1}", name, written.error);
  }
  LoadConfigs(root);
}

bool LoadRemoteConfigs(const IRemoteConfigCollection& collection, std::string_view documents) {
  // With exceptions off, unreadable text gives a discarded value, which is not an object, so one
  // check covers both cases.
  Json root = Json::parse(documents, nullptr, false);
  if (!root.is_object()) {
    Logger::Error("[RemoteConfigLoader] The configuration documents are not a JSON object");
    return false;
  }
  std::vector<IRemoteConfigurable*> kept;
  for (IRemoteConfigurable* c : collection.RemoteConfigurables())
    if (c && c->OverrideEnabled()) kept.push_back(c);
  RemoteConfigLoader::LoadConfigs(kept, root);
  return true;
}

}  // namespace cv
