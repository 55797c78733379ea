#pragma once
// A jet's aircraft template and total attributes, built from a loadout by
// GameplayJetDataFactory: the aircraft's current-level attributes, times the
// summed decal increments, times the paint job's increment.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "combat/data/aircraft_attributes.h"
#include "combat/data/catalogues.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"

namespace cv {

class GameplayJetData {
 public:
  GameplayJetData(std::optional<AircraftPrefabData> aircraftPrefabData, AircraftAttributes aircraftAttributes)
      : aircraftPrefabData(std::move(aircraftPrefabData)), totalAttributes(aircraftAttributes) {}
  virtual ~GameplayJetData() = default;

  std::optional<AircraftPrefabData> aircraftPrefabData;
  AircraftAttributes totalAttributes;  // the thrust clamp is stored on first use

  bool HasPrefabData() const { return aircraftPrefabData.has_value(); }
  float ThrustClamp() { return totalAttributes.ThrustClamp(); }
};

// No model and every attribute zero: for the systems of convoy ship parts.
class EmptyGameplayJetData : public GameplayJetData {
 public:
  EmptyGameplayJetData() : GameplayJetData(std::nullopt, AircraftAttributes{}) {}
};

using Upgrades = std::map<std::string, int, std::less<>>;

// A loadout in the form the host-based match passes around.
struct MatchJetData {
  std::string AircraftDataId;
  Upgrades UpgradesMap;
  std::vector<std::string> DecalIds;
  std::string PaintJobId;

  // {"AircraftDataId","FlareCount":0,"UpgradesKeys","UpgradesValues","Decals","PaintJobId"}
  std::string Serialize() const;
  // False for text that is not such an object, a value list shorter than the
  // key list or a repeated key; the object is then partly filled.
  bool Deserialize(std::string_view json);
};

class GameplayJetDataFactory {
 public:
  GameplayJetDataFactory(const AircraftPrefabsCollection& aircraftPrefabsCollection,
                         const MatchCatalogues& configCollection)
      : aircraftPrefabsCollection_(aircraftPrefabsCollection), configCollection_(configCollection) {}

  // Throws std::invalid_argument for an aircraft or decal the catalogues do
  // not know; an unknown paint job adds nothing.
  std::shared_ptr<GameplayJetData> CreateGameplayJetData(std::string_view jetId, const Upgrades& upgrades,
                                                         const std::vector<std::string>& decalIds,
                                                         std::string_view paintJobId) const;
  std::shared_ptr<GameplayJetData> CreateGameplayJetData(const MatchJetData& matchJetData) const;

  UpgradeIncrement BuildDecalsIncrement(const std::vector<std::string>& decalIds) const;
  UpgradeIncrement GetPaintJobIncrement(std::string_view paintJobId) const;

 private:
  const AircraftPrefabsCollection& aircraftPrefabsCollection_;
  const MatchCatalogues& configCollection_;
};

}  // namespace cv
