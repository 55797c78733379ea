/*
 * Runs the server's match in process, with a fake transport for the network and a recording
 * backend for the RPCs, and checks what the devices and the backend would see. The fixture fills a
 * match context, Build copies it into a freshly loaded scene, and Frames steps that scene. The
 * first frame starts the match, because the agreed time is already due. Changes to the roster,
 * peers or configuration therefore have to come before Build, while backend answers can still be
 * set until the call that uses them. Tests then read jet components, sent datagrams and recorded
 * calls.
 */
#include "combat/match/match_controller_server.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "combat/ai/jet_ai_system.h"
#include "combat/assembly/missile_template.h"
#include "combat/convoy/ship.h"
#include "combat/health/consumable_system.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/sync/jet_sync.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/jet_flare_system.h"
#include "combat/weapons/missile_reload_component.h"
#include "get_match_info.pb.h"
#include "combat/weapons/jet_missile_system.h"
#include "match/net/echo_system.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/weapons/guns.h"
#include "combat/match/score_component.h"
#include "combat/match/server_match_registration.h"
#include "combat/match/server_match_scene.h"
#include "instant_respawn.pb.h"
#include "match/net/input_remote_system.h"
#include "match/net/models.h"
#include "match/net/net_time.h"
#include "match/net/router.h"
#include "match/server/match_context.h"
#include "match/server/velmora_server.h"
#include "match/testing/fake_transport.h"
#include "shell/log/logger.h"
#include "platform/core/console.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using testing::FakeConnection;
using testing::FakeTransport;

// The backend of the test: records every call, answers "endMatch" with the
// lootboxes given.
class RecordingBackend final : public IVelmoraServer {
 public:
  // One call as the match made it; payload holds the serialized protobuf arguments, which tests
  // parse back into the message type of that method.
  struct Call {
    std::string method;
    std::string payload;
  };
  // Answers with tasks that are already complete, so a test can read calls and the effects of the
  // answer right after the action, without stepping frames. The call is recorded before the
  // failure check, so a failed call counts too. Methods other than "endMatch" get an empty
  // payload.
  Task<std::string> RpcBytes(const std::string& remote, const std::string& method, std::string payload) override {
    EXPECT_EQ(remote, "matchRemote");
    calls.push_back({method, payload});
    // The text matters: the cheat test looks for "backend down" in the log.
    if (fail) return Task<std::string>::FromException(std::make_exception_ptr(velmora::ClusterError("backend down")));
    if (method == "endMatch") return Task<std::string>::FromResult(endMatchAnswer.SerializeAsString());
    return Task<std::string>::FromResult(std::string());
  }
  std::vector<Call> calls;
  // Serialized when "endMatch" arrives, so lootboxes have to be added before the match ends.
  protos::EndMatchResponse endMatchAnswer;
  bool fail = false;
};

// Finds the text by a case-sensitive byte search through whole datagrams, not by decoding them. It
// thus matches payload text as well, which lets tests look for a lootbox id such as "box_gold",
// but a short word could match inside a longer route.
bool SentRoute(const std::vector<testing::SentDatagram>& sent, std::string_view route) {
  return std::any_of(sent.begin(), sent.end(), [&](const testing::SentDatagram& d) {
    return std::search(d.bytes.begin(), d.bytes.end(), route.begin(), route.end()) != d.bytes.end();
  });
}

// Builds a roster entry with no missiles, upgrades or consumables; a test that needs them adds
// them to the entry before Build.
protos::MatchPlayer Entry(std::string id, bool attacker, std::string aircraft = "aircraft_a") {
  protos::MatchPlayer p;
  p.set_id(std::move(id));
  p.set_name("seat");
  p.set_attacker(attacker);
  p.set_aircraftid(std::move(aircraft));
  return p;
}

