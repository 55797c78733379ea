// The matchmaking wait screen presented over the battle screen's stand-in and
// driven through the event system: searches, pushes, cancel, home and try
// again, and the found match's hand-over to the match scene.
#include <algorithm>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/testing/recording_requestors.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "hangar/battle/matchmaking_screen.h"
#include "hangar/battle/matchmaking_view_controller.h"
#include "match/flow/match_data.h"
#include "match_found.pb.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// Without the content part, this finds the screen's root object, which tells whether the screen
// still exists at all.
constexpr const char* kMatchmakingScreen = "BattleView(Clone)/MatchmakingView(Clone)";

std::string MatchmakingPath(const std::string& rest) { return std::string(kMatchmakingScreen) + "/Content/" + rest; }

// Keeps the find request's failure action, to answer it later.
class HeldMatchmakingRequestor final : public IMetagameMatchmakingRequestor {
 public:
  // Neither answers nor fails by itself. A later search replaces the held action, so a test has to
  // call the old one before opening the next wait.
  void FindMatch(RequestorSuccess, RequestorFailure failure) override {
    calls.push_back("FindMatch()");
    findFailure = std::move(failure);
  }
  void CancelMatch(RequestorSuccess, RequestorFailure) override { calls.push_back("CancelMatch()"); }
  void OnApplicationPause(bool) override {}
  std::vector<std::string> calls;
  RequestorFailure findFailure;
};

