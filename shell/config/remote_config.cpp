/*
 * Gathers the configurable records and fills them from JSON, each record taking the token its
 * dotted key selects. RemoteConfigLoader filters the records once at construction; OverrideConfigs
 * then stores the document's properties before loading, and stops at the first record that does
 * not fit. LoadRemoteConfigs stores nothing and skips a misfit instead. Both leave a record alone
 * when its token is missing or null.
 */
#include "shell/config/remote_config.h"

#include <stdexcept>

namespace cv {

std::vector<IRemoteConfigurable*> RemoteConfigCollection::RemoteConfigurables() const {
  if (!named_) {
    // Engaged before the loop, so a collection with no named assets also counts as taken and is
    // not scanned again.
    named_.emplace();
    for (IRemoteConfigurable* c : {basicControlsData.Configurable(), advancedControlsData.Configurable(), gyroData.Configurable(), playerMovementData.Configurable(), playerCameraData.Configurable(), playerHealthData.Configurable(), playerWeaponData.Configurable(), playerFlareData.Configurable(), enhancementData.Configurable(), botBehaviourData.Configurable(), botHealthData.Configurable(), botWeaponData.Configurable(), botPowerCalculationData.Configurable(), convoyData.Configurable(), convoyHealthData.Configurable(), networkingData.Configurable(), radarData.Configurable(), deathLogData.Configurable(), explosionEffectData.Configurable(), constantsData.Configurable(), aircraftData.Configurable(), rankData.Configurable(), scoreData.Configurable(), purchasableData.Configurable(), ratingData.Configurable(), energyData.Configurable(), skipDeliveryCostsData.Configurable(), leaderboardData.Configurable(), missileData.Configurable(), lootboxData.Configurable(), questData.Configurable(), questChestData.Configurable(), leaguesData.Configurable(), decalData.Configurable(), paintJobData.Configurable(), clanData.Configurable(), clanWarsData.Configurable(), jetStoreOrderData.Configurable()})
      if (c) named_->push_back(c);
  }
  // The cached part is copied and the extras appended on each call, so Add and Remove show up in
  // the next result.
  std::vector<IRemoteConfigurable*> all = *named_;
  all.insert(all.end(), extra_.begin(), extra_.end());
  return all;
}

RemoteConfigLoader::RemoteConfigLoader(const IRemoteConfigCollection& collection, IFilePersistency& persistency)
    : persistency_(persistency) {
  // The override flag is read only here; switching it later does not change what this loader
  // holds. The pointers are not owned, so the records must outlive the loader.
  for (IRemoteConfigurable* c : collection.RemoteConfigurables())
    if (c && c->ConfigOverrideEnabled()) configurables_.push_back(c);
  for (IRemoteConfigurable* c : configurables_) {
    std::string name = c->ConfigMetadata().ConfigName;
    bool known = false;
    // Records sharing a document add one entry between them, placed where the first of them
    // stands.
    for (const ConfigInfo& info : configInfos_) known = known || info.Name == name;
    if (!known) configInfos_.push_back({std::move(name), ConfigDocumentType::JsonObject});
  }
}

// For "corvantis.networking" the first pass steps into "corvantis" and leaves "networking"; the
// second finds no dot, steps in and empties the path. An empty path returns the root itself. The
// result points into `root` and is valid only as long as that is.
const OrderedJson* RemoteConfigLoader::SelectToken(const OrderedJson& root, std::string_view path) {
  const OrderedJson* node = &root;
  while (!path.empty()) {
    std::size_t dot = path.find('.');
    std::string name(path.substr(0, dot));
    if (!node->is_object()) return nullptr;
    auto it = node->find(name);
    if (it == node->end()) return nullptr;
    node = &*it;
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return node;
}

void RemoteConfigLoader::LoadConfigs(const std::vector<IRemoteConfigurable*>& configurables,
                                     const OrderedJson& document) {
  for (IRemoteConfigurable* c : configurables) {
    const OrderedJson* token = SelectToken(document, c->Key());
    // A missing key or null leaves the authored record in place.
    if (!token || token->is_null()) continue;
    // A token that does not fit raises to the caller: the records before it
    // keep their new values, this one and the ones after it their old ones.
    c->LoadJson(*token);
  }
}

void RemoteConfigLoader::OverrideConfigs(std::string_view json) {
  OrderedJson root = OrderedJson::parse(json);
  if (!root.is_object()) throw Json::type_error::create(302, "configuration is not a JSON object", &root);
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& name = it.key();
    // Names come from the backend: only plain file names reach the disk.
    if (!FilePersistency::IsValidFileName(name)) {
      Logger::Error("[RemoteConfigLoader] Skipped configuration with an invalid name: {0}", name);
      continue;
    }
    // Everything is stored before any record loads. If a write fails, the properties already
    // written stay stored while the records keep their old values.
    WriteResult written = persistency_.WriteJson(name, Json(*it));
    if (!written.Ok()) throw std::runtime_error("[RemoteConfigLoader] Could not store " + name + ": " + written.error);
  }
  // Loads from the whole document, so a property skipped above for its name can still fill a
  // record.
  LoadConfigs(root);
}

bool LoadRemoteConfigs(const IRemoteConfigCollection& collection, std::string_view documents) {
  // With exceptions switched off, malformed text gives a discarded value, which is not an object,
  // so the one check below covers both bad text and a wrong top-level type.
  OrderedJson root = OrderedJson::parse(documents, nullptr, false);
  if (!root.is_object()) {
    Logger::Error("[RemoteConfigLoader] The configuration documents are not a JSON object");
    return false;
  }
  std::vector<IRemoteConfigurable*> kept;
  for (IRemoteConfigurable* c : collection.RemoteConfigurables())
    if (c && c->OverrideEnabled()) kept.push_back(c);
  // A match's own copy of the documents: a record that does not fit is
  // logged and skipped, the others still load.
  for (IRemoteConfigurable* c : kept) {
    const OrderedJson* token = RemoteConfigLoader::SelectToken(root, c->Key());
    if (!token || token->is_null()) continue;
    try {
      // LoadJson leaves the record unchanged when it throws, so a misfit keeps its previous
      // values.
      c->LoadJson(*token);
    } catch (const Json::exception& e) {
      Logger::Error("[RemoteConfigLoader] Could not load {0}: {1}", c->Key(), std::string(e.what()));
    }
  }
  // Tells that the text was a JSON object, not that every record loaded.
  return true;
}

}  // namespace cv
