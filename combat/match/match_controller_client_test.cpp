#include "combat/match/match_controller_client.h"

#include <gtest/gtest.h>

#include "shell/log/logger.h"
#include "shell/log/match_analytics.h"
#include "combat/assembly/device_jet_model.h"
#include "combat/health/consumable_system.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/jet_system.h"
#include "combat/match/device_match_scene.h"
#include "combat/match/score_component.h"
#include "combat/sync/jet_rollback.h"
#include "combat/sync/jet_sync.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/animation_system.h"
#include "combat/visuals/scene_effects.h"
#include "combat/weapons/jet_missile_system.h"
#include "match/net/net_time.h"
#include "platform/core/console.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

protos::MatchInfo Roster(std::initializer_list<const char*> ids) {
  protos::MatchInfo info;
  bool attacker = true;
  for (const char* id : ids) {
    auto* p = info.add_players();
    p->set_id(id);
    p->set_name(std::string("pilot-") + id);
    p->set_aircraftid("aircraft_a");
    p->set_attacker(attacker);
    attacker = !attacker;
  }
  return info;
}

struct Views : IMatchClientViews {
  std::vector<std::string> log;
  std::vector<std::int32_t> quits;
  void AppendKillLog(const DeathLogPlayer& cause, const DeathLogPlayer& target, DamageType) override {
    log.push_back(cause.playerName + ">" + target.playerName);
  }
  void SetPlayerQuitMatch(std::int32_t jetIndex) override { quits.push_back(jetIndex); }
};

// A practice match on the manual clock, with the wall clock in the test's
// hands: the start comes when the test moves `now`.
class DeviceControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::Install(std::make_shared<ConsoleLogger>());
    NetTime::Reset();
    NetTime::SetUnixTimeSource([this] { return now; });
    MatchAnalytics::Install([this](const std::string& name, const MatchAnalytics::Parameters&) { analytics.push_back(name); });
  }
  void TearDown() override {
    MatchAnalytics::Install(nullptr);
    runtime.reset();
    Logger::Install(nullptr);
    NetTime::SetUnixTimeSource(nullptr);
    NetTime::Reset();
  }

  MatchControllerClient* Build(std::initializer_list<const char*> ids, const std::string& playerId) {
    matchData.matchType = MatchType::Offline;
    matchData.matchInfo = Roster(ids);
    DeviceMatchSceneOptions options;
    options.shipCount = 1;
    options.config = config;
    SceneManager::RegisterScene("TestDeviceMatch", [&](Scene& scene) {
      controller = BuildDeviceMatchScene(scene, matchData, playerId, options);
    });
    SceneManager::LoadScene("TestDeviceMatch", LoadSceneMode::Additive);
    controller->matchOfflineStartDelay = 0;
    controller->Initialize(&views, {playerId, "PT"});
    runtime->Step(0.0);
    return controller;
  }

  // Frames at the given tick (the clock never moves back).
  void FrameAt(std::int32_t tick) {
    NetTime::tick = tick;
    NetTime::time = static_cast<float>(tick) * Clock::DeltaTime;
    runtime->Step(0.0);
  }

  std::int64_t now = 1'000'000;
  std::unique_ptr<Runtime> runtime = std::make_unique<Runtime>();
  Physics physics;
  MatchData matchData;
  std::string config;  // the match's configuration documents
  Views views;
  std::vector<std::string> analytics;
  MatchControllerClient* controller = nullptr;
};

TEST_F(DeviceControllerTest, WithoutARosterEntryForThePlayerTheOwnJetTakesEntryZero) {
  EXPECT_EQ(MatchControllerClient::FindPlayerIndex(Roster({"a", "b", "c"}), "b"), 1);
  EXPECT_EQ(MatchControllerClient::FindPlayerIndex(Roster({"a", "b", "c"}), "zed"), 0);
  EXPECT_EQ(MatchControllerClient::FindPlayerIndex(Roster({"a", "b", "b"}), "b"), 1);

  Build({"a", "b", "c", "d"}, "stranger");
  EXPECT_EQ(controller->playerJetIndex, 0);
  EXPECT_EQ(controller->GetJet(0), controller->playerJet.Get());
  EXPECT_NE(controller->playerJet->GetComponent<PlayerJetComponent>(), nullptr);
  EXPECT_EQ(controller->OwnTeam(), Team::Attacker);
}