// Holds one match with six seats: p1 and p2 connected in seats 0 and 1, computer pilots in seats 2
// to 5. Attackers sit in the even seats and defenders in the odd ones, and the damage sources used
// in the tests rely on that numbering.
class MatchControllerServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Network time is static, so it would otherwise carry over from the test that ran before.
    NetTime::Reset();
    router = &routerObject;
    router->SetTransport(&transport);
    // The router is a plain member and not part of a scene, so it is enabled by hand, once its
    // transport is set.
    router->OnEnable();
    context.router = router;
    context.velmoraServer = &backend;
    context.matchStartTimestamp = 0;  // already due
    // Two humans (an attacker on aircraft_b, a defender), four computer seats.
    *context.matchInfo.add_players() = Entry("p1", true, "aircraft_b");
    *context.matchInfo.add_players() = Entry("p2", false);
    // Both ways to mark a seat without a player are covered: seat 2 has an empty id, seats 3 to 5
    // have kEmptyPlayerId. With i from 0 to 3, the even values make seats 2 and 4 attackers and
    // the odd ones make seats 3 and 5 defenders.
    for (int i = 0; i < 4; ++i) *context.matchInfo.add_players() = Entry(i == 0 ? "" : std::string(kEmptyPlayerId), i % 2 == 0);
    // Peers run parallel to the roster: peer i belongs to entry i. The resize leaves seats 2 to 5
    // with default peers, which have no connection.
    context.peers.resize(6);
    context.peers[0] = Peer(c1->Connection());
    context.peers[1] = Peer(c2->Connection());
  }

  // Overwrites jetCount, random and context in the caller's options and leaves the rest as given.
  // The scene callback assigns controller and captures options by reference; it runs inside
  // LoadScene, so controller is set when Build returns.
  MatchControllerServer* Build(ServerMatchSceneOptions options = {}) {
    // Has to match the six roster entries and peers, since jet i flies roster entry i.
    options.jetCount = 6;
    options.random = &random;
    options.context = context;
    SceneManager::RegisterScene("TestMatchScene", [&](Scene& scene) { controller = BuildServerMatchScene(scene, options); });
    SceneManager::LoadScene("TestMatchScene", LoadSceneMode::Additive);
    return controller;
  }
  // A frame is 0.025 s, so 40 frames make one second of match time. Physics is simulated once
  // after each step, keeping both at the same rate.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      runtime.Step(0.025);
      physics.Simulate();
    }
  }
  // Reads through controller, so it can be used only after a scene has been built.
  JetSystemsController* Jet(int i) { return controller->GetJet(i); }

  // The network and the backend outlive the scene the runtime tears down.
  FakeTransport transport;
  Router routerObject;
  RecordingBackend backend;
  // Shared ownership keeps the connection's own list of sent datagrams readable after the player
  // has been dropped.
  std::shared_ptr<FakeConnection> c1 = std::make_shared<FakeConnection>(1);
  std::shared_ptr<FakeConnection> c2 = std::make_shared<FakeConnection>(2);
  Runtime runtime;
  Physics physics;
  Router* router = nullptr;
  // The fixed seed makes the random draws of the scene repeat from run to run.
  RandomSource random{11};
  MatchContext context;
  MatchControllerServer* controller = nullptr;
};

