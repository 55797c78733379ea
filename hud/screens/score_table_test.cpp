// The scoreboard bound to live score components: which row each jet gets,
// what a row shows, how it follows the score and health events, and the
// respawn, match-end and quit states.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/screen_test_fixture.h"
#include "combat/health/health_component.h"
#include "combat/jets/components_container.h"
#include "combat/match/score_component.h"
#include "hud/screens/score_table_template.h"
#include "hud/screens/score_table_view_controller.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// This path must match the node names in the template builder, or the presses below find nothing.
constexpr const char* kOverlay = "ScoreTableView(Clone)/ScoreTableContainer/Overlay";

// Presents the real template and controller, then lets each test make jets and bind them with
// SetupWithRegistry. Jets have to exist before that call, because it passes the registry as it
// stands at that moment.
class ScoreTableTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The template must be registered before Templates::Get asks for it. Three rows per side make
    // index 2 the last valid row in the tests below.
    RegisterScoreTableViewTemplate(3);
    controller = std::make_shared<ScoreTableViewController>(Templates::Get<ScoreTableView>("ScoreTableView"));
    controller->PresentImplementation(true);
    view = controller->TView();
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    controller.reset();
    // Jets left alive would stay in the score registry and take rows in the next test. A test may
    // have destroyed some already, so each is checked first.
    for (GameObject* jet : jets)
      if (jet->IsAlive()) DestroyImmediate(jet);
    SpriteRegistry::Clear();
    ScreenTest::TearDown();
  }

  // These are plain pointers into a scene object, usable until TearDown destroys the jet.
  struct Jet {
    GameObject* object;
    ScoreComponent* score;
    HealthComponent* health;
  };

  // Adds the components that Setup reads from a jet. The order of these calls decides the order of
  // the rows, since the table follows the registry. Art names are derived from the player name, so
  // "Ann" asks for "flag_Ann" and "rank_Ann", which exist only if the test registers them.
  Jet MakeJet(std::int32_t index, Team team, const std::string& name, const std::string& clanTag = "",
              std::int32_t lives = 3) {
    GameObject* object = GameObject::Create("Jet" + std::to_string(index));
    object->AddComponent<IdComponent>()->jetIndex = index;
    object->AddComponent<TeamComponent>()->team = team;
    auto* nameComponent = object->AddComponent<NameComponent>();
    nameComponent->playerName = name;
    nameComponent->clanTag = clanTag;
    nameComponent->flag = "flag_" + name;
    nameComponent->rankIcon = "rank_" + name;
    auto* health = object->AddComponent<HealthComponent>();
    health->Initialize(100.0f, lives);
    auto* score = object->AddComponent<ScoreComponent>();
    jets.push_back(object);
    return {object, score, health};
  }

  // The local side is read from the given jet's own team, so localIndex should be that same jet's
  // index.
  void SetupWithRegistry(std::int32_t localIndex, const Jet& local) {
    view->Setup(localIndex, local.object->GetComponent<TeamComponent>(), ComponentsContainer<ScoreComponent>::List());
  }

  // There is no bounds check here or in Enemy: k must stay below the three rows registered in
  // SetUp.
  ScorePlayerInfo& Ally(std::size_t k) { return *view->_allyPlayersInfo[k].Get(); }
  ScorePlayerInfo& Enemy(std::size_t k) { return *view->_enemyPlayersInfo[k].Get(); }
  static std::string Kills(ScorePlayerInfo& row) { return row._killsText->text(); }
  static std::string Deaths(ScorePlayerInfo& row) { return row._deathsText->text(); }
  static std::string Objectives(ScorePlayerInfo& row) { return row._objectivesText->text(); }
  static std::string Lives(ScorePlayerInfo& row) { return row._livesText->text(); }
  static bool ObjectivesShown(ScorePlayerInfo& row) { return row._objectivesText->gameObject()->activeSelf(); }
  static bool KillerShown(ScorePlayerInfo& row) { return row._killerHighlight->activeSelf(); }
  // The damage of 1000 exceeds the 100 health given by MakeJet, so one call costs the jet one
  // life.
  static void Destroy(HealthComponent* health, std::int32_t by) { health->DamageInternal({by, DamageType::Missile}, 1000.0f); }

  std::shared_ptr<ScoreTableViewController> controller;
  ScoreTableView* view = nullptr;
  std::vector<GameObject*> jets;
};