TEST_F(DeviceControllerTest, TheMatchsConfigurationTunesTheScene) {
  config = R"({"Convoys": {"StartingEta": 25}, "Scores": {"DefenderScorePerKill": 30}, "PlayerHealth": {"Lives": 1}})";
  Build({"a", "b"}, "a");
  EXPECT_FLOAT_EQ(controller->shipData->StartingEta(), 25.0f);
  EXPECT_EQ(controller->scores->DefenderScorePerKill, 30);
  EXPECT_EQ(controller->GetJet(1)->GetHealthComponent()->Lives(), 1);
}

TEST_F(DeviceControllerTest, EveryJetIsAnimatedAndPaintedAndTheCameraChasesTheOwnOne) {
  config = R"({"PlayerCamera": {"PositionDistance": 30}})";
  Build({"a", "b", "c"}, "b");
  for (std::int32_t i = 0; i < 3; ++i) {
    JetSystemsController* jet = controller->GetJet(i);
    EXPECT_NE(jet->GetComponent<AnimationSystem>(), nullptr) << i;
    EXPECT_EQ(jet->GetComponent<JetCameraSystem>() != nullptr, i == 1) << i;
    // The device's model: levels of detail with their moving parts, and a
    // customised body with its own albedo.
    GameplayAircraftVisualsController* visuals = jet->GetAircraftVisualsController();
    ASSERT_NE(visuals, nullptr);
    EXPECT_EQ(visuals->lodJetParts.size(), 2u);
    EXPECT_EQ(visuals->trailRenderers.size(), 2u);
    EXPECT_EQ(visuals->afterburnerEffects.size(), 1u);
    auto customizations = jet->gameObject()->GetComponentsInChildren<AircraftCustomization>(true);
    ASSERT_EQ(customizations.size(), 1u);
    EXPECT_NE(customizations[0]->BakedAlbedo, nullptr) << i;
  }
  // The match camera hangs in the own jet's rig, its distance from the configuration.
  auto* assets = controller->GetComponent<DeviceMatchAssets>();
  ASSERT_NE(assets->matchCamera.Get(), nullptr);
  EXPECT_TRUE(assets->matchCamera->transform()->IsChildOf(controller->GetJet(1)->transform()));
  EXPECT_FLOAT_EQ(assets->matchCamera->transform()->localPosition().z, -30.0f);
  EXPECT_NE(assets->sea->GetComponent<WaterSystem>(), nullptr);
  EXPECT_EQ(FindObjectsOfType<DeadCameraComponent>().size(), 3u);
  EXPECT_EQ(assets->explosions.JetExplosionPrefab(), DeviceJetModel::WreckTemplate);
  // Placed at its spawn point, a jet's trails start afresh.
  for (const auto& trail : controller->GetJet(0)->GetAircraftVisualsController()->trailRenderers)
    EXPECT_EQ(trail->clearCount(), 1);
}

TEST_F(DeviceControllerTest, ServerEventsApplySixteenTicksAfterTheirStamp) {
  Build({"a", "b", "c", "d"}, "b");
  ASSERT_EQ(controller->playerJetIndex, 1);
  ASSERT_EQ(controller->Status(), MatchStatus::Ongoing);
  EXPECT_NE(std::find(analytics.begin(), analytics.end(), "MatchStarted"), analytics.end());

  FrameAt(100);
  controller->HandleJetDestroyed(100, JetDestroyedArgs{DamageSource{2, DamageType::MachineGun}, 3});
  controller->HandleShipPartDestroyed(101, DamageSource{2, DamageType::Missile});
  auto* killer = controller->GetJet(2)->GetComponent<ScoreComponent>();
  auto* victim = controller->GetJet(3)->GetComponent<ScoreComponent>();
  FrameAt(115);
  EXPECT_EQ(killer->Kills(), 0);
  EXPECT_EQ(victim->Deaths(), 0);
  FrameAt(116);
  EXPECT_EQ(killer->Kills(), 1);
  EXPECT_TRUE(killer->firstKill);
  EXPECT_EQ(victim->Deaths(), 1);
  EXPECT_EQ(killer->Targets(), 0);
  EXPECT_EQ(controller->killCount, 1);
  EXPECT_EQ(views.log, std::vector<std::string>{"pilot-c>pilot-d"});
  FrameAt(117);
  EXPECT_EQ(killer->Targets(), 1);

  // An event whose tick is long past runs in the next frame.
  controller->HandleJetDestroyed(50, JetDestroyedArgs{DamageSource{3, DamageType::MachineGun}, 3});
  EXPECT_EQ(victim->Deaths(), 1);
  FrameAt(118);
  EXPECT_EQ(victim->Deaths(), 2);
  EXPECT_EQ(victim->Kills(), 0);  // its own doing: no kill, and no cause in the feed
  EXPECT_EQ(views.log.back(), ">pilot-d");
}

