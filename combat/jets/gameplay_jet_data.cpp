/*
 * Turns a loadout into the attributes a jet flies with, and moves loadouts to and from JSON text.
 * The factory looks up the aircraft, takes its attributes at the owned upgrade levels and scales
 * them by the decals and then by the paint job. Its two collections are held by reference and must
 * outlive it. Deserialize checks the form of a loadout, not its ids; unknown ids come to light
 * when the factory builds the jet.
 */
#include "combat/jets/gameplay_jet_data.h"

#include <set>
#include <stdexcept>

#include "shell/log/logger.h"
#include "platform/files/json.h"

namespace cv {

std::shared_ptr<GameplayJetData> GameplayJetDataFactory::CreateGameplayJetData(std::string_view jetId,
                                                                               const Upgrades& upgrades,
                                                                               const std::vector<std::string>& decalIds,
                                                                               std::string_view paintJobId) const {
  const Aircraft* aircraft = configCollection_.aircraftData.GetAircraftById(jetId);
  if (!aircraft) throw std::invalid_argument("Unknown aircraft " + std::string(jetId));
  const AircraftPrefabData& prefab = aircraftPrefabsCollection_.GetAircraftTypeById(aircraft->PrefabIdentifier);
  AircraftAttributes attributes = aircraft->GetCurrentLevelAttributes(upgrades);
  // The decals are summed before they scale, so two of 10 % give 1.2 and not 1.21. A paint job of
  // 10 % then makes 250 into 250 × 1.2 × 1.1 = 330. The product starts with an empty thrust clamp,
  // which is later computed from the final speed.
  attributes = attributes * BuildDecalsIncrement(decalIds);
  if (!paintJobId.empty()) attributes = attributes * GetPaintJobIncrement(paintJobId);
  return std::make_shared<GameplayJetData>(prefab, attributes);
}

std::shared_ptr<GameplayJetData> GameplayJetDataFactory::CreateGameplayJetData(const MatchJetData& m) const {
  return CreateGameplayJetData(m.AircraftDataId, m.UpgradesMap, m.DecalIds, m.PaintJobId);
}

UpgradeIncrement GameplayJetDataFactory::BuildDecalsIncrement(const std::vector<std::string>& decalIds) const {
  UpgradeIncrement total;
  for (const std::string& id : decalIds) {
    const DecalConfig* decal = configCollection_.decalData.GetById(id);
    if (!decal) throw std::invalid_argument("Unknown decal " + id);
    // An id listed twice counts twice. An empty list leaves a zero increment, which changes
    // nothing when applied.
    total.Add(decal->AttributesIncrement);
  }
  return total;
}

UpgradeIncrement GameplayJetDataFactory::GetPaintJobIncrement(std::string_view paintJobId) const {
  const PaintJobConfig* paintJob = configCollection_.paintJobData.GetById(paintJobId);
  return paintJob ? paintJob->AttributesIncrement : UpgradeIncrement{};
}

std::string MatchJetData::Serialize() const {
  OrderedJson j;
  j["AircraftDataId"] = AircraftDataId;
  j["FlareCount"] = 0;
  auto keys = OrderedJson::array();
  auto values = OrderedJson::array();
  // The two arrays are matched by index. The map iterates in key order, so equal loadouts give
  // equal text.
  for (const auto& [k, v] : UpgradesMap) {
    keys.push_back(k);
    values.push_back(v);
  }
  j["UpgradesKeys"] = std::move(keys);
  j["UpgradesValues"] = std::move(values);
  j["Decals"] = DecalIds;
  j["PaintJobId"] = PaintJobId;
  std::string text = j.dump();
  Logger::Get()->Debug("[MatchJetData] {0}", text);
  return text;
}

bool MatchJetData::Deserialize(std::string_view json) {
  try {
    const auto j = Json::parse(json);
    if (!j.is_object()) return false;
    AircraftDataId = j.value("AircraftDataId", std::string());
    // Read by hand because value() throws on a null or a number, and here those count as no paint
    // job.
    PaintJobId = j.contains("PaintJobId") && j["PaintJobId"].is_string() ? j["PaintJobId"].get<std::string>() : "";
    // Missing lists read as empty, while a list of the wrong type throws and ends in the catch
    // below.
    const auto keys = j.value("UpgradesKeys", std::vector<std::string>());
    const auto values = j.value("UpgradesValues", std::vector<int>());
    UpgradesMap.clear();
    // Surplus values are tolerated and ignored; a key without a value is not.
    if (values.size() < keys.size()) return false;
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (!UpgradesMap.emplace(keys[i], values[i]).second) return false;
    DecalIds = j.value("Decals", std::vector<std::string>());
    return true;
  } catch (const Json::exception& e) {
    Logger::Error(e, "[MatchJetData] Bad loadout");
    return false;
  }
}

}  // namespace cv