// Replaces the backend with a recording requestor, so a test raises pushes directly and reads the
// calls as a list. Time moves only through Seconds and Frames, which makes fades and the counter
// predictable.
class MatchmakingScreenTest : public ScreenTest {
 protected:
  void TearDown() override {
    LocalizationService::Install(nullptr);
    ScreenTest::TearDown();
  }
  void SetUp() override {
    ScreenTest::SetUp();
    // One key is enough for the estimate; its mixed case lets a test see that the view turns the
    // text into upper case.
    LocalizationService::Install(
        std::make_shared<TableLocalization>(std::map<std::string, std::string, std::less<>>{{"estimatedTime", "About {0} s"}}));
    // As the factory collects its templates on construction, the registrations come first.
    RegisterMatchmakingScreen(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates({"MatchmakingView", "BattleView", "GameplayView"}), FactoryCatalogues{.match = &match},
        Templates::Get<LoadingView>("LoadingView"), nullptr, nullptr, nullptr, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    // Injected before a screen is made, because a controller copies the requestor collection in
    // its constructor.
    factory->Inject(nullptr, wireframe.get(), {}, requestors.Collection(), nullptr, nullptr);
    battle = std::dynamic_pointer_cast<ViewController>(factory->CreateBattleViewController());
    ASSERT_NE(battle, nullptr);
    wireframe->PresentViewController(battle);
    Seconds(0.6);
  }

  // Opens the wait over the battle stand-in, as the battle screen does.
  std::shared_ptr<MatchmakingViewController> Open() {
    // The find request is already recorded after this line, before the screen is presented.
    auto screen = std::dynamic_pointer_cast<MatchmakingViewController>(factory->CreateMatchmakingViewController());
    EXPECT_NE(screen, nullptr);
    battle->PresentViewController(screen);
    // Longer than the 0.2 s fade-in, so tests start with the view fully visible. These 0.3 s also
    // count on the timer.
    Seconds(0.3);
    return screen;
  }
  bool Shown(const std::string& rest) {
    GameObject* object = UiDriver::Find(MatchmakingPath(rest));
    return object && object->activeInHierarchy();
  }
  // Expects the object and its text to exist; use Shown first where that is in doubt.
  std::string Text(const std::string& rest) { return UiDriver::Find(MatchmakingPath(rest))->GetComponent<cv::Text>()->text(); }
  // The matchmaking records carry the interaction id as their first parameter. Screen displays are
  // left out because they are not outcomes of a search.
  std::vector<std::string> AnalyticsIds() {
    std::vector<std::string> ids;
    for (const auto& r : analytics->Records())
      if (r.name != "ScreenDisplayed") ids.push_back(r.parameters.at(0).second);
    return ids;
  }
  // Passes each check on a found match, so a test can spoil a single field and know which check
  // refused it.
  static protos::MatchFoundPush Push() {
    protos::MatchFoundPush push;
    push.set_matchid("match-7");
    push.set_host("10.0.0.5");
    push.set_port(7777);
    push.mutable_matchinfo()->add_players()->set_id("player-1");
    return push;
  }

  ScreenMakers makers;
  MatchData match;
  RecordingRequestorCollection requestors;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<ViewController> battle;
};

// Covers rounding up, rounding down to zero, and a value wider than the two-digit minimum.
TEST_F(MatchmakingScreenTest, TheCounterRoundsTheElapsedSeconds) {
  EXPECT_EQ(MatchmakingView::FormatTimer(9.6f), "10s");
  EXPECT_EQ(MatchmakingView::FormatTimer(0.4f), "00s");
  EXPECT_EQ(MatchmakingView::FormatTimer(125.0f), "125s");
}

TEST_F(MatchmakingScreenTest, WaitingShowsTheSearchAndItsCounter) {
  auto screen = Open();
  EXPECT_THAT(requestors.Matchmaking->calls, ElementsAre("FindMatch()"));
  EXPECT_TRUE(Shown("Waiting"));
  EXPECT_FALSE(Shown("Error"));
  EXPECT_EQ(Text("Waiting/EstimatedTime"), "ABOUT 10 S");
  Seconds(2.0);
  // About 2.3 s have passed, 0.3 of them in Open, which rounds to 2.
  EXPECT_EQ(Text("Waiting/Timer"), "02s");
  // The length of a hyphenated id: 32 hex digits and 4 hyphens.
  EXPECT_EQ(screen->analyticsInteractionId().size(), 36u);
}

TEST_F(MatchmakingScreenTest, CancelBeforeTheBackendAcceptedSendsTheCancelAndClosesForGood) {
  auto screen = Open();
  ASSERT_TRUE(UiDriver::Click(MatchmakingPath("Waiting/CancelButton")));
  // The cancel is recorded right after the click, before the fade has run.
  EXPECT_THAT(requestors.Matchmaking->calls, ElementsAre("FindMatch()", "CancelMatch()"));
  // Covers the 0.2 s fade, after which the screen dismisses itself.
  Seconds(0.5);
  EXPECT_FALSE(battle->IsPresentingViewController());
  Frames(1);
  EXPECT_EQ(UiDriver::Find(kMatchmakingScreen), nullptr);
  // The push that comes anyway reaches no one.
  requestors.Matchmaking->OnMatchFindSuccess.Raise(Push());
  Frames(2);
  EXPECT_EQ(match.matchId, "");
  ASSERT_EQ(analytics->Records().back().name, "MatchmakingCancelled");
}

// The find request's failure after the wait already ended (a push, a cancel)
// changes nothing: no second outcome, no error panel over a closing screen.
TEST_F(MatchmakingScreenTest, TheRequestsLateFailureAfterTheWaitEndedChangesNothing) {
  auto held = std::make_shared<HeldMatchmakingRequestor>();
  // Only the matchmaking entry is swapped. Injecting again affects screens made from now on, which
  // is why it comes before Open.
  MetagameRequestorCollection collection = requestors.Collection();
  collection.Matchmaking = held;
  factory->Inject(nullptr, wireframe.get(), {}, collection, nullptr, nullptr);

  auto screen = Open();
  ASSERT_TRUE(UiDriver::Click(MatchmakingPath("Waiting/CancelButton")));
  ASSERT_TRUE(held->findFailure);
  // The cancel has already ended the search, so this failure is stopped before it reaches the view
  // or analytics.
  held->findFailure("CV-409", {});
  EXPECT_FALSE(Shown("Error"));
  ASSERT_EQ(analytics->Records().back().name, "MatchmakingCancelled");
  Seconds(0.5);
  EXPECT_FALSE(battle->IsPresentingViewController());

  screen = Open();
  // In this second wait the push comes first and the request's failure second, the other order of
  // events the screen has to survive.
  held->OnMatchFindFail.Raise("");
  Frames(1);
  ASSERT_TRUE(Shown("Error"));
  held->findFailure("CV-503", {});
  // The push gave the one error record; a count of two would mean that the late failure was taken
  // as another outcome.
  EXPECT_EQ(std::ranges::count_if(analytics->Records(), [](const auto& r) { return r.name == "MatchmakingError"; }), 1);
}

// Taken away by someone else while waiting: the search ends with the screen,
// the backend is told, and a later push reaches no one.
TEST_F(MatchmakingScreenTest, ADismissWhileWaitingEndsTheSearch) {
  SceneManager::RegisterScene(MatchmakingViewController::kMatchScene, [](Scene&) {});
  auto screen = Open();
  // Goes through the presenting screen and not through the cancel button, so the CancelMatch
  // expected below can only come from Dismiss.
  battle->DismissViewController(screen.get());
  Seconds(0.5);
  EXPECT_THAT(requestors.Matchmaking->calls, ElementsAre("FindMatch()", "CancelMatch()"));
  requestors.Matchmaking->OnMatchFindSuccess.Raise(Push());
  Seconds(0.5);
  EXPECT_EQ(match.matchId, "");
  EXPECT_NE(SceneManager::GetActiveScene()->name(), "MatchScene");
}

// A push naming no server to reach is logged and dropped: the error panel,
// the match data untouched, no scene load.
TEST_F(MatchmakingScreenTest, AMatchFoundPushWithoutAUsableServerShowsTheErrorPanel) {
  // The scene is registered so that a wrongly started load would succeed and be seen by the check
  // on the active scene.
  SceneManager::RegisterScene(MatchmakingViewController::kMatchScene, [](Scene&) {});
  auto noHost = Push();
  noHost.clear_host();
  auto badPort = Push();
  // Above 65535, the highest port accepted.
  badPort.set_port(70000);
  auto noId = Push();
  noId.clear_matchid();
  for (const auto& push : {noHost, badPort, noId}) {
    SCOPED_TRACE(push.ShortDebugString());
    auto screen = Open();
    requestors.Matchmaking->OnMatchFindSuccess.Raise(push);
    Seconds(0.5);
    EXPECT_TRUE(Shown("Error"));
    // The data still has its initial values, so the push was refused before anything was written.
    EXPECT_EQ(match.matchType, MatchType::Offline);
    EXPECT_EQ(match.host, "");
    EXPECT_NE(SceneManager::GetActiveScene()->name(), "MatchScene");
    EXPECT_TRUE(console->Contains("[MatchmakingViewController] The match-found push names no usable match"));
    // Closes the screen so that the next push meets a new controller with a search of its own.
    ASSERT_TRUE(UiDriver::Click(MatchmakingPath("Error/HomeButton")));
    Seconds(0.5);
  }
}

TEST_F(MatchmakingScreenTest, AnErrorPushShowsTheErrorPanelAndTryAgainWaitsAnewUnderTheSameId) {
  auto screen = Open();
  // Brings the counter to about 3 s, so the later "00s" proves a reset and not a timer that never
  // ran.
  Seconds(3.0);
  requestors.Matchmaking->OnMatchFindFail.Raise("");
  Frames(1);
  EXPECT_TRUE(Shown("Error"));
  EXPECT_FALSE(Shown("Waiting"));
  ASSERT_TRUE(UiDriver::Click(MatchmakingPath("Error/TryAgainButton")));
  EXPECT_TRUE(Shown("Waiting"));
  Frames(1);
  EXPECT_EQ(Text("Waiting/Timer"), "00s");
  EXPECT_THAT(requestors.Matchmaking->calls, ElementsAre("FindMatch()", "FindMatch()"));

  // The third search fails at once with the backend's code; home then closes.
  requestors.Matchmaking->OnMatchFindFail.Raise("");
  // Prepared before the click, because the third request is answered inside it. The panel goes to
  // waiting and back to error within that one click, so no frame is needed before the check.
  requestors.Matchmaking->Fail("CV-503");
  ASSERT_TRUE(UiDriver::Click(MatchmakingPath("Error/TryAgainButton")));
  EXPECT_TRUE(Shown("Error"));
  ASSERT_TRUE(UiDriver::Click(MatchmakingPath("Error/HomeButton")));
  Seconds(0.5);
  EXPECT_FALSE(battle->IsPresentingViewController());
  // Three searches and no cancel: the last one had failed before home was pressed.
  EXPECT_THAT(requestors.Matchmaking->calls, ElementsAre("FindMatch()", "FindMatch()", "FindMatch()"));

  const std::string id = screen->analyticsInteractionId();
  // One record for each failed search, all under the id made when the screen was presented.
  EXPECT_THAT(AnalyticsIds(), ElementsAre(id, id, id));
  EXPECT_EQ(analytics->Records().back().parameters.at(1).second, "CV-503");
}

TEST_F(MatchmakingScreenTest, AFoundMatchFillsTheMatchDataAndPresentsTheMatchScreenOnTheMatchScene) {
  SceneManager::RegisterScene(MatchmakingViewController::kMatchScene, [](Scene&) {});
  // Fields the push does not carry; the checks below make sure that filling in the match leaves
  // them alone.
  match.teamSize = 4;
  match.playerIndex = 2;
  match.players.push_back({"Ace", "DE", 10});
  auto screen = Open();
  const std::string id = screen->analyticsInteractionId();
  // Drops the test's own reference, so the hand-over has to work without the test keeping the
  // controller alive. The id was copied before this for the same reason.
  screen.reset();
  requestors.Matchmaking->OnMatchFindSuccess.Raise(Push());
  // Gives the asynchronous load time to finish and its completion time to present the match
  // screen.
  Seconds(1.0);

  EXPECT_EQ(match.matchType, MatchType::Online);
  EXPECT_EQ(match.matchId, "match-7");
  EXPECT_EQ(match.host, "10.0.0.5");
  EXPECT_EQ(match.port, 7777);
  ASSERT_EQ(match.matchInfo.players_size(), 1);
  EXPECT_EQ(match.matchInfo.players(0).id(), "player-1");
  EXPECT_EQ(match.teamSize, 4);
  EXPECT_EQ(match.playerIndex, 2);
  ASSERT_EQ(match.players.size(), 1u);

  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "MatchScene");
  auto root = std::dynamic_pointer_cast<StandInViewController>(wireframe->CurrentViewController());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->operation(), "CreateGameplayViewController");
  EXPECT_THAT(AnalyticsIds(), ElementsAre(id));
  // A second push after the hand-over changes nothing.
  requestors.Matchmaking->OnMatchFindSuccess.Raise(protos::MatchFoundPush());
  EXPECT_EQ(match.matchId, "match-7");
}

}  // namespace
}  // namespace cv
