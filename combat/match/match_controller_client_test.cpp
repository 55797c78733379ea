#include "combat/match/match_controller_client.h"

#include <gtest/gtest.h>

#include "app/log/logger.h"
#include "app/log/match_analytics.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_system.h"
#include "combat/match/device_match_scene.h"
#include "combat/match/score_component.h"
#include "match/net/net_time.h"
#include "platform/physics/physics.h"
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

}  // namespace
}  // namespace cv
