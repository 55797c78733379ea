// The daily quests through the device's quests requestor on the game
// backend: the quests, scores, points and balances the device holds after
// each answer, refusal or push against those of the records.
#include <gtest/gtest.h>

#include <span>

#include "end_match.pb.h"
#include "find_match.pb.h"
#include "metagame/client/backend_routes.h"
#include "tools/backend/testing/backend_routes_fixture.h"

namespace cv {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kQuestDay = 86400;

class QuestRoutesTest : public BackendRoutesTest {
 protected:
  // Both queue, the match forms, and the cluster books its results.
  void PlayMatch(Pilot& winner, Pilot& loser) {
    const std::size_t before = Column("SELECT id FROM matches").size();
    for (Pilot* pilot : {&winner, &loser}) {
      protos::FindMatchArgs queue;
      queue.set_regionname("na");
      ASSERT_EQ(Raw(*pilot, BackendRoutes::MatchmakingFindMatch, queue.SerializeAsString()).first, "");
    }
    ASSERT_TRUE(Pump([&] { return Column("SELECT id FROM matches").size() > before; }, 10s));
    now += 60;
    protos::EndMatchArgs played;
    for (const auto& [pilot, won] : {std::pair{&winner, true}, std::pair{&loser, false}}) {
      protos::EndMatchPlayerInfo* result = played.add_players();
      result->set_id(pilot->id);
      result->set_haswon(won);
      result->set_xpgain(won ? 100 : 50);
    }
    const std::string bytes = played.SerializeAsString();
    ASSERT_TRUE(backend->EndMatch(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).ok);
  }

