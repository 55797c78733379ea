// The match screens' own words come from the strings, in the language of
// the moment each screen is shown.
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/testing/screen_test_fixture.h"
#include "hud/screens/match_end_view.h"
#include "hud/screens/match_screen_templates.h"
#include "hud/screens/respawn_view.h"
#include "hud/screens/timer_view.h"
#include "platform/scene/templates.h"
#include "shell/text/localization.h"

namespace cv {
namespace {

// Installs a small string table and keeps hold of it, so a test can change entries while screens
// built from the real templates are alive.
class MatchTemplateWordsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    RegisterMatchScreenTemplates();
    LocalizationService::Install(texts);
  }
  // Takes the table out of the global service first, so later tests do not read this one's words.
  void TearDown() override {
    LocalizationService::Install(nullptr);
    ScreenTest::TearDown();
  }
  // Follows a slash-separated path below the root. A missing node or text yields a marker such as
  // "<no AttackLabel>", so a renamed node shows up as a readable mismatch and not as a null
  // access.
  static std::string Label(Transform* root, const char* path) {
    Transform* node = root->Find(path);
    Text* text = node ? node->GetComponent<Text>() : nullptr;
    return text ? text->text() : "<no " + std::string(path) + ">";
  }

  // The entries are in mixed case on purpose: an upper-case result then proves the label's
  // preprocessing ran, not just the lookup.
  std::shared_ptr<TableLocalization> texts = std::make_shared<TableLocalization>(
      std::map<std::string, std::string, std::less<>>{{"objectiveAttack", "Coulez le convoi"},
                                                      {"objectiveDefend", "Defendez le convoi"},
                                                      {"respawnNow", "Revenir"},
                                                      {"respawnNowFree", "Revenir (gratuit)"},
                                                      {"victory", "Victoire"},
                                                      {"defeat", "Defaite"},
                                                      {"matchRewards", "Recompenses"},
                                                      {"leagueLootboxSlotsFull", "Plus de place"},
                                                      {"continue", "Continuer"}});
};

// Drives each screen through its controller, because the words are written by showing the screen
// and not by building the template.
TEST_F(MatchTemplateWordsTest, EachScreenShowsTheStringsWordsAndANewLanguageOnceShownAgain) {
  auto timer = std::make_shared<TimerViewController>(Templates::Get<TimerView>("TimerView"), 2);
  auto respawn = std::make_shared<RespawnViewController>(Templates::Get<RespawnView>("RespawnView"));
  auto end = std::make_shared<MatchEndViewController>(Templates::Get<MatchEndView>("MatchEndView"), nullptr);
  for (ViewController* screen : {static_cast<ViewController*>(timer.get()), static_cast<ViewController*>(respawn.get()),
                                 static_cast<ViewController*>(end.get())})
    screen->PresentImplementation(true);
  Frames(2);
  Transform* t = timer->TView()->transform();
  EXPECT_EQ(Label(t, "AttackLabel"), "COULEZ LE CONVOI");
  EXPECT_EQ(Label(t, "DefendLabel"), "DEFENDEZ LE CONVOI");
  Transform* r = respawn->TView()->transform();
  EXPECT_EQ(Label(r, "RespawnViewContainer/OnlineText"), "REVENIR");
  EXPECT_EQ(Label(r, "RespawnViewContainer/InstantRespawn/OfflineText"), "REVENIR (GRATUIT)");
  Transform* e = end->TView()->transform();
  EXPECT_EQ(Label(e, "ScoreboardContainer/VictoryHeader"), "VICTOIRE");
  EXPECT_EQ(Label(e, "ScoreboardContainer/DefeatHeader"), "DEFAITE");
  EXPECT_EQ(Label(e, "RewardsContainer/RewardsArea/RewardsTitle"), "RECOMPENSES");
  // Registered without upper-casing, so the string must come through exactly as it stands in the
  // table.
  EXPECT_EQ(Label(e, "RewardsContainer/LootboxSlotsFull"), "Plus de place");
  EXPECT_EQ(Label(e, "ContinueButton/Text"), "CONTINUER");

  // The player picked another language: the next showing writes it.
  texts->Set("objectiveAttack", "Sink it");
  // One key per screen is enough, since timer and respawn share one labelling mechanism and the
  // end screen uses its view's own set.
  texts->Set("respawnNow", "Back in");
  texts->Set("victory", "Won");
  for (ViewController* screen : {static_cast<ViewController*>(timer.get()), static_cast<ViewController*>(respawn.get()),
                                 static_cast<ViewController*>(end.get())}) {
    // The change becomes visible through a dismissal and a new showing. The transforms taken
    // earlier are read again afterwards, so a dismissed view must keep its nodes.
    screen->DismissImplementation();
    Frames(1);
    screen->PresentImplementation(true);
  }
  Frames(2);
  EXPECT_EQ(Label(t, "AttackLabel"), "SINK IT");
  EXPECT_EQ(Label(r, "RespawnViewContainer/OnlineText"), "BACK IN");
  EXPECT_EQ(Label(e, "ScoreboardContainer/VictoryHeader"), "WON");
}

}  // namespace
}  // namespace cv