TEST_F(DeviceControllerTest, AServerEventNamingNoJetOfTheMatchIsLoggedAndDropped) {
  Build({"a", "b"}, "a");
  ScopedConsoleCapture console;
  FrameAt(100);
  for (std::int32_t bad : {-1, 2, 1'000'000}) {
    console.Clear();
    controller->HandleJetDestroyed(100, JetDestroyedArgs{DamageSource{0, DamageType::MachineGun}, bad});
    EXPECT_TRUE(console.Contains("\"jetDestroyed\" names the jet " + std::to_string(bad))) << bad;
    controller->HandleRespawnJet(100, bad);
    EXPECT_TRUE(console.Contains("\"respawnJet\" names the jet " + std::to_string(bad))) << bad;
    controller->HandlePlayerDisconnected(bad);
    EXPECT_TRUE(console.Contains("\"playerDisconnected\" names the jet " + std::to_string(bad))) << bad;
  }
  FrameAt(120);
  EXPECT_TRUE(views.log.empty());
  EXPECT_TRUE(views.quits.empty());
  EXPECT_EQ(controller->GetJet(0)->GetComponent<ScoreComponent>()->Kills(), 0);
  // A known jet still passes.
  controller->HandlePlayerDisconnected(1);
  EXPECT_EQ(views.quits, std::vector<std::int32_t>{1});
}

TEST_F(DeviceControllerTest, EventsWaitWhilePreparingAndNoneRunAfterTheEnd) {
  Build({"a", "b"}, "a");
  ASSERT_EQ(controller->Status(), MatchStatus::Ongoing);
  controller->SetDone();
  controller->HandleJetDestroyed(10, JetDestroyedArgs{DamageSource{0, DamageType::MachineGun}, 1});
  FrameAt(40);
  EXPECT_EQ(controller->GetJet(0)->GetComponent<ScoreComponent>()->Kills(), 0);
}

TEST_F(DeviceControllerTest, EndRuleEndsTheMatchWithTheOwnResult) {
  Build({"a", "b"}, "a");
  Team winner = Team::None;
  controller->OnMatchEnded.Add([&](Team t, const protos::EndMatchPlayerInfo& info) {
    winner = t;
    EXPECT_EQ(info.id(), "a");
  });
  // The only attacker runs out of lives: the defenders win.
  HealthComponent* health = controller->GetJet(0)->GetHealthComponent();
  health->lives = 0;
  FrameAt(5);
  EXPECT_EQ(winner, Team::Defender);
  EXPECT_EQ(controller->Status(), MatchStatus::Done);
  EXPECT_NE(std::find(analytics.begin(), analytics.end(), "MatchResults"), analytics.end());
}

