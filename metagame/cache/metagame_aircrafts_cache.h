#pragma once
// The aircraft the player owns, the one selected for battle, and each one's
// part levels and battle record. Replaced by the account payloads, extended
// by a purchase, changed by a selection or a delivered upgrade. Timed
// upgrades are the pending deliveries cache's. Main thread only.
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "player_aircraft.pb.h"

namespace cv {

class MetagameAircraftsCache final : public IMetagameAircraftsCache {
 public:
  // The message's own fields; its pending delivery is not taken.
  static MetagameAircraft FromMessage(const protos::Aircraft& message);

  const std::vector<MetagameAircraft>& OwnedAircrafts() const override { return ownedAircrafts_; }

  void UpdateCache(const google::protobuf::RepeatedPtrField<protos::Aircraft>& aircrafts);
  void AddOwnedAircraft(const protos::Aircraft& aircraft);
  // False, changing and posting nothing, when no owned aircraft has that
  // catalogue id; else selects exactly those that have it and notifies.
  bool SetSelectedAircraft(const std::string& aircraftId);
  // Sets a part the selected aircraft already has, and then notifies; a
  // part it lacks is not added.
  void UpdateAircraftUpgradePart(const std::string& part, std::int32_t level);
  // The part's level on the selected aircraft; 0 without one or the part.
  std::int32_t SelectedPartLevel(const std::string& part) const;
  // One more win or loss on the selected aircraft.
  void AddBattle(bool win);

 private:
  MetagameAircraft* Selected();

  std::vector<MetagameAircraft> ownedAircrafts_;
};

}  // namespace cv