// The registry holds Dan, Ann, Bob and Eve in that order, and the local player is the attacker
// Ann. Ann and Bob therefore take ally rows 0 and 1, and Dan and Eve take enemy rows 0 and 1,
// which leaves row 2 unused on both sides.
TEST_F(ScoreTableTest, RowsFollowRegistryOrderPerSideAndShowEachJet) {
  ASSERT_TRUE(ComponentsContainer<ScoreComponent>::List().empty());
  // This is the one sprite registered, so Ann's row is the case with art and Bob's the case
  // without.
  SpriteRegistry::Register("flag_Ann", Sprite::Create("flag_Ann"));
  Jet d0 = MakeJet(0, Team::Defender, "Dan");
  Jet a1 = MakeJet(1, Team::Attacker, "Ann", "[ACE]", 2);
  Jet a2 = MakeJet(2, Team::Attacker, "Bob");
  Jet d3 = MakeJet(3, Team::Defender, "Eve", "[X]");
  SetupWithRegistry(1, a1);

  EXPECT_EQ(view->playerTeam, Team::Attacker);
  EXPECT_EQ(view->localPlayerId, 1);
  // No sorting: each side takes its rows in the order the jets registered.
  EXPECT_EQ(Ally(0).PlayerName(), "<color=#FFF6A7>[ACE]</color> Ann");
  EXPECT_EQ(Ally(1).PlayerName(), "Bob");
  EXPECT_EQ(Enemy(0).PlayerName(), "Dan");
  // The markup is the row's clanTagColor in hex: 0.9647059 times 255 is 246, or F6, and 0.654902
  // times 255 is 167, or A7.
  EXPECT_EQ(Enemy(1).PlayerName(), "<color=#FFF6A7>[X]</color> Eve");
  // The unused rows keep what the template authored.
  EXPECT_EQ(Ally(2).PlayerName(), "-");
  EXPECT_EQ(Enemy(2).PlayerName(), "-");
  // The map is keyed by jet index, not by row position: jet 3 is found in enemy row 1.
  EXPECT_EQ(view->scoresById.at(0).Get(), &Enemy(0));
  EXPECT_EQ(view->scoresById.at(1).Get(), &Ally(0));
  EXPECT_EQ(view->scoresById.at(2).Get(), &Ally(1));
  EXPECT_EQ(view->scoresById.at(3).Get(), &Enemy(1));
  EXPECT_EQ(view->scoresById.size(), 4u);

  // Only the local player's row is highlighted.
  EXPECT_TRUE(Ally(0)._localPlayerHighlight->activeSelf());
  EXPECT_FALSE(Ally(1)._localPlayerHighlight->activeSelf());
  EXPECT_FALSE(Enemy(0)._localPlayerHighlight->activeSelf());
  // Flags by sprite name; an unknown one shows none.
  ASSERT_NE(Ally(0)._flag->sprite(), nullptr);
  EXPECT_EQ(Ally(0)._flag->sprite()->name(), "flag_Ann");
  EXPECT_EQ(Ally(1)._flag->sprite(), nullptr);
  // Drawn only with art: no blank square for an unknown flag or an unused row.
  EXPECT_TRUE(Ally(0)._flag->gameObject()->activeSelf());
  EXPECT_FALSE(Ally(1)._flag->gameObject()->activeSelf());
  EXPECT_FALSE(Ally(2)._flag->gameObject()->activeSelf());
  EXPECT_FALSE(Ally(2)._rankIcon->gameObject()->activeSelf());
  // Lives as the health component has them; counters untouched.
  EXPECT_EQ(Lives(Ally(0)), "2");
  EXPECT_EQ(Lives(Enemy(1)), "3");
  EXPECT_EQ(Kills(Ally(0)), "-");
  // The objectives column belongs to attackers only, here the local side.
  EXPECT_TRUE(ObjectivesShown(Ally(0)));
  EXPECT_TRUE(ObjectivesShown(Ally(1)));
  EXPECT_FALSE(ObjectivesShown(Enemy(0)));
  EXPECT_FALSE(ObjectivesShown(Enemy(1)));
  // Ally rows first, then enemy rows.
  const auto all = view->AllPlayersInfo();
  // Unused rows are included, so three per side give six and the enemies begin at index 3.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0], &Ally(0));
  EXPECT_EQ(all[3], &Enemy(0));
  (void)d0;
  (void)a2;
  (void)d3;
}