TEST_F(MatchControllerServerTest, StartSetsUpSeatsByRoleAndPartHealthFromTheDefenders) {
  Build();
  ASSERT_EQ(controller->Status(), MatchStatus::Preparing);
  // One frame is enough to leave Preparing, because the start time of 0 has passed.
  Frames(1);
  ASSERT_EQ(controller->Status(), MatchStatus::Ongoing);
  EXPECT_TRUE(controller->IsHumanSlot(0));
  EXPECT_TRUE(controller->IsHumanSlot(1));
  EXPECT_FALSE(controller->IsHumanSlot(2));
  EXPECT_TRUE(Jet(0)->GetComponent<InputRemoteSystem>()->enabled());
  EXPECT_FALSE(Jet(0)->GetComponent<JetAISystem>()->enabled());
  EXPECT_TRUE(Jet(3)->GetComponent<JetAISystem>()->enabled());
  EXPECT_FALSE(Jet(3)->GetComponent<InputRemoteSystem>()->enabled());
  EXPECT_EQ(Jet(0)->GetTeamComponent()->team, Team::Attacker);
  EXPECT_EQ(Jet(1)->GetTeamComponent()->team, Team::Defender);
  // p1 flies aircraft_b, whose maximum differs from the 100 of aircraft_a, so a jet set up from
  // the wrong roster entry would show here.
  EXPECT_EQ(Jet(0)->GetHealthComponent()->MaxHealth(), 160.0f);
  EXPECT_EQ(Jet(0)->GetHealthComponent()->Lives(), 3);
  // The only human defender flies aircraft_a (Durability 100): every part
  // of every ship gets that, whatever the attackers fly.
  for (const Ref<Ship>& ship : controller->ships)
    for (const Ref<ShipPart>& part : ship->parts) EXPECT_EQ(part->healthComponent->MaxHealth(), 100.0f);
}

// A match jet is built once: one of each system, each with the scene's records.
TEST_F(MatchControllerServerTest, EveryJetHasEachSystemOnceWithTheScenesData) {
  Build();
  Frames(1);
  auto* assets = controller->GetComponent<ServerMatchAssets>();
  ASSERT_NE(assets, nullptr);
  for (int i = 0; i < 6; ++i) {
    GameObject* jet = Jet(i)->gameObject();
    SCOPED_TRACE(i);
    EXPECT_EQ(jet->GetComponents<JetHealthSystem>().size(), 1u);
    EXPECT_EQ(jet->GetComponents<ConsumableSystem>().size(), 1u);
    EXPECT_EQ(jet->GetComponents<JetSyncSystem>().size(), 1u);
    EXPECT_EQ(jet->GetComponents<JetRemoteSystem>().size(), 1u);
    EXPECT_EQ(jet->GetComponents<EchoSystem>().size(), 1u);
    EXPECT_EQ(jet->GetComponents<JetAISystem>().size(), 1u);
    // These checks compare addresses, not values: the jets have to point at the one set of records
    // held by ServerMatchAssets, on the controller's own object, rather than at copies.
    EXPECT_EQ(jet->GetComponent<JetHealthSystem>()->jetHealthData, &assets->health);
    EXPECT_EQ(jet->GetComponent<JetMissileSystem>()->missileData, &assets->missiles);
    EXPECT_EQ(jet->GetComponent<JetFlareSystem>()->flareData, &assets->flares);
    EXPECT_EQ(jet->GetComponent<EnhancementComponent>()->enhancementData, &assets->enhancements);
    EXPECT_EQ(jet->GetComponent<JetAISystem>()->enemyBehaviourData, &assets->behaviour);
    EXPECT_EQ(assets->weapons.missilePrefab, MissileTemplate::DefaultName);
  }
}

// Destroyed, a jet stays down for TimeToRespawn; meanwhile nothing kills it
// again, and the server counts one kill.
TEST_F(MatchControllerServerTest, ADestroyedJetRespawnsAfterTimeToRespawnAndIsKilledOnce) {
  ServerMatchSceneOptions options;
  // Two seconds are 80 frames, so the checks below can sit clearly on either side of the respawn.
  options.author = [](ServerMatchAssets& assets) { assets.health.MutableConfig().TimeToRespawn = 2.0f; };
  Build(options);
  Frames(1);
  HealthComponent* health = Jet(1)->GetHealthComponent();
  // The source names jet 2, an attacker, as the killer. 1000 is far above the 100 health of
  // aircraft_a, so one hit destroys the jet.
  health->Damage({2, DamageType::MachineGun}, 1000.0f);
  ASSERT_TRUE(health->reviving);
  Frames(40);  // one second
  EXPECT_TRUE(health->reviving) << "revived before TimeToRespawn";
  EXPECT_TRUE(Jet(1)->GetComponent<PhysicsComponent>()->paused);
  // Healing first makes the second hit meaningful: if the heal took effect on a jet that is down,
  // the next 1000 damage would destroy it again and raise the kill count to 2.
  health->Heal(5000.0f);
  health->Damage({2, DamageType::MachineGun}, 1000.0f);
  EXPECT_EQ(Match::ScoreOf(Jet(2))->Kills(), 1) << "a dead jet was killed again";
  EXPECT_EQ(Match::ScoreOf(Jet(1))->Deaths(), 1);
  // Together with the 40 frames above this makes 85 frames, or 2.125 s, just past the 2 s delay.
  Frames(45);
  EXPECT_FALSE(health->reviving);
  EXPECT_FALSE(Jet(1)->GetComponent<PhysicsComponent>()->paused);
  EXPECT_FLOAT_EQ(health->Health(), health->MaxHealth());
  // One of the three starting lives is spent, and the refused second hit costs none.
  EXPECT_EQ(health->Lives(), 2);
  EXPECT_TRUE(SentRoute(transport.sent, "respawnJet"));
}

