#pragma once
// The decals the player owns. Decals are timed and at most the configured
// number is selected on one aircraft; the tick unselects those whose time
// has run out (they stay owned).
#include <string>
#include <vector>

#include "shell/config/remote_config.h"
#include "app/model/metagame_caches.h"
#include "app/model/tick_system.h"
#include "combat/data/catalogues.h"
#include "decal.pb.h"
#include "metagame/cache/tick_registration.h"

namespace cv {

class MetagameDecalsCache final : public IMetagameDecalsCache, public ITickRunner {
 public:
  // Registers with the tick system when one is given.
  MetagameDecalsCache(const RemoteConfigCollection& remoteConfigCollection, TickSystem* tickSystem)
      : remoteConfigCollection_(remoteConfigCollection), tick_(tickSystem, this) {}

  // Expires createdAtUnix + effectTime.
  static MetagameDecal FromMessage(const protos::Decal& message);
  // A decal bought now for that aircraft: placed, not selected.
  static MetagameDecal ForPurchase(const DecalConfig& config, const std::string& aircraftId);

  // Adds the decals whose id is not held (a held id keeps its entry), then
  // orders the list by UpdatedAt.
  void UpdateCache(const google::protobuf::RepeatedPtrField<protos::Decal>& decals);
  void AddDecal(MetagameDecal decal);
  // Drops every decal of that id and notifies; nothing for an id not held.
  void RemoveDecal(const std::string& id);
  // False, changing nothing, when selecting beyond the aircraft's limit;
  // else every decal of that id is placed on the aircraft with the status,
  // dated now, and moves to the end.
  bool SetSelectedDecalStatus(const std::string& id, bool status, const std::string& aircraftId);

  const std::vector<MetagameDecal>& OwnedDecals() const override { return ownedDecals_; }
  // Counts the selected decals on the aircraft, expired or not.
  bool IsSelectDecalsAllowed(const std::string& aircraftId) const override;

  // Unselects each selected decal whose expiry has come, one notification each.
  void ExecuteOnTick() override;

 private:
  void Merge(MetagameDecal decal);
  void Sort();

  const RemoteConfigCollection& remoteConfigCollection_;
  std::vector<MetagameDecal> ownedDecals_;
  TickRegistration tick_;
};

}  // namespace cv
