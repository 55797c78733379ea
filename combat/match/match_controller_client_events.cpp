// MatchControllerClient, the server's match events and what they show: each
// applied EventDelay ticks after its stamp, the kill feed, the scoring, the
// jets disabled and respawned.
#include "combat/match/match_controller_client.h"

#include "shell/log/logger.h"
#include "shell/text/localization.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/jet_system.h"
#include "combat/sync/jet_rollback.h"
#include "match/net/match_routes.h"

namespace cv {

// An index in range whose slot is empty counts as unknown too, since GetJet gives null for both.
bool MatchControllerClient::KnownJet(std::int32_t jetIndex, const char* route) const {
  if (GetJet(jetIndex)) return true;
  Logger::Error("[MatchControllerClient] \"{0}\" names the jet {1}, which this match does not have: dropped", route,
                jetIndex);
  return false;
}

void MatchControllerClient::HandlePlayerDisconnected(std::int32_t jetIndex) {
  if (KnownJet(jetIndex, routes::PlayerDisconnected)) views_->SetPlayerQuitMatch(jetIndex);
}

void MatchControllerClient::HandleJetDestroyed(std::int32_t tick, const JetDestroyedArgs& args) {
  // Counted all the same: the server counted it among the events it sent.
  ++receivedEvents_;
  // Only the victim has to be known. The source's index is left unchecked, as ComputeJetDestroyed
  // accepts a null killer.
  if (!KnownJet(args.jetIndex, routes::JetDestroyed)) return;
  // The arguments are copied into the lambda because the reference does not last until it runs: an
  // event stamped 500 is applied at tick 516.
  events.Add(tick + EventDelay, [this, args] { ComputeJetDestroyed(args.source, args.jetIndex); });
}

void MatchControllerClient::HandleShipPartDestroyed(std::int32_t tick, const DamageSource& source) {
  ++receivedEvents_;
  // An unknown source index does not drop this event, unlike an unknown victim above; the scoring
  // then gets a null jet.
  events.Add(tick + EventDelay, [this, source] { ComputeShipPartDestroyed(source); });
}

void MatchControllerClient::HandleShipDestroyed(std::int32_t tick, const DamageSource& source) {
  ++receivedEvents_;
  events.Add(tick + EventDelay, [this, source] { ComputeShipDestroyed(source); });
}

void MatchControllerClient::HandleRespawnJet(std::int32_t tick, std::int32_t jetIndex) {
  ++receivedEvents_;
  if (!KnownJet(jetIndex, routes::RespawnJet)) return;
  // The jet is looked up when the event runs, not when it arrives, and RespawnJet does nothing for
  // a null one.
  events.Add(tick + EventDelay, [this, jetIndex] { RespawnJet(GetJet(jetIndex), jetIndex); });
}

// Reached in two ways: offline straight from the victim's health component, online from the
// server's delayed event. It writes the kill feed, tells the views and then scores; without a
// victim it does none of these.
void MatchControllerClient::ComputeJetDestroyed(const DamageSource& source, std::int32_t jetIndex) {
  JetSystemsController* killer = GetJet(source.jetIndex);
  JetSystemsController* victim = GetJet(jetIndex);
  if (!victim) return;
  auto nameOf = [](JetSystemsController* jet) {
    DeathLogPlayer p;
    if (!jet) return p;
    if (auto* n = jet->GetComponent<NameComponent>()) p.playerName = n->playerName;
    if (auto* t = jet->GetComponent<TeamComponent>()) p.team = t->team;
    return p;
  };
  // A jet that brought itself down leaves the cause empty, so the feed does not name it as its own
  // killer. The scoring below still gets the killer as it is.
  const DeathLogPlayer cause = killer && killer != victim ? nameOf(killer) : DeathLogPlayer{};
  const DeathLogPlayer target = nameOf(victim);
  views_->AppendKillLog(cause, target, source.damageType);
  HealthComponent* health = victim->GetHealthComponent();
  // The last argument says whether the victim has lives left; a missing health component counts as
  // none.
  views_->OnJetDisabled(jetIndex, target.team, health && health->Lives() > 0);
  // Stays null if no assistant was recorded or if its index names no jet here.
  JetSystemsController* assistant = nullptr;
  if (health)
    if (auto k = health->GetAssistantJetIndex()) assistant = GetJet(*k);
  Match::IncrementScoreKill(killer, assistant, victim, killCount);
}

void MatchControllerClient::ComputeShipPartDestroyed(const DamageSource& source) {
  Match::IncrementScoreTargets(GetJet(source.jetIndex));
}

// If no jet stands behind the source, the cause stays blank but the feed line is still written.
void MatchControllerClient::ComputeShipDestroyed(const DamageSource& source) {
  JetSystemsController* jet = GetJet(source.jetIndex);
  DeathLogPlayer cause;
  if (jet) {
    if (auto* n = jet->GetComponent<NameComponent>()) cause.playerName = n->playerName;
    if (auto* t = jet->GetComponent<TeamComponent>()) cause.team = t->team;
  }
  // The ship is listed under a localized name and as the defenders', whichever side fired.
  views_->AppendKillLog(cause, DeathLogPlayer{LocalizationService::Localize("matchPayload"), Team::Defender},
                        source.damageType);
  Match::IncrementScoreObjectives(jet);
}

void MatchControllerClient::DisableJet(JetSystemsController* jet, std::int32_t jetIndex) {
  if (!jet) return;
  if (auto* health = jet->GetComponent<JetHealthSystem>()) health->Kill();
  // Only the own jet online has rollback running. It is off while the jet is down, and RespawnJet
  // turns it on again under the same condition, so the two tests have to stay alike.
  if (Online() && jetIndex == playerJetIndex) EnableOn<JetRollbackSystem>(jet, false);
}

// The position comes before the revival, so the jet is not alive for a moment at the place where
// it went down. Rollback follows last and starts from the new place.
void MatchControllerClient::RespawnJet(JetSystemsController* jet, std::int32_t jetIndex) {
  if (!jet) return;
  PositionJet(jet, jetIndex);
  if (auto* health = jet->GetComponent<JetHealthSystem>()) health->Revive();
  if (Online() && jetIndex == playerJetIndex) EnableOn<JetRollbackSystem>(jet, true);
}

// Online this is only a request: the jet comes back when the server's respawn event is applied.
// The count goes up at the call, whatever the answer, and ends up in the match results.
void MatchControllerClient::InstantRespawn() {
  ++instantRespawnCount;
  if (Online()) {
    if (router) router->SendEvent(routes::InstantRespawn);
    return;
  }
  // Offline only the cooldown is cut to zero; the respawn itself still comes through
  // OnReviveAllowed.
  if (JetSystemsController* own = playerJet.Get())
    if (HealthComponent* health = own->GetHealthComponent()) health->cooldown = 0.0f;
}

}  // namespace cv