// Column visibility depends on the row's own team and not on the viewer's side, so with a local
// defender it moves to the enemy rows.
TEST_F(ScoreTableTest, DefenderSeesTheObjectivesColumnOnEnemyRows) {
  Jet d = MakeJet(0, Team::Defender, "Dan");
  MakeJet(1, Team::Attacker, "Ann");
  SetupWithRegistry(0, d);
  EXPECT_EQ(Ally(0).PlayerName(), "Dan");
  EXPECT_FALSE(ObjectivesShown(Ally(0)));
  EXPECT_EQ(Enemy(0).PlayerName(), "Ann");
  EXPECT_TRUE(ObjectivesShown(Enemy(0)));
}

TEST_F(ScoreTableTest, RowsFollowScoreAndHealthEvents) {
  Jet a = MakeJet(0, Team::Attacker, "Ann");
  Jet d = MakeJet(1, Team::Defender, "Dan");
  SetupWithRegistry(0, a);

  a.score->IncrementKills();
  a.score->IncrementKills();
  d.score->IncrementDeaths();
  // Lives and deaths come from different sources. This call changes the lives through the health
  // component's event, while the death count comes from the score call just before it.
  Destroy(d.health, 0);
  EXPECT_EQ(Kills(Ally(0)), "2");
  EXPECT_EQ(Deaths(Enemy(0)), "1");
  EXPECT_EQ(Lives(Enemy(0)), "2");
  EXPECT_EQ(Kills(Enemy(0)), "-");

  // The column counts destroyed ship parts; ships and assists show nowhere.
  a.score->IncrementTargets();
  a.score->IncrementObjectives();
  a.score->IncrementAssists();
  // Each of the three counters was raised once, so a 1 here shows that just one of them feeds the
  // column.
  EXPECT_EQ(Objectives(Ally(0)), "1");
  EXPECT_EQ(Ally(0)._currentObjectives, 1);
  EXPECT_EQ(Deaths(Ally(0)), "-");

  // The rows count their own events: totals from before the set-up are not read.
  Jet late = MakeJet(2, Team::Defender, "Eve");
  // No row is bound to Eve yet, so this kill is lost to the table. Her row reads 1 after the next
  // one, although she has made two.
  late.score->IncrementKills();
  SetupWithRegistry(0, a);
  late.score->IncrementKills();
  EXPECT_EQ(Kills(Enemy(1)), "1");
  // A second set-up binds once: the kill counts once more, not twice.
  a.score->IncrementKills();
  // Setup does not reset a row's counters, so Ann goes on from 2 to 3. A binding left over from
  // the first set-up would have made it 4.
  EXPECT_EQ(Kills(Ally(0)), "3");
}

TEST_F(ScoreTableTest, LivesShowOnlyChanges) {
  ScorePlayerInfo& row = Ally(0);
  row.SetLives(0);  // a fresh row remembers 0: the authored label stays
  EXPECT_EQ(Lives(row), "-");
  row.SetLives(3);
  EXPECT_EQ(Lives(row), "3");
  // The marker text shows whether the label is written again: repeating 3 must leave "x" in place.
  row._livesText->SetText("x");
  row.SetLives(3);
  EXPECT_EQ(Lives(row), "x");
  // Zero is skipped only when it is already the remembered value. After 3 it is a change and gets
  // printed.
  row.SetLives(0);
  EXPECT_EQ(Lives(row), "0");
}