  std::string Get(Pilot& pilot) {
    bool done = false;
    pilot.questsRequestor->Get([&] { done = true; }, {});
    return Pump([&] { return done; }, 10s) ? "" : "timeout";
  }
  std::string QuestOf(Pilot& pilot, const std::string& templateId) {
    for (const MetagameQuest& quest : pilot.quests->quests())
      if (quest.TemplateId == templateId && quest.ExpiresAt.ToUnixTimeSeconds() > now.load())
        return quest.Id;
    return "";
  }
  const MetagameQuest* Held(Pilot& pilot, const std::string& questId) {
    for (const MetagameQuest& quest : pilot.quests->quests())
      if (quest.Id == questId) return &quest;
    return nullptr;
  }
  // "template:score/target[:claimed]" of each quest, as the records and as the device hold them.
  static std::vector<std::string> Stored(const PlayerRecord& record) {
    std::vector<std::string> out;
    for (const PlayerQuest& q : record.quests)
      out.push_back(q.questId + ":" + std::to_string(q.score) + "/" + std::to_string(q.target) + (q.claimed ? ":claimed" : ""));
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<std::string> Shown(const Pilot& pilot) {
    std::vector<std::string> out;
    for (const MetagameQuest& q : pilot.quests->quests())
      out.push_back(q.Id + ":" + std::to_string(q.Score) + "/" + std::to_string(q.TargetScore) + (q.IsClaimed ? ":claimed" : ""));
    std::sort(out.begin(), out.end());
    return out;
  }
  // The device and the records agree on the quests, the chest and the balances.
  void ExpectAgreed(Pilot& pilot) {
    const PlayerRecord record = *backend->Record(pilot.id);
    EXPECT_EQ(Shown(pilot), Stored(record));
    EXPECT_EQ(pilot.quests->QuestPoints(), record.questPoints);
    EXPECT_EQ(pilot.quests->QuestChestCycleCount(), record.questCycle);
    EXPECT_EQ(pilot.player->SoftCurrency(), record.soft);
    EXPECT_EQ(pilot.player->HardCurrency(), record.hard);
  }

  void SetUp() override {
    BackendRoutesTest::SetUp();
    HoldDeviceClock();
  }
};

TEST_F(QuestRoutesTest, AMatchPushesTheProgressAndClaimsBookWhatTheDeviceShows) {
  Pilot& pilot = NewPilot(0);
  Pilot& rival = NewPilot(0);
  ASSERT_EQ(Get(pilot), "");
  ASSERT_EQ(Get(rival), "");
  // One of each of the data set's daily templates, and the new account's tutorial quest.
  ASSERT_EQ(pilot.quests->quests().size(), 4u);
  ExpectAgreed(pilot);
  const std::string win = QuestOf(pilot, "win_matches"), sink = QuestOf(pilot, "sink_ships");
  ASSERT_FALSE(win.empty());
  ASSERT_FALSE(sink.empty());
  ASSERT_TRUE(pilot.questsRequestor->HoldsProgressPush());

  // The won match reaches the winner's device by the push; the loser's quest stays.
  PlayMatch(pilot, rival);
  ASSERT_TRUE(Pump([&] { return Held(pilot, win) && Held(pilot, win)->Score == 1; }, 10s));
  EXPECT_EQ(Held(rival, QuestOf(rival, "win_matches"))->Score, 0);
  EXPECT_EQ(Shown(rival), Stored(*backend->Record(rival.id)));
  const std::int64_t soft = backend->Record(pilot.id)->soft;
  pilot.player->AddSoftCurrency(soft - pilot.player->SoftCurrency());  // the match's gains, as the end screen books them

  const auto claim = [&](const std::string& id) {
    return Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.questsRequestor->Claim(id, ok, fail); });
  };
  const auto score = [&](const std::string& id, std::int32_t value) {
    return Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.questsRequestor->SetQuestScore(id, value, ok, fail); });
  };
  const auto chest = [&] {
    return Call([&](RequestorSuccess ok, RequestorFailure fail) {
      pilot.questsRequestor->ClaimQuestChest([ok](const protos::Rewards&) { ok(); }, fail);
    });
  };
  const struct {
    const char* what;
    std::function<std::string()> act;
    const char* code;
  } steps[] = {
      {"a quest not finished is not sent", [&] { return claim(win); }, "CV-400"},
      {"the chest before its points", chest, "CV-400"},
      {"a score set by the developer", [&] { return score(win, 3); }, ""},
      {"a score past the goal stops at it", [&] { return score(sink, 9); }, ""},
      {"a score of a quest not held", [&] { return score("nope", 1); }, "CV-400"},
      {"the easy quest: 100 soft, 1 point", [&] { return claim(win); }, ""},
      {"a second claim is not sent", [&] { return claim(win); }, "CV-400"},
      {"the hard quest: 300 soft, 2 hard, 3 points", [&] { return claim(sink); }, ""},
      {"the first chest of the cycle (Bronze, 3 points)", chest, ""},
      {"the next (Silver, 5) is not reached", chest, "CV-400"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.act(), step.code);
    ExpectAgreed(pilot);
  }
  const PlayerRecord after = *backend->Record(pilot.id);
  EXPECT_EQ(after.questPoints, 1);
  EXPECT_EQ(after.questCycle, 1);
  EXPECT_GE(after.soft, soft + 400);
  EXPECT_GE(after.hard, 2);

  // The developer's reset brings a fresh set; the claimed ones are gone.
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.questsRequestor->ResetQuest(ok, fail); }), "");
  ExpectAgreed(pilot);
  for (const MetagameQuest& quest : pilot.quests->quests()) {
    EXPECT_EQ(quest.Score, 0) << quest.Id;
    EXPECT_FALSE(quest.IsClaimed) << quest.Id;
  }

  // The next UTC day: the device asks again and has the new day's quests,
  // and the finished one it did not claim yet, which it still may claim once.
  const std::string finished = QuestOf(pilot, "win_matches");
  ASSERT_EQ(score(finished, 3), "");
  SetNow(kRoutesNewYear + kQuestDay);
  ASSERT_EQ(Get(pilot), "");
  EXPECT_EQ(QuestOf(pilot, "win_matches"), "win_matches-" + std::to_string(now.load() / kQuestDay + 1));
  EXPECT_EQ(pilot.quests->quests().size(), 4u);
  ASSERT_NE(Held(pilot, finished), nullptr);
  ExpectAgreed(pilot);
  EXPECT_EQ(claim(finished), "");
  ExpectAgreed(pilot);
  ASSERT_EQ(Get(pilot), "");
  EXPECT_EQ(Held(pilot, finished), nullptr) << "gone once claimed";
  EXPECT_EQ(claim(finished), "CV-400");
  ExpectAgreed(pilot);
}

