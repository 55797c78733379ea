/*
 * Holds the owned aircraft as a list that payloads rebuild and that selections, upgrades and
 * battles edit in place. Upgrades and battles find their target through the selection, so without
 * one they do nothing. Observers are notified last, when the list is already complete, and the
 * early returns skip them.
 */
#include "metagame/cache/metagame_aircrafts_cache.h"

#include "player_aircraft.pb.h"

namespace cv {

MetagameAircraft MetagameAircraftsCache::FromMessage(const protos::Aircraft& message) {
  MetagameAircraft aircraft;
  aircraft.Id = message.id();
  aircraft.AircraftId = message.aircraftid();
  aircraft.Selected = message.selected();
  aircraft.Upgrades.insert(message.upgrades().begin(), message.upgrades().end());
  aircraft.Wins = message.wins();
  aircraft.Losses = message.losses();
  return aircraft;
}

void MetagameAircraftsCache::UpdateCache(const google::protobuf::RepeatedPtrField<protos::Aircraft>& aircrafts) {
  // Pointers and references to the old elements are invalid from here on.
  ownedAircrafts_.clear();
  for (const protos::Aircraft& message : aircrafts) ownedAircrafts_.push_back(FromMessage(message));
  NotifyObservers();
}

void MetagameAircraftsCache::AddOwnedAircraft(const protos::Aircraft& aircraft) {
  ownedAircrafts_.push_back(FromMessage(aircraft));
  NotifyObservers();
}

bool MetagameAircraftsCache::SetSelectedAircraft(const std::string& aircraftId) {
  // Checked first, since the loop below would deselect every aircraft for an unknown id.
  if (!IsOwned(aircraftId)) return false;
  for (MetagameAircraft& aircraft : ownedAircrafts_) aircraft.Selected = aircraft.AircraftId == aircraftId;
  NotifyObservers();
  return true;
}

void MetagameAircraftsCache::UpdateAircraftUpgradePart(const std::string& part, std::int32_t level) {
  MetagameAircraft* selected = Selected();
  if (!selected) return;
  auto it = selected->Upgrades.find(part);
  // The lookup uses find because operator[] would add the missing part.
  if (it == selected->Upgrades.end()) return;
  it->second = level;
  NotifyObservers();
}

void MetagameAircraftsCache::AddBattle(bool win) {
  MetagameAircraft* selected = Selected();
  if (!selected) return;
  // The conditional yields the member itself, not a copy, so the increment is stored.
  ++(win ? selected->Wins : selected->Losses);
  NotifyObservers();
}

MetagameAircraft* MetagameAircraftsCache::Selected() {
  // Casting const away is valid because the aircraft found are elements of this object's own
  // non-const list.
  return const_cast<MetagameAircraft*>(SelectedAircraft());
}

std::int32_t MetagameAircraftsCache::SelectedPartLevel(const std::string& part) const {
  const MetagameAircraft* selected = SelectedAircraft();
  if (!selected) return 0;
  auto it = selected->Upgrades.find(part);
  return it == selected->Upgrades.end() ? 0 : it->second;
}

}  // namespace cv