// Online the server ends the match: not the device's end rule, and only
// once every event the server counted before its end has been applied, with
// the server's scoreboard (an assist the device would not have credited).
TEST_F(DeviceControllerTest, OnlineTheServersEndComesAfterItsEventsWithItsScoreboard) {
  Build({"a", "b", "c", "d"}, "a");
  ASSERT_EQ(controller->Status(), MatchStatus::Ongoing);
  matchData.matchType = MatchType::Online;  // started as a practice match, played on as an online one
  Team winner = Team::None;
  protos::EndMatchPlayerInfo result;
  controller->OnMatchEnded.Add([&](Team t, const protos::EndMatchPlayerInfo& info) {
    winner = t;
    result = info;
  });

  controller->GetJet(0)->GetHealthComponent()->lives = 0;  // the end rule here: defenders win
  controller->GetJet(2)->GetHealthComponent()->lives = 0;
  FrameAt(100);
  EXPECT_EQ(controller->Status(), MatchStatus::Ongoing) << "a device ended the match on its own";

  MatchEndedArgs end;
  end.winner = static_cast<std::int32_t>(Team::Attacker);
  end.eventCount = 2;
  end.seats.resize(4);
  end.seats[1].counters.kills = 1;
  end.seats[1].counters.MaxStreak = 1;
  end.seats[0].counters.assists = 1;
  end.seats[3].counters.deaths = 1;
  controller->HandleJetDestroyed(100, JetDestroyedArgs{DamageSource{1, DamageType::MachineGun}, 3});
  controller->HandleMatchEnded(101, end);
  FrameAt(130);
  EXPECT_EQ(controller->Status(), MatchStatus::Ongoing) << "ended before the server's second event";
  EXPECT_EQ(Match::ScoreOf(controller->GetJet(1))->Kills(), 1);
  EXPECT_EQ(Match::ScoreOf(controller->GetJet(0))->Assists(), 0);

  // The kill just before the end comes late (a lost datagram sent again).
  controller->HandleShipPartDestroyed(99, DamageSource{0, DamageType::Missile});
  FrameAt(131);
  ASSERT_EQ(controller->Status(), MatchStatus::Done);
  EXPECT_EQ(winner, Team::Attacker);
  EXPECT_TRUE(result.haswon());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const ScoreCounters counters = Match::ScoreOf(controller->GetJet(i))->Counters();
    EXPECT_EQ(counters.kills, end.seats[i].counters.kills);
    EXPECT_EQ(counters.assists, end.seats[i].counters.assists);
    EXPECT_EQ(counters.deaths, end.seats[i].counters.deaths);
    EXPECT_EQ(counters.targets, end.seats[i].counters.targets);
  }
}

TEST_F(DeviceControllerTest, OnlineMissingEventsDelayTheEndOnlyForAWhile) {
  Build({"a", "b"}, "a");
  matchData.matchType = MatchType::Online;
  MatchEndedArgs forged;
  forged.winner = 7;  // no team: dropped, logged
  controller->HandleMatchEnded(5, forged);
  MatchEndedArgs end;
  end.winner = static_cast<std::int32_t>(Team::Defender);
  end.eventCount = 3;  // none of them ever comes
  end.seats.resize(2);
  end.seats[1].counters.kills = 2;
  controller->HandleMatchEnded(10, end);
  FrameAt(10 + MatchControllerClient::EventDelay + MatchControllerClient::MissingEventsGrace - 1);
  EXPECT_EQ(controller->Status(), MatchStatus::Ongoing);
  FrameAt(10 + MatchControllerClient::EventDelay + MatchControllerClient::MissingEventsGrace);
  EXPECT_EQ(controller->Status(), MatchStatus::Done);
  EXPECT_EQ(Match::ScoreOf(controller->GetJet(1))->Kills(), 2);
  EXPECT_EQ(controller->OwnTeam(), Team::Attacker);
}

// A "matchEnded" the device cannot trust is dropped: it neither ends the
// match nor writes the scoreboard. Without a server's end the device's own
// end rule ends the match once its verdict has stood for the grace.
struct BadServerEnd {
  const char* what;
  std::int32_t eventCount;
  std::size_t seats;
  std::int32_t kills;
};

class DeviceControllerBadEndTest : public DeviceControllerTest, public ::testing::WithParamInterface<BadServerEnd> {};

TEST_P(DeviceControllerBadEndTest, IsDroppedAndTheOwnEndRuleEndsTheMatch) {
  const BadServerEnd& c = GetParam();
  Build({"a", "b"}, "a");
  matchData.matchType = MatchType::Online;
  Team winner = Team::None;
  controller->OnMatchEnded.Add([&](Team t, const protos::EndMatchPlayerInfo&) { winner = t; });
  MatchEndedArgs bad;
  bad.winner = static_cast<std::int32_t>(Team::Attacker);
  bad.eventCount = c.eventCount;
  bad.seats.resize(c.seats);
  bad.seats[0].counters.kills = c.kills;
  controller->HandleMatchEnded(10, bad);
  FrameAt(10 + MatchControllerClient::EventDelay);
  ASSERT_EQ(controller->Status(), MatchStatus::Ongoing);

  // The only attacker runs out of lives: here the defenders win.
  controller->GetJet(0)->GetHealthComponent()->lives = 0;
  FrameAt(100);
  FrameAt(100 + MatchControllerClient::MissingEventsGrace - 1);
  EXPECT_EQ(controller->Status(), MatchStatus::Ongoing);
  FrameAt(100 + MatchControllerClient::MissingEventsGrace);
  EXPECT_EQ(controller->Status(), MatchStatus::Done);
  EXPECT_EQ(winner, Team::Defender);
  EXPECT_EQ(Match::ScoreOf(controller->GetJet(0))->Kills(), 0);
}