TEST_F(ScoreTableTest, RespawnHighlightsTheKillerAndPinsTheTable) {
  Jet a = MakeJet(0, Team::Attacker, "Ann");
  MakeJet(1, Team::Attacker, "Bob");
  MakeJet(2, Team::Defender, "Dan");
  SetupWithRegistry(0, a);
  // The resting offsets are taken before the first ShowRespawn, so they can serve as the reference
  // for both the moved and the restored table.
  const Vector2 min = view->table->offsetMin();
  const Vector2 max = view->table->offsetMax();
  EXPECT_EQ(view->offsetMinDisplaced, min + Vector2(0, -100));

  // A null highlighted row means that no row at all may light up.
  struct Case {
    DamageSource cause;
    ScorePlayerInfo* highlighted;
  };
  const Case cases[] = {
      {{2, DamageType::Missile}, &Enemy(0)},
      {{1, DamageType::MachineGun}, &Ally(1)},  // a team-mate's row lights up too
      {{0, DamageType::Missile}, nullptr},       // one's own crash highlights nothing
      {{-1, DamageType::None}, nullptr},         // a convoy ship has no row
      {{7, DamageType::Missile}, nullptr},
  };
  // The cases share one view, so a highlight or an offset that HideRespawn failed to restore would
  // show up here or in the next round.
  for (const Case& c : cases) {
    view->ShowRespawn(c.cause);
    EXPECT_TRUE(view->scoreTableContainer->activeSelf());
    EXPECT_FALSE(view->toggle->enabled());
    EXPECT_EQ(view->table->offsetMin(), min + Vector2(0, -100));
    // Respawn changes the minimum offset alone; the maximum one moves only at the match end.
    EXPECT_EQ(view->table->offsetMax(), max);
    for (ScorePlayerInfo* row : view->AllPlayersInfo())
      EXPECT_EQ(KillerShown(*row), row == c.highlighted) << c.cause.jetIndex << " " << row->PlayerName();

    view->HideRespawn();
    EXPECT_FALSE(view->scoreTableContainer->activeSelf());
    EXPECT_TRUE(view->toggle->enabled());
    EXPECT_EQ(view->table->offsetMin(), min);
    for (ScorePlayerInfo* row : view->AllPlayersInfo()) EXPECT_FALSE(KillerShown(*row));
  }
}

TEST_F(ScoreTableTest, OverlayPressHidesTheTableUnlessPinned) {
  Jet a = MakeJet(0, Team::Attacker, "Ann");
  SetupWithRegistry(0, a);
  Seconds(0.6);  // past the fade-in
  // The template leaves the container hidden, so its overlay cannot be pressed before Show.
  EXPECT_FALSE(UiDriver::IsHittable(UiDriver::Find(kOverlay)));
  view->Show();
  Frames(1);
  EXPECT_TRUE(view->scoreTableContainer->activeSelf());
  ASSERT_TRUE(UiDriver::Click(kOverlay));
  EXPECT_FALSE(view->scoreTableContainer->activeSelf());

  view->ShowRespawn({-1, DamageType::None});
  Frames(1);
  // The result of the press is not checked. What counts is that the disabled toggle leaves the
  // table shown.
  UiDriver::Click(kOverlay);
  EXPECT_TRUE(view->scoreTableContainer->activeSelf());
}

TEST_F(ScoreTableTest, MatchEndStopsFollowingAndFreezesTheTable) {
  Jet a = MakeJet(0, Team::Attacker, "Ann");
  Jet d = MakeJet(1, Team::Defender, "Dan");
  SetupWithRegistry(0, a);
  const Vector2 min = view->table->offsetMin();
  const Vector2 max = view->table->offsetMax();
  // The match ends here from the respawn state, with the table already moved and the enemy's row
  // lit, so the checks below cover the change from one state to the other.
  view->ShowRespawn({1, DamageType::Missile});
  a.score->IncrementKills();

  view->SetupForMatchEnd();
  EXPECT_TRUE(view->scoreTableContainer->activeSelf());
  EXPECT_FALSE(view->toggle->enabled());
  EXPECT_FALSE(view->overlay->enabled());
  // The offset is still 100 below rest and not 200, because the match end sets a stored position
  // instead of shifting the present one.
  EXPECT_EQ(view->table->offsetMin(), min + Vector2(0, -100));
  EXPECT_EQ(view->table->offsetMax(), max + Vector2(0, -100));
  EXPECT_FALSE(KillerShown(Enemy(0)));

  a.score->IncrementKills();
  a.score->IncrementTargets();
  d.score->IncrementDeaths();
  // The kill before the end was counted and the one after it was not.
  EXPECT_EQ(Kills(Ally(0)), "1");
  EXPECT_EQ(Objectives(Ally(0)), "-");
  EXPECT_EQ(Deaths(Enemy(0)), "-");
  // An empty event shows that the handler was really removed, not that it merely ignores the call.
  EXPECT_TRUE(a.score->OnIncrementedKills.Empty());
}

