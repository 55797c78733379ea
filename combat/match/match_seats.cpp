/*
 * Sets up a jet from its roster entry, ties handlers to the convoy's ships and gathers the numbers
 * for the end-of-match record. The set-up functions look up each part on the jet and skip what is
 * absent, so jets with different equipment can go through the same calls. InitializeSeat has to
 * run before PositionJet, because the spawn point is looked up by the team it writes. Ships arrive
 * as refs that may have gone null and pass through LiveShips before use. CountConvoyRemains
 * supplies the counts that BuildSeatResult hands on to Match.
 */
#include "combat/match/match_seats.h"

#include "combat/convoy/follow_path.h"
#include "combat/data/customization_textures.h"
#include "combat/convoy/ship.h"
#include "combat/health/consumable_system.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/jets/spawn_point_system.h"
#include "combat/match/match.h"
#include "combat/match/score_component.h"
#include "combat/weapons/flare_component.h"
#include "combat/visuals/aircraft_albedo_baker.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/weapons/missile_reload_component.h"

namespace cv {

// Each undo looks its owner up again, so this may run after jets or ships are gone. Emptying the
// list makes a second call harmless, such as the destructor's after an explicit Clear.
void MatchSubscriptions::Clear() {
  for (auto& undo : undo_) undo();
  undo_.clear();
}

void InitializeSeat(JetSystemsController& jet, const protos::MatchPlayer& entry, const JetHealthData* jetHealthData) {
  if (TeamComponent* team = jet.GetTeamComponent()) team->team = entry.attacker() ? Team::Attacker : Team::Defender;
  if (HealthComponent* health = jet.GetHealthComponent()) {
    // Without tuning data the component gets its own maximum back, so Initialize still runs and
    // the health is set either way.
    const auto& data = jet.GetGameplayJetData();
    health->Initialize(data ? data->totalAttributes.Durability : health->MaxHealth(),
                       jetHealthData ? jetHealthData->Lives() : health->Lives());
  }
}

void InitializeConsumables(JetSystemsController& jet, const protos::MatchPlayer& entry, const FlareData* flareData) {
  if (auto* enhancements = jet.GetComponent<EnhancementComponent>())
    for (const auto& item : entry.enhancements()) enhancements->AddConsumable(item.itemid(), item.amount());
  if (auto* flares = jet.GetComponent<FlareComponent>()) {
    const std::string flareId = flareData ? flareData->ConsumableId() : FlareConfig{}.ConsumableId;
    // The first entry with the flare id wins and a later duplicate is ignored. With no such entry
    // the amount already on the component stays.
    for (const auto& item : entry.countermeasures()) {
      if (item.itemid() == flareId) {
        flares->amount = item.amount();
        break;
      }
    }
  }
  // Slots are appended, not replaced, so a second call for the same jet would add the missiles
  // again.
  if (auto* reload = jet.GetComponent<MissileReloadComponent>())
    for (const auto& item : entry.missiles()) reload->slots.emplace_back(item.itemid(), item.amount());
}

void BakeCustomization(JetSystemsController& jet, const std::vector<std::string>& decalIds,
                       const std::string& paintJobId, const CustomizationTextures* textures) {
  auto customizations = jet.gameObject()->GetComponentsInChildren<AircraftCustomization>(true);
  if (customizations.empty()) return;
  AircraftCustomization* custom = customizations.front();
  // The set-up comes before the test of BakedAlbedo; without that texture there is nothing to bake
  // into and the model is left alone.
  custom->SetupCustomization();
  if (!custom->BakedAlbedo) return;
  // Ids without a texture are dropped before the slots are filled, so later decals move up. If
  // only the middle of three ids is unknown, slots 0 and 1 get the first and third decal and slots
  // 2 and 3 the defaults.
  std::vector<std::shared_ptr<Texture>> listed;
  if (textures)
    for (const std::string& id : decalIds)
      if (auto texture = textures->Decal(id)) listed.push_back(std::move(texture));
  std::vector<std::shared_ptr<Texture>> decals(4);
  // Defaults are taken by slot number, not from the start of their list, so DefaultDecals needs an
  // entry at each slot the list leaves open. Decals beyond the fourth are not used.
  for (std::size_t i = 0; i < 4; ++i) decals[i] = i < listed.size() ? listed[i] : custom->DefaultDecals()[i];
  AircraftAlbedoBaker::Params bake;
  bake.Target = custom->BakedAlbedo;
  bake.Albedo = custom->OriginalAlbedo();
  bake.PaintJob = textures && !paintJobId.empty() ? textures->PaintJob(paintJobId) : nullptr;
  bake.PaintJobScale = AircraftAlbedoBaker::DefaultPaintJobScale;
  bake.UvMap = custom->UvMap();
  bake.Decals = std::move(decals);
  AircraftAlbedoBaker::BakeAlbedo(bake);
}

void PositionJet(JetSystemsController& jet, std::int32_t jetIndex, SpawnPointSystem* spawnPoints) {
  const TeamComponent* team = jet.GetTeamComponent();
  // Seats 0 and 1 both ask for index 0, seats 2 and 3 for index 1. The two seats of a pair get
  // different points only if they are on different teams.
  if (spawnPoints && team)
    if (Transform* point = spawnPoints->GetSpawnPoint(team->team, jetIndex / 2))
      jet.transform()->SetPositionAndRotation(point->position(), point->rotation());
  // The reset follows the move and also runs when no spawn point was found.
  if (auto* physics = jet.GetComponent<JetPhysicsSystem>()) physics->Reset();
}

// Keeps the order but closes the gaps, so a position in the result need not match the one in
// `ships`. The pointers are plain ones, meant for use at once and not for keeping.
std::vector<Ship*> LiveShips(std::span<const Ref<Ship>> ships) {
  std::vector<Ship*> out;
  out.reserve(ships.size());
  for (const Ref<Ship>& s : ships)
    if (Ship* ship = s.Get()) out.push_back(ship);
  return out;
}

void StartShips(std::span<const Ref<Ship>> ships, MatchSubscriptions& subscriptions,
                const std::function<void(const DamageSource&)>& onPartDestroyed,
                const std::function<void(const DamageSource&)>& onShipDestroyed) {
  for (Ship* ship : LiveShips(ships)) {
    // An empty handler leaves its event without a subscription. Calling this twice without a Clear
    // in between would run each handler twice per event.
    if (onPartDestroyed) subscriptions.On(ship, &Ship::OnPartDestroyed, onPartDestroyed);
    if (onShipDestroyed) subscriptions.On(ship, &Ship::OnDestroyed, onShipDestroyed);
    if (FollowPath* path = ship->followPath.Get()) path->SetEnabled(true);
  }
}

ConvoyRemains CountConvoyRemains(std::span<const Ref<Ship>> ships) {
  ConvoyRemains remains;
  for (Ship* ship : LiveShips(ships)) {
    // Two live ships with 3 and 0 parts left give targets = 3 and ships = 1.
    remains.targets += ship->AlivePartCount;
    if (ship->AlivePartCount > 0) ++remains.ships;
  }
  return remains;
}

protos::EndMatchPlayerInfo BuildSeatResult(Team winner, JetSystemsController* jet, const ConvoyRemains& remains,
                                           const Scores* scores) {
  GameObject* object = jet ? jet->gameObject() : nullptr;
  // Stands in when no score table is given; it is a named local so that it outlives the call
  // below.
  const Scores noScores;
  return Match::BuildEndMatchInfo(winner, object ? object->GetComponent<TeamComponent>() : nullptr,
                                  object ? object->GetComponent<ScoreComponent>() : nullptr,
                                  object ? object->GetComponent<ConsumableSystem>() : nullptr, remains.targets,
                                  remains.ships, scores ? *scores : noScores);
}

}  // namespace cv
