#pragma once
// What the device's and the server's match controllers do alike: a seat's
// set-up from its roster entry (team, health, loadout, spawn point), the
// subscriptions they hold on jets and ships, and the counts the end of a
// match is scored with. Each controller keeps only its side: who flies the
// jet, what a destruction means there, what is sent or shown.
#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>
#include <vector>

#include "combat/data/jet_health_data.h"
#include "combat/jets/jet_components.h"
#include "combat/data/jet_tuning_data.h"
#include "end_match.pb.h"
#include "get_match_info.pb.h"
#include "match/flow/damage_source.h"
#include "match/flow/match_rules.h"
#include "platform/core/event.h"
#include "platform/scene/game_object.h"

namespace cv {

class CustomizationTextures;
class JetSystemsController;
class Ship;
class SpawnPointSystem;

// Event subscriptions on scene objects that may be gone when they are undone.
class MatchSubscriptions {
 public:
  MatchSubscriptions() = default;
  MatchSubscriptions(const MatchSubscriptions&) = delete;
  MatchSubscriptions& operator=(const MatchSubscriptions&) = delete;
  ~MatchSubscriptions() { Clear(); }

  // Adds `handler` to `owner`'s `event`; Clear removes it while `owner` lives.
  template <typename C, typename... Args, typename F>
  void On(C* owner, Event<Args...> C::*event, F&& handler) {
    if (!owner) return;
    const EventToken token = (owner->*event).Add(std::forward<F>(handler));
    Ref<C> ref = owner;
    undo_.push_back([ref, event, token] {
      if (C* alive = ref.Get()) (alive->*event).Remove(token);
    });
  }
  void Clear();

 private:
  std::vector<std::function<void()>> undo_;
};

// Switches the jet's component T on or off; nothing without a jet or a T.
template <typename T>
void EnableOn(GameObject* jet, bool enabled) {
  if (T* c = jet ? jet->GetComponent<T>() : nullptr) c->SetEnabled(enabled);
}
template <typename T, typename J>
  requires std::is_base_of_v<Component, J>
void EnableOn(J* jet, bool enabled) {
  EnableOn<T>(jet ? jet->gameObject() : nullptr, enabled);
}

// The team of the entry; health at the jet data's Durability with the
// configured lives (the component's own without a configuration).
void InitializeSeat(JetSystemsController& jet, const protos::MatchPlayer& entry, const JetHealthData* jetHealthData);

// The entry's loadout: every enhancement item, the flares of the item whose
// id is the flare configuration's (the authored id without one; other
// countermeasures ignored), one missile slot per missile item after the
// authored ones.
void InitializeConsumables(JetSystemsController& jet, const protos::MatchPlayer& entry, const FlareData* flareData);

// The paint job and up to four decals baked into the model's own albedo (the
// model's default decal in a slot without one); a model that cannot be
// customised keeps its look.
void BakeCustomization(JetSystemsController& jet, const std::vector<std::string>& decalIds,
                       const std::string& paintJobId, const CustomizationTextures* textures);

// The seat's spawn point (its team's, index jetIndex / 2) and a physics reset.
void PositionJet(JetSystemsController& jet, std::int32_t jetIndex, SpawnPointSystem* spawnPoints);

std::vector<Ship*> LiveShips(std::span<const Ref<Ship>> ships);

// Each ship's part and sinking events, and its path follower switched on.
void StartShips(std::span<const Ref<Ship>> ships, MatchSubscriptions& subscriptions,
                const std::function<void(const DamageSource&)>& onPartDestroyed,
                const std::function<void(const DamageSource&)>& onShipDestroyed);

// What the convoy still has at the end: the parts left and the ships with any.
struct ConvoyRemains {
  std::int32_t targets = 0;
  std::int32_t ships = 0;
};
ConvoyRemains CountConvoyRemains(std::span<const Ref<Ship>> ships);

// One seat's end-of-match record from its jet's team, score and consumables.
protos::EndMatchPlayerInfo BuildSeatResult(Team winner, JetSystemsController* jet, const ConvoyRemains& remains,
                                           const Scores* scores);

}  // namespace cv
