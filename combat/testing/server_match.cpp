/*
 * Assembles a complete server match from a setup and runs it frame by frame. The constructor
 * enables the router on the counting wire, creates the runtime and physics, fills the options with
 * one player per jet, and loads a scene whose builder hands back the controller. Step then drives
 * everything, and the wire adds up the bytes sent.
 */
#include "combat/testing/server_match.h"

#include "combat/data/jet_tuning_data.h"
#include "match/net/net_time.h"
#include "match/server/match_context.h"

namespace cv::testing {
namespace {

constexpr const char* kSceneName = "TestingServerMatch";

// What a player takes into a match with the default loadouts.
void GiveDefaultLoadout(protos::MatchPlayer& player) {
  const MissileConfig missiles;
  for (const Missile* kind : {&missiles.Fast, &missiles.Strong, &missiles.Tracking}) {
    protos::Consumable* c = player.add_missiles();
    c->set_itemid(kind->Id);
    c->set_amount(missiles.MaxPerMatch);
  }
  const FlareConfig flares;
  protos::Consumable* c = player.add_countermeasures();
  c->set_itemid(flares.ConsumableId);
  c->set_amount(flares.MaxPerMatch);
}

}  // namespace

// Answers every call with an already completed task holding an empty EndMatchResponse, so nothing
// waits on a network.
Task<std::string> ServerMatch::AcceptingBackend::RpcBytes(const std::string&, const std::string&, std::string) {
  return Task<std::string>::FromResult(protos::EndMatchResponse().SerializeAsString());
}

ServerMatch::ServerMatch(const ServerMatchSetup& setup) : random_(setup.seed) {
  router_.SetTransport(&wire_);
  router_.OnEnable();
  NetTime::Reset();
  runtime_ = std::make_unique<Runtime>(Runtime::ClockKind::Manual);
  physics_ = std::make_unique<Physics>();
  MatchContext& context = options_.context;
  context.router = &router_;
  context.velmoraServer = &backend_;
  context.matchStartTimestamp = 0;
  for (std::int32_t i = 0; i < setup.jets; ++i) {
    protos::MatchPlayer* p = context.matchInfo.add_players();
    p->set_attacker(i % 2 == 0);
    p->set_aircraftid("aircraft_a");
    if (setup.defaultLoadouts) GiveDefaultLoadout(*p);
  }
  options_.jetCount = setup.jets;
  options_.convoyEta = setup.convoyEta;
  options_.lives = setup.lives;
  options_.random = &random_;
  // The builder captures this and reads options_ when it runs, so the options must be complete
  // before the scene is loaded.
  SceneManager::RegisterScene(kSceneName, [this](Scene& scene) { controller_ = BuildServerMatchScene(scene, options_); });
  SceneManager::LoadScene(kSceneName);
}

// The physics and the runtime go while the router is still enabled. The scene is unregistered
// because its builder holds a pointer to this object.
ServerMatch::~ServerMatch() {
  physics_.reset();
  runtime_.reset();
  router_.OnDisable();
  SceneManager::UnregisterAll();
}

void ServerMatch::Step() {
  // A frame is 0.025 s of manual time, so 40 steps make one second of the match however fast they
  // run.
  runtime_->Step(kFrame);
  physics_->Simulate();
}

}  // namespace cv::testing