INSTANTIATE_TEST_SUITE_P(OnlineServerEnd, DeviceControllerBadEndTest,
                         ::testing::Values(BadServerEnd{"NegativeEventCount", -1, 2, 1},
                                           BadServerEnd{"FewerSeatsThanTheRoster", 0, 1, 1},
                                           BadServerEnd{"MoreSeatsThanTheRoster", 0, 3, 1},
                                           BadServerEnd{"NegativeCounter", 0, 2, -5},
                                           BadServerEnd{"CounterOutOfRange", 0, 2, 2'000'000'000}),
                         [](const ::testing::TestParamInfo<BadServerEnd>& info) { return std::string(info.param.what); });

// Online the own jet is predicted here and reconciled by its rollback; the
// server's replay of it (JetRemoteSystem) must stay off, or it drags the
// jet to where the server had it 16 ticks ago. The other jets are replayed.
// Contacts with the replayed jets, drawn in the past, are no crashes here:
// the server, where every jet is at the same time, tells of real ones.
TEST_F(DeviceControllerTest, OnlineTheOwnJetIsPredictedAndOnlyTheOthersReplayed) {
  matchData.matchType = MatchType::Online;
  matchData.matchInfo = Roster({"a", "b", "c"});
  SceneManager::RegisterScene("TestOnlineDeviceMatch", [&](Scene& scene) {
    controller = BuildDeviceMatchScene(scene, matchData, "b", DeviceMatchSceneOptions{});
  });
  SceneManager::LoadScene("TestOnlineDeviceMatch", LoadSceneMode::Additive);
  JetSystemsController* own = controller->playerJet.Get();
  ASSERT_EQ(own, controller->remoteJets[1].Get());
  EXPECT_FALSE(own->GetComponent<JetRemoteSystem>()->enabled());
  EXPECT_EQ(own->GetComponent<JetRollbackSystem>()->router, controller->router);
  EXPECT_NE(own->GetComponent<PlayerJetComponent>(), nullptr);
  for (int i : {0, 2}) {
    EXPECT_TRUE(controller->remoteJets[i]->GetComponent<JetRemoteSystem>()->enabled()) << i;
    EXPECT_EQ(controller->remoteJets[i]->GetComponent<PlayerJetComponent>(), nullptr) << i;
  }
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(PhysicsLayer::Plane, PhysicsLayer::Plane));
  // Each jet is built once, with the scene's records.
  auto* assets = controller->GetComponent<DeviceMatchAssets>();
  for (const Ref<JetSystemsController>& jet : controller->remoteJets) {
    EXPECT_EQ(jet->gameObject()->GetComponents<JetHealthSystem>().size(), 1u);
    EXPECT_EQ(jet->gameObject()->GetComponents<ConsumableSystem>().size(), 1u);
    EXPECT_EQ(jet->gameObject()->GetComponents<JetRemoteSystem>().size(), 1u);
    EXPECT_EQ(jet->gameObject()->GetComponents<JetRollbackSystem>().size(), 1u);
    EXPECT_EQ(jet->GetComponent<JetHealthSystem>()->jetHealthData, &assets->health);
    EXPECT_EQ(jet->GetComponent<JetMissileSystem>()->missileData, &assets->missiles);
  }
}

TEST_F(DeviceControllerTest, OfflineTheDeviceDetectsCrashesBetweenJets) {
  Build({"a", "b"}, "a");
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(PhysicsLayer::Plane, PhysicsLayer::Plane));
}

// The computer pilot looks ahead for the sea (a ray against Plane, Default
// and Water): a device without it let the pilot fly its jet into the water.
TEST_F(DeviceControllerTest, TheDevicesArenaHasTheSeaThePilotsLookOutFor) {
  Build({"a", "b"}, "a");
  physics.Simulate();
  const auto hit = physics.World().Raycast({0.0f, 50.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100.0f,
                                           LayerMask::GetMask({"Water"}));
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->point.y, 0.0f, 0.01f);
}

}  // namespace
}  // namespace cv