// The tutorial quest counts the guided first run's practice matches, which
// only the onboarding record tells of: each battle step recorded reaches the
// device by the push, the quest is claimed once the second is, and until
// claimed it is carried into each new day beside that day's quests.
TEST_F(QuestRoutesTest, TheTutorialQuestCountsThePracticeMatchesOfTheOnboardingRecordUntilClaimed) {
  Pilot& pilot = NewPilot(0);
  Pilot& late = NewPilot(0);
  ASSERT_EQ(Get(pilot), "");
  ASSERT_EQ(Get(late), "");
  const std::string tutorial = QuestOf(pilot, "PlayPracticeMatches");
  ASSERT_FALSE(tutorial.empty());
  EXPECT_NE(tutorial, QuestOf(late, "PlayPracticeMatches")) << "each account its own";
  ASSERT_EQ(Held(pilot, tutorial)->TargetScore, 2);

  const auto record = [&](const char* step) {
    return Call([&, step](RequestorSuccess ok, RequestorFailure fail) {
      pilot.player->AddOnboardingStepCompleted(step);
      pilot.players->UpdateOnboardingSteps(ok, fail);
    });
  };
  const auto claim = [&] {
    return Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.questsRequestor->Claim(tutorial, ok, fail); });
  };
  const struct {
    const char* what;
    std::function<std::string()> act;
    const char* code;
    std::int32_t score;
  } steps[] = {
      {"a step that is no battle", [&] { return record("ChangeNameStep"); }, "", 0},
      {"the first practice match", [&] { return record("FirstBattleStep"); }, "", 1},
      {"one match short is not sent", claim, "CV-400", 1},
      {"the upgrade's steps", [&] { return record("HighlightUpgradeStep"); }, "", 1},
      {"the second practice match", [&] { return record("SecondBattleStep"); }, "", 2},
      {"claimed for the easy rewards and a point", claim, "", 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.act(), step.code);
    ASSERT_TRUE(Pump([&] { return Held(pilot, tutorial)->Score == step.score; }, 10s)) << Held(pilot, tutorial)->Score;
    ExpectAgreed(pilot);
  }
  EXPECT_TRUE(Held(pilot, tutorial)->IsClaimed);
  EXPECT_EQ(backend->Record(pilot.id)->questPoints, 1);

  // A new day: the claimed one is gone for good; the other's carries on, unflown.
  SetNow(kRoutesNewYear + kQuestDay);
  ASSERT_EQ(Get(pilot), "");
  ASSERT_EQ(Get(late), "");
  EXPECT_EQ(QuestOf(pilot, "PlayPracticeMatches"), "");
  EXPECT_EQ(pilot.quests->quests().size(), 3u);
  const std::string carried = QuestOf(late, "PlayPracticeMatches");
  ASSERT_FALSE(carried.empty());
  EXPECT_EQ(Held(late, carried)->Score, 0);
  EXPECT_EQ(Held(late, carried)->ExpiresAt.ToUnixTimeSeconds(), now.load() / kQuestDay * kQuestDay + kQuestDay)
      << "it ends with the day's quests, so the device's refresh stays the day's end";
  EXPECT_FALSE(QuestOf(late, "win_matches").empty()) << "the day's quests are made beside it";
  EXPECT_EQ(late.quests->quests().size(), 4u);
  ExpectAgreed(late);
}

// Without --cheats the developer's routes change nothing; the device is told "CV-400".
TEST_F(QuestRoutesTest, TheDevelopersRoutesNeedCheats) {
  const Pilot& first = NewPilot(0);
  StartBackend(false);
  Pilot& pilot = Reconnect(first);
  ASSERT_EQ(Get(pilot), "");
  const std::string win = QuestOf(pilot, "win_matches");
  const std::vector<std::string> before = Stored(*backend->Record(pilot.id));
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.questsRequestor->SetQuestScore(win, 3, ok, fail); }),
            "CV-400");
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.questsRequestor->ResetQuest(ok, fail); }),
            "CV-400");
  EXPECT_EQ(Stored(*backend->Record(pilot.id)), before);
  ExpectAgreed(pilot);
}

}  // namespace
}  // namespace cv