// The embedded backend's roster and configuration, as `make run` plays them:
// every seat has its missiles and flares, and a winner's result is scored.
TEST_F(MatchControllerServerTest, TheEmbeddedRosterArmsEverySeatAndScoresTheResult) {
  protos::GetMatchInfoArgs request;
  request.set_matchid("p1,p2");
  protos::GetMatchInfoResponse answer;
  ASSERT_TRUE(answer.ParseFromString(
      EmbeddedVelmoraServer::Answer("matchRemote", "getMatchInfo", request.SerializeAsString())));
  // Replaces the fixture's roster but keeps its peers, so the answer has to seat p1 and p2 at
  // indices 0 and 1 for their connections to fit.
  context.matchInfo = answer.matchinfo();
  ServerMatchSceneOptions options;
  options.config = answer.config();
  Build(options);
  Frames(1);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Jet(i)->GetComponent<FlareComponent>()->amount, 5);
    EXPECT_EQ(Jet(i)->GetComponent<MissileReloadComponent>()->slots.size(), 3u);
  }
  // Ends the match directly, without waiting for the convoy; the report is recorded before the
  // call returns, so no frame is needed.
  controller->EndMatch(Team::Defender);
  protos::EndMatchArgs report;
  ASSERT_TRUE(report.ParseFromString(backend.calls.at(0).payload));
  EXPECT_TRUE(report.players(1).haswon());
  EXPECT_GT(report.players(1).xpgain(), 0) << "defenders secured the whole convoy";
  EXPECT_EQ(report.players(0).softcurrencygain(), 100);
}