TEST_F(ScoreTableTest, QuitStrikesThroughAndTeamSizeLimitsRows) {
  Jet a = MakeJet(0, Team::Attacker, "Ann");
  MakeJet(1, Team::Defender, "Dan");
  SetupWithRegistry(0, a);

  // The argument is a jet index: jet 1 is the defender in enemy row 0.
  view->SetPlayerQuitMatch(1);
  EXPECT_EQ(Enemy(0)._playerName->fontStyle, FontStyle::Strikethrough);
  EXPECT_EQ(Ally(0)._playerName->fontStyle, FontStyle::Normal);
  // The view only ever sets the strikethrough, so the way back is tested on the row itself.
  Enemy(0).SetPlayerQuitStyle(false);
  EXPECT_EQ(Enemy(0)._playerName->fontStyle, FontStyle::Normal);
  // A quit report for a jet without a row is logged and changes nothing.
  view->SetPlayerQuitMatch(9);
  EXPECT_TRUE(console->Contains("No row for the jet 9"));

  // The limit goes by row position, so index 1 stays active on both sides although no jet has
  // filled it.
  view->SetPlayersPerTeam(2);
  for (auto* rows : {&view->_allyPlayersInfo, &view->_enemyPlayersInfo}) {
    EXPECT_TRUE((*rows)[0]->gameObject()->activeSelf());
    EXPECT_TRUE((*rows)[1]->gameObject()->activeSelf());
    EXPECT_FALSE((*rows)[2]->gameObject()->activeSelf());
  }
}

// Five attackers compete for three ally rows: jets 0 to 2 get them, and 3 and 4 are left out. The
// defender comes last in the registry, so its row shows that Setup carries on after the overflow.
TEST_F(ScoreTableTest, MoreJetsThanRowsAreLoggedAndLeftOut) {
  Jet a = MakeJet(0, Team::Attacker, "A0");
  for (std::int32_t i = 1; i < 5; ++i) MakeJet(i, Team::Attacker, "A" + std::to_string(i));
  Jet d = MakeJet(5, Team::Defender, "D5");
  SetupWithRegistry(0, a);
  EXPECT_EQ(Ally(2).PlayerName(), "A2");
  EXPECT_EQ(view->scoresById.count(3), 0u);
  EXPECT_EQ(view->scoresById.count(4), 0u);
  EXPECT_EQ(Enemy(0).PlayerName(), "D5");
  EXPECT_TRUE(console->Contains("No ally row left for jet 3"));
  d.score->IncrementKills();
  EXPECT_EQ(Kills(Enemy(0)), "1");
}

TEST_F(ScoreTableTest, JetsOutlivingTheViewNoLongerReachIt) {
  Jet a = MakeJet(0, Team::Attacker, "Ann");
  SetupWithRegistry(0, a);
  // This makes sure a handler was bound, as the check for an empty event further down would
  // otherwise prove nothing.
  EXPECT_FALSE(a.score->OnIncrementedKills.Empty());
  controller->Destroy();
  controller.reset();
  // The frame gives the view's destruction time to finish, since the handlers are removed in its
  // OnDestroy.
  Frames(1);
  EXPECT_TRUE(a.score->OnIncrementedKills.Empty());
  EXPECT_TRUE(a.health->OnDestroyed.Empty());
  // Both events now fire with the view gone, and the test passes if nothing reaches the old rows.
  a.score->IncrementKills();
  Destroy(a.health, -1);
}

}  // namespace
}  // namespace cv
