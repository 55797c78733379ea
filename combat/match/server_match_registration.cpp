/*
 * Builds the server's match from the context it is given and reports the result on the console.
 * BuildServerMatch sets the collision rules, fills the scene options, builds the scene and then
 * puts a reporter beside the controller. The reporter's tick handler steps the physics, and its
 * Update waits for the controller to be done before it prints the winner, a ScoreLine for each jet
 * and the deaths by cause. TeamName and ScoreLine also give usable text when a jet or its
 * components are absent.
 */
#include "combat/match/server_match_registration.h"

#include "combat/convoy/ship.h"
#include "combat/jets/jet_system.h"
#include "combat/match/match_controller_server.h"
#include "combat/match/score_component.h"
#include "combat/match/server_match_scene.h"
#include "combat/match/score_line.h"
#include "match/server/match_context.h"
#include "platform/core/console.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/scene.h"
#include "platform/text/format.h"

namespace cv {

namespace {

// Steps the colliders once per tick and prints the scoreboard (and the
// deaths by cause) once the match is over.
class ServerMatchReporter : public Component {
 public:
  MatchControllerServer* controller = nullptr;
  Clock* clock = nullptr;

 protected:
  void OnEnable() override {
    // The clock has to be set by the time this runs; without one no physics step is subscribed.
    if (clock)
      step_ = EventSubscription<std::int32_t>(clock->OnTick, [](std::int32_t) {
        if (Physics* physics = Physics::Current()) physics->Simulate();
      });
  }
  void OnDisable() override { step_.Reset(); }
  void Update() override {
    // Update keeps being called after the match is done, so printed_ holds the report to a single
    // print.
    if (printed_ || !controller || controller->Status() != MatchStatus::Done) return;
    printed_ = true;
    Console::Log(Format("WINNER {0}", TeamName(controller->Winner())));
    const auto& roster = controller->context.matchInfo.players();
    // Jets and roster entries are paired by index. A jet beyond the roster gets an empty id, which
    // ScoreLine prints as a dash.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(controller->jets.size()); ++i)
      Console::Log(ScoreLine(i, i < roster.size() ? roster[i].id() : std::string(), controller->GetJet(i)));
    // Deaths with no damage type are the ones reported as crashes.
    Console::Log(Format("DEATHS gun={0} missile={1} crash={2}", controller->DeathsBy(DamageType::MachineGun),
                        controller->DeathsBy(DamageType::Missile), controller->DeathsBy(DamageType::None)));
    // The devices' jets and the server's own computer seats apart: both are
    // flown by the same pilot, one over the network on the device's frames.
    for (const bool devices : {true, false})
      Console::Log(Format("DEATHS {0} gun={1} missile={2} crash={3}", devices ? "devices" : "seats",
                          controller->DeathsBy(DamageType::MachineGun, devices),
                          controller->DeathsBy(DamageType::Missile, devices),
                          controller->DeathsBy(DamageType::None, devices)));
  }

 private:
  bool printed_ = false;
  EventSubscription<std::int32_t> step_;
};

}  // namespace

const char* TeamName(Team team) {
  switch (team) {
    case Team::Attacker: return "Attacker";
    case Team::Defender: return "Defender";
    default: return "None";
  }
}

// A null jet or one without a score still gives a complete line, with zeros and the team "None",
// so the fields stay the same for a line-by-line comparison.
std::string ScoreLine(std::int32_t jetIndex, const std::string& id, JetSystemsController* jet) {
  const ScoreComponent* s = jet ? jet->GetComponent<ScoreComponent>() : nullptr;
  const TeamComponent* t = jet ? jet->GetComponent<TeamComponent>() : nullptr;
  return Format("SCORE jet={0} id={1} team={2} kills={3} deaths={4} assists={5} targets={6} objectives={7}", jetIndex,
                id.empty() ? std::string("-") : id, TeamName(t ? t->team : Team::None), s ? s->Kills() : 0,
                s ? s->Deaths() : 0, s ? s->Assists() : 0, s ? s->Targets() : 0, s ? s->Objectives() : 0);
}

void BuildServerMatch(Scene& scene, const MatchContext& context) {
  // Echoes are struck by bullets only: never by the jets they trail.
  if (Physics* physics = Physics::Current()) {
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Plane);
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Echo);
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Default);
  }
  ServerMatchSceneOptions options;
  // Replaces the default of eight jets, so each jet has a roster entry. Options not set here, such
  // as the ship count and lives, keep their defaults.
  options.jetCount = context.matchInfo.players_size();
  // The documents the match server received with the roster.
  options.config = context.matchConfig;
  options.context = context;
  MatchControllerServer* controller = BuildServerMatchScene(scene, options);
  auto* reporter = controller->gameObject()->AddComponent<ServerMatchReporter>();
  // The reporter keeps plain pointers to the controller and its clock, so both must outlive its
  // last tick and Update.
  reporter->controller = controller;
  reporter->clock = controller->clock;
}

}  // namespace cv