TEST_F(MatchControllerServerTest, AMatchFromStartToArrivalReportsAndHandsTheLootbox) {
  ServerMatchSceneOptions options;
  options.convoyEta = 4.0f;  // the convoy arrives after 160 ticks: defenders win
  // Lootboxes by reported player: none for p1, one for p2, one beyond the list.
  backend.endMatchAnswer.add_lootboxes();
  auto* box = backend.endMatchAnswer.add_lootboxes();
  box->set_lootboxid("box_gold");
  box->set_quality("gold");
  // Only two players are reported, so this third box has no owner and has to be dropped, neither
  // sent to a connection nor broadcast.
  backend.endMatchAnswer.add_lootboxes()->set_lootboxid("nobody");
  Build(options);
  Frames(1);
  ASSERT_EQ(controller->Status(), MatchStatus::Ongoing);
  // A kill along the way: bot 2 (attacker) destroys p2 (defender).
  Jet(1)->GetHealthComponent()->Damage({2, DamageType::MachineGun}, 1000.0f);
  EXPECT_EQ(Match::ScoreOf(Jet(2))->Kills(), 1);
  EXPECT_TRUE(Match::ScoreOf(Jet(2))->firstKill);
  EXPECT_EQ(Match::ScoreOf(Jet(1))->Deaths(), 1);
  EXPECT_TRUE(SentRoute(transport.sent, "jetDestroyed"));

  // With the frame above this makes 171, past the 160 the convoy needs.
  Frames(170);
  ASSERT_EQ(controller->Status(), MatchStatus::Done);
  ASSERT_EQ(backend.calls.size(), 1u);
  EXPECT_EQ(backend.calls[0].method, "endMatch");
  protos::EndMatchArgs report;
  ASSERT_TRUE(report.ParseFromString(backend.calls[0].payload));
  ASSERT_EQ(report.players_size(), 2);  // the human seats only
  EXPECT_EQ(report.players(0).id(), "p1");
  EXPECT_FALSE(report.players(0).haswon());
  // The tier comes from the aircraft flown: aircraft_b is tier 2, and p2's aircraft_a below is
  // tier 1.
  EXPECT_EQ(report.players(0).parameters().aircraftusedtier(), 2);
  EXPECT_EQ(report.players(1).id(), "p2");
  EXPECT_TRUE(report.players(1).haswon());
  EXPECT_EQ(report.players(1).parameters().aircraftusedtier(), 1);
  EXPECT_EQ(report.players(0).hardcurrencygain(), 0);

  EXPECT_FALSE(SentRoute(c1->sent, "giveLootbox"));
  ASSERT_TRUE(SentRoute(c2->sent, "giveLootbox"));
  EXPECT_TRUE(SentRoute(c2->sent, "box_gold"));
  EXPECT_EQ(c2->sent.back().mode, DeliveryMode::ReliableOrdered);
  // Broadcasts land in the transport's list, messages to one peer in that connection's list. A
  // lootbox must appear only in the latter, or other players would be told of it.
  EXPECT_FALSE(SentRoute(transport.sent, "giveLootbox"));

  // The devices are told the end after every match event before it.
  auto sentAt = [&](std::string_view route) {
    // Gives the index of the first datagram with the route, or -1 if there is none. The signed
    // type keeps that -1 below each real index in the comparisons.
    for (std::size_t i = 0; i < transport.sent.size(); ++i)
      if (SentRoute({transport.sent[i]}, route)) return static_cast<std::int64_t>(i);
    return static_cast<std::int64_t>(-1);
  };
  ASSERT_GE(sentAt("matchEnded"), 0);
  EXPECT_GT(sentAt("matchEnded"), sentAt("jetDestroyed"));
  EXPECT_EQ(controller->Winner(), Team::Defender);
  EXPECT_EQ(controller->DeathsBy(DamageType::MachineGun), 1);
  // p2 flies from a device: its death counts there, not among the computer seats.
  EXPECT_EQ(controller->DeathsBy(DamageType::MachineGun, true), 1);
  EXPECT_EQ(controller->DeathsBy(DamageType::MachineGun, false), 0);

  // Done: no second report, and nothing scores any more.
  Jet(0)->GetHealthComponent()->Damage({3, DamageType::MachineGun}, 1000.0f);
  EXPECT_EQ(Match::ScoreOf(Jet(3))->Kills(), 0);
  Frames(10);
  EXPECT_EQ(backend.calls.size(), 1u);
}

