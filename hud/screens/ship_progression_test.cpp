// The convoy bar, presented from its template and fed as the device match
// controller feeds it, pressed through the event system.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "combat/convoy/ship.h"
#include "hud/screens/ship_progression_view.h"
#include "hud/testing/hud_fixture.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

class ConvoyBarTest : public HudTest {
 public:
  void SetUp() override {
    HudTest::SetUp();
    RegisterShipProgressionViewTemplate();
    bar = std::make_shared<ShipProgressionViewController>(Templates::Get<ShipProgressionView>("ShipProgressionView"));
    bar->PresentImplementation(true);
    view = bar->TView();
    ASSERT_NE(view, nullptr);
    for (int s = 0; s < 3; ++s) ships.push_back(GameObject::Create("Ship")->AddComponent<Ship>());
    bar->Setup(ships);
    bar->SetStartingEta(300.0f);
  }
  void TearDown() override {
    bar.reset();
    HudTest::TearDown();
  }
  float FillWidth() const { return view->_hpFill->sizeDelta().x; }

  std::shared_ptr<ShipProgressionViewController> bar;
  ShipProgressionView* view = nullptr;
  std::vector<Ship*> ships;
};

TEST_F(ConvoyBarTest, TheFillRunsFromFivePercentToFullAndTheTimerReadsMinutesAndSeconds) {
  const float track = view->_hpBackground->sizeDelta().x;
  ASSERT_GT(track, 0.0f);
  bar->SetTimer(300.0f);
  EXPECT_FLOAT_EQ(FillWidth(), 0.05f * track);
  EXPECT_FLOAT_EQ(view->_shipIcon->anchoredPosition().x, 0.05f * track);
  bar->SetTimer(150.0f);
  EXPECT_FLOAT_EQ(FillWidth(), (0.5f * 0.95f + 0.05f) * track);
  bar->SetTimer(0.0f);
  EXPECT_FLOAT_EQ(FillWidth(), track);
  EXPECT_EQ(view->_counterText->text(), "0:00");

  struct Case {
    float eta;
    const char* text;
  };
  for (const Case& c : {Case{125.2f, "2:06"}, Case{60.6f, "1:01"}, Case{60.01f, "1:01"}, Case{59.99f, "1:00"},
                        Case{59.0f, "0:59"}, Case{0.4f, "0:01"}, Case{600.0f, "10:00"}}) {
    bar->SetTimer(c.eta);
    EXPECT_EQ(view->_counterText->text(), c.text) << c.eta;
  }

  // Online the last ship can sink on this device before the server's end
  // comes: no ship on its way gives an infinite time, which changes nothing.
  bar->SetTimer(61.0f);
  const float before = FillWidth();
  for (float eta : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    bar->SetTimer(eta);
    EXPECT_EQ(view->_counterText->text(), "1:01") << eta;
    EXPECT_FLOAT_EQ(FillWidth(), before) << eta;
  }
  // Past the arrival the bar stays full at 0:00.
  bar->SetTimer(-3.5f);
  EXPECT_EQ(view->_counterText->text(), "0:00");
  EXPECT_FLOAT_EQ(FillWidth(), track);
}

TEST_F(ConvoyBarTest, LostShipsMarkWhereTheyWentDownInOrderAndHideTheFirstShipMarkers) {
  bar->SetProgressionColor(Team::Attacker);
  bar->SetTimer(240.0f);
  const float first = FillWidth();
  ships[2]->OnDestroyed.Raise(DamageSource{});  // whichever ship: the marks go in order
  bar->SetTimer(120.0f);
  const float second = FillWidth();
  ships[0]->OnDestroyed.Raise(DamageSource{});

  const auto& lost = view->_destroyedShipsIndicator;
  EXPECT_TRUE(lost[0]->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(lost[0]->anchoredPosition().x, first);
  EXPECT_TRUE(lost[1]->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(lost[1]->anchoredPosition().x, second);
  EXPECT_FALSE(lost[2]->gameObject()->activeSelf());
  EXPECT_FALSE(view->_shipLives[0]->gameObject()->activeSelf());
  EXPECT_FALSE(view->_shipLives[1]->gameObject()->activeSelf());
  EXPECT_TRUE(view->_shipLives[2]->gameObject()->activeSelf());
  // An attacker sees the convoy in red, the own jets in blue.
  EXPECT_EQ(lost[0]->GetComponent<Image>()->color(), view->RedColor);
  EXPECT_EQ(view->_teamAContainer->PlayerJetIcons[0]->JetIcon->color(), view->BlueColor);
  EXPECT_EQ(view->_teamBContainer->PlayerJetIcons[0]->JetIcon->color(), view->RedColor);
}

TEST_F(ConvoyBarTest, TeamSizeAndJetLossesPickTheIconsOfEachSide) {
  bar->SetProgressionColor(Team::Defender);
  bar->SetPlayersPerTeam(3);
  for (UiTeamContainer* side : {view->_teamAContainer.Get(), view->_teamBContainer.Get()}) {
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(side->PlayerJetIcons[k]->gameObject()->activeSelf()) << k;
    EXPECT_FALSE(side->PlayerJetIcons[3]->gameObject()->activeSelf());
  }
  Frames(1);
  // Jet 5 of the defenders (the local side) will respawn: its icon 2 greys and counts down.
  view->OnJetDisabled(5, Team::Defender, true);
  PlayerJetIcon* icon = view->_teamAContainer->PlayerJetIcons[2].Get();
  EXPECT_TRUE(icon->onTimer);
  EXPECT_FLOAT_EQ(icon->timer, 5.0f);
  EXPECT_FLOAT_EQ(icon->jetCanvasGroup->alpha(), 0.2f);
  // Jet 2 of the attackers is out for good: its enemy-side icon 1 goes.
  view->OnJetDisabled(2, Team::Attacker, false);
  EXPECT_FALSE(view->_teamBContainer->PlayerJetIcons[1]->gameObject()->activeSelf());
  EXPECT_TRUE(view->_teamAContainer->PlayerJetIcons[1]->gameObject()->activeSelf());
}

TEST_F(ConvoyBarTest, APressRaisesTheScoreboardEvent) {
  int pressed = 0;
  view->OnProgressionPressed.Add([&] { ++pressed; });
  EXPECT_TRUE(UiDriver::Click(view->uiButton->gameObject()));
  EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace cv