// The computer seats fly for real: lift from the start, the wings level
// after every manoeuvre, few crashes, and they hit what they shoot at.
TEST_F(MatchControllerServerTest, ComputerPilotsStayAirborneAndFight) {
  // Missiles go into the roster before Build copies it; entries from the fixture have none, and
  // the launch count below would stay at 0.
  for (auto& seat : *context.matchInfo.mutable_players()) {
    auto* missiles = seat.add_missiles();
    missiles->set_itemid("missile_fast");
    missiles->set_amount(3);
  }
  Build();
  // The jets are assembled while the scene loads, before they wake: their
  // top speed must still be fixed at set-up (no top speed, no lift).
  const float clamp = GameUtils::MaxVelocityToJetThrustClamp(3000.0f);
  // This is the speed at which v = (v + clamp) * 0.95 settles: 0.05 v = 0.95 clamp, so v is 19
  // times the clamp. It is checked before the first frame, when only scene loading has run.
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(Jet(i)->GetComponent<PhysicsComponent>()->maxSpeed, clamp * 0.95f / 0.05f);

  int crashes = 0, hits = 0, shots = 0, launches = 0;
  std::vector<EventToken> tokens;
  // Only the computer seats are watched; no input ever arrives for seats 0 and 1 here.
  for (int i = 2; i < 6; ++i) {
    Jet(i)->GetComponent<JetMissileSystem>()->OnShot.Add([&launches](MissileComponent*, std::int32_t) { ++launches; });
    Jet(i)->GetHealthComponent()->OnDamaged.Add([&crashes, i](const DamageSource& source, float) {
      if (source.jetIndex == i) ++crashes;  // a crash is credited to the jet itself
    });
    Jet(i)->GetComponent<MachineGunSystem>()->OnShot.Add([&shots](BulletComponent*) { ++shots; });
    Jet(i)->GetComponent<MachineGunSystem>()->OnBulletHit.Add([&hits] { ++hits; });
  }
  int airborne = 0, samples = 0;
  for (int second = 0; second < 90; ++second) {
    // Samples once per second for 90 seconds, which gives at most 360 samples from the four jets.
    Frames(40);
    for (int i = 2; i < 6; ++i) {
      const auto* physics = Jet(i)->GetComponent<PhysicsComponent>();
      // A paused jet is down and waiting to respawn, so it would wrongly count as not airborne.
      if (physics->paused) continue;
      ++samples;
      airborne += physics->airSupport > 0.5f && Jet(i)->transform()->position().y > 20.0f;
    }
  }
  EXPECT_LE(crashes, 2);
  // Multiplies before dividing to keep the integer arithmetic exact enough: 360 samples need 324
  // airborne. With no samples this would hold trivially, but the shot and hit counts below would
  // then fail.
  EXPECT_GE(airborne, samples * 9 / 10);
  EXPECT_GT(shots, 100);
  EXPECT_GE(hits, 3);
  EXPECT_GT(launches, 0) << "the pilots never fired their missiles";
}

TEST_F(MatchControllerServerTest, ALeavingPlayerIsFlownByThePilotAndStillReported) {
  Build();
  Frames(1);
  // The handover happens while the drop is being reported, so the checks follow without another
  // frame.
  transport.Drop(c1);
  EXPECT_TRUE(Jet(0)->GetComponent<JetAISystem>()->enabled());
  EXPECT_FALSE(Jet(0)->GetComponent<InputRemoteSystem>()->enabled());
  EXPECT_TRUE(SentRoute(transport.sent, "playerDisconnected"));
  // The first lootbox goes to the first reported player, which is still p1 although the connection
  // is gone.
  backend.endMatchAnswer.add_lootboxes()->set_lootboxid("box_left");
  controller->EndMatch(Team::Attacker);
  protos::EndMatchArgs report;
  ASSERT_TRUE(report.ParseFromString(backend.calls.at(0).payload));
  ASSERT_EQ(report.players_size(), 2);
  EXPECT_TRUE(report.players(0).haswon());
  EXPECT_TRUE(SentRoute(c1->sent, "giveLootbox"));  // sent to the closed connection too
}

// The backend books a match only for every human seat of its roster: one
// who never came is reported too, with nothing earned and no win.
TEST_F(MatchControllerServerTest, APlayerWhoNeverCameIsReportedWithNothingEarned) {
  // A default peer has no connection, while the roster entry keeps the id p2. The report has to go
  // by that id, not by who was connected.
  context.peers[1] = Peer();
  Build();
  Frames(1);
  controller->EndMatch(Team::Defender);
  protos::EndMatchArgs report;
  ASSERT_TRUE(report.ParseFromString(backend.calls.at(0).payload));
  ASSERT_EQ(report.players_size(), 2);
  EXPECT_EQ(report.players(0).id(), "p1");
  EXPECT_EQ(report.players(1).id(), "p2");
  EXPECT_FALSE(report.players(1).haswon());
  EXPECT_EQ(report.players(1).xpgain(), 0);
  EXPECT_EQ(report.players(1).softcurrencygain(), 0);
  EXPECT_TRUE(report.players(1).usedconsumables().empty());
}

TEST_F(MatchControllerServerTest, InstantRespawnOnlyForAJetWaitingToRevive) {
  Build();
  Frames(1);
  const std::string route = "instantRespawn";
  auto request = [&](const std::shared_ptr<FakeConnection>& from) {
    // One router plays both sides: it writes the request as a device would, and the same bytes are
    // then delivered as if they came from the given connection. The last datagram has to be taken
    // at once, before another send follows it.
    router->Send(route, DeliveryMode::ReliableUnordered);  // writes the datagram into transport.sent
    transport.Deliver(from, transport.sent.back().bytes);
  };
  request(c2);
  EXPECT_TRUE(backend.calls.empty());  // alive: no backend call

  Jet(1)->GetHealthComponent()->Damage({3, DamageType::Missile}, 1000.0f);
  ASSERT_TRUE(Jet(1)->GetHealthComponent()->reviving);
  request(c2);
  ASSERT_EQ(backend.calls.size(), 1u);
  EXPECT_EQ(backend.calls[0].method, "instantRespawn");
  protos::InstantRespawnArgs args;
  ASSERT_TRUE(args.ParseFromString(backend.calls[0].payload));
  EXPECT_EQ(args.playerid(), "p2");
  // No frame has run since the hit, so the revival comes from the backend's answer and not from
  // the respawn timer.
  EXPECT_FALSE(Jet(1)->GetHealthComponent()->reviving);
  EXPECT_TRUE(SentRoute(transport.sent, "respawnJet"));
}

TEST_F(MatchControllerServerTest, EndMatchCheatOnlyWhenEnabledAndFailuresAreLogged) {
  Build();
  Frames(1);
  EXPECT_FALSE(router->HasRoute("endMatch"));
  SceneManager::UnloadScene("TestMatchScene");
  // A step of zero length lets the unload finish without advancing time, so the first match is
  // gone before the second registers its routes on the same router.
  runtime.Step(0.0);

  ServerMatchSceneOptions cheats;
  cheats.cheatsEnabled = true;
  // Set before the cheat arrives, so that the report to the backend fails.
  backend.fail = true;
  Build(cheats);
  Frames(1);
  ASSERT_TRUE(router->HasRoute("endMatch"));
  // The payload true asks for a win of the attackers.
  router->Send("endMatch", Models::Bool(true), DeliveryMode::ReliableUnordered);
  Logger::Install(std::make_shared<ConsoleLogger>());
  ScopedConsoleCapture console;
  transport.Deliver(c1, transport.sent.back().bytes);
  // The logger is global, so it is removed once the delivery that should log has run.
  Logger::Install(nullptr);
  EXPECT_EQ(controller->Status(), MatchStatus::Done);
  EXPECT_TRUE(c2->disconnected);   // everyone but the sender
  EXPECT_FALSE(c1->disconnected);
  EXPECT_TRUE(console.Contains("Could not notify match end: backend down"));
  EXPECT_FALSE(SentRoute(c1->sent, "giveLootbox"));
}

// The documents the match server stored with the roster tune the scene the
// registration builds: records by their keys, catalogues included; a record
// that does not fit is logged and keeps its authored value.
TEST_F(MatchControllerServerTest, TheRostersConfigurationTunesTheRegisteredScene) {
  Logger::Install(std::make_shared<ConsoleLogger>());
  ScopedConsoleCapture console;
  // The records are deliberately partial: fields left out, such as DefenderScorePerKill, have to
  // keep their defaults. "BotBehaviour" holds a string where a record is expected, which triggers
  // the logged failure.
  context.matchConfig = R"({
    "Convoys": {"StartingEta": 25, "PartCount": 2},
    "Scores": {"AttackerScorePerKill": 40, "MatchFinishedSoftCurrencyReward": 150},
    "PlayerHealth": {"Lives": 2},
    "BotBehaviour": "not a record",
    "Enhancements": [{"ConsumableId": "heal_small", "Type": "heal", "Modifier": 30, "EffectTime": 5}],
    "Aircrafts": {"aircraft_a": {"Tier": 1, "PrefabIdentifier": "jet_model",
                                 "BaseAttributes": {"Durability": 250, "Speed": 3000, "Maneuverability": 1},
                                 "Upgrades": {"fuselage": [{"AttributesIncrement": {"DurabilityIncrease": 10}}]}}}
  })";
  // Goes through BuildServerMatch instead of the fixture's Build, so that the stored configuration
  // is parsed. It hands back no controller, hence the search below.
  SceneManager::RegisterScene("ConfiguredMatchScene", [this](Scene& scene) { BuildServerMatch(scene, context); });
  ASSERT_TRUE(SceneManager::LoadScene("ConfiguredMatchScene", LoadSceneMode::Additive));
  // Cleared first, so that a failed search is caught by the assertion instead of leaving an older
  // pointer in place.
  controller = nullptr;
  for (int i = 0; i < SceneManager::sceneCount(); ++i)
    for (GameObject* object : SceneManager::GetSceneAt(i)->GetRootGameObjects())
      if (auto* c = object->GetComponent<MatchControllerServer>()) controller = c;
  ASSERT_NE(controller, nullptr);
  auto* assets = controller->GetComponent<ServerMatchAssets>();
  ASSERT_NE(assets, nullptr);

  EXPECT_FLOAT_EQ(assets->ships.StartingEta(), 25.0f);
  ASSERT_EQ(controller->ships.size(), 2u);
  EXPECT_EQ(controller->ships[0]->parts.size(), 2u);
  // The controller has to point at the configured record itself; the address is compared because a
  // copy could hold equal values.
  EXPECT_EQ(controller->scores, &assets->scores.RemoteConfig());
  EXPECT_EQ(controller->scores->AttackerScorePerKill, 40);
  EXPECT_EQ(controller->scores->MatchFinishedSoftCurrencyReward, 150);
  EXPECT_EQ(controller->scores->DefenderScorePerKill, Scores{}.DefenderScorePerKill);
  EXPECT_EQ(assets->health.Lives(), 2);
  EXPECT_FALSE(assets->behaviour.Fetched());
  EXPECT_TRUE(console.Contains("Could not load BotBehaviour"));
  ASSERT_NE(assets->enhancements.GetEnhancementById("heal_small"), nullptr);
  EXPECT_EQ(assets->enhancements.GetEnhancementById("heal_small")->EnhancementType(), EnhancementType::Heal);
  // The catalogue now holds aircraft_a only: the roster's aircraft_b falls
  // back to it. Its first upgrade entry is level 1.
  ASSERT_EQ(assets->catalogue.aircraftData.Aircrafts().size(), 1u);
  const Aircraft* aircraft = assets->catalogue.aircraftData.GetAircraftById("aircraft_a");
  ASSERT_NE(aircraft, nullptr);
  ASSERT_EQ(aircraft->Upgrades.at("fuselage").size(), 1u);
  EXPECT_EQ(aircraft->Upgrades.at("fuselage")[0].Level, 1);
  EXPECT_FLOAT_EQ(aircraft->Upgrades.at("fuselage")[0].AttributesIncrement.DurabilityIncrease, 10.0f);
  EXPECT_TRUE(console.Contains("Jet 0 keeps the default aircraft"));
  Frames(1);
  // The value is 250, not 260: the roster entry names no upgrades, so the 10 extra durability of
  // fuselage level 1 is not added. Jet 0 gets it through the fallback from aircraft_b.
  EXPECT_EQ(Jet(0)->GetHealthComponent()->MaxHealth(), 250.0f);
  EXPECT_EQ(Jet(0)->GetHealthComponent()->Lives(), 2);
  Logger::Install(nullptr);
}

}  // namespace
}  // namespace cv
