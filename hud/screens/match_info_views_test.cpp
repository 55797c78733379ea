// The full map, the ping line and the debug list: on their own templates,
// and in the match screen over a practice match, through the event system.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/app_delegate.h"
#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_caches.h"
#include "app/model/lootbox_collection.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "shell/settings/settings.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization.h"
#include "app/ui/popups/rank_up_popup.h"
#include "app/ui/popups/rating_popup.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/match/device_match_scene.h"
#include "combat/sync/jet_rollback.h"
#include "hud/match_screens.h"
#include "hud/screens/debug_view.h"
#include "hud/screens/full_map_view.h"
#include "hud/screens/match_view_controller.h"
#include "hud/screens/ping_view.h"
#include "hud/testing/match_screen_configs.h"
#include "match/net/net_time.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/event_system.h"

namespace cv {
namespace {

// Fills the delegate argument of the factory's constructor; a restart does nothing and no factory
// is handed out.
class NoAppDelegate final : public IAppDelegate {
 public:
  void RestartGame() override {}
  ViewControllerFactory* GetViewControllerFactory() override { return nullptr; }
};

// Four players with alternating sides: even indexes attack, so "me" and "c" face "b" and "d". That
// is two per team, matching the teamSize StartPractice sets, and "me" is also the id given to the
// player cache.
protos::MatchInfo InfoRoster() {
  protos::MatchInfo info;
  const char* ids[] = {"me", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) {
    auto* p = info.add_players();
    p->set_id(ids[i]);
    p->set_name(std::string("pilot-") + ids[i]);
    p->set_aircraftid("aircraft_a");
    p->set_attacker(i % 2 == 0);
  }
  return info;
}

// ---- the views on their own templates ----

class MatchInfoViewTest : public ScreenTest {
 protected:
  // The makers are dropped when this returns; the tests build their controllers themselves through
  // Make.
  void SetUp() override {
    ScreenTest::SetUp();
    ScreenMakers makers;
    RegisterMatchScreens(makers);
  }
  void TearDown() override {
    // The controllers are released while the base fixture is still up.
    controllers.clear();
    ScreenTest::TearDown();
  }
  // Presents a controller on the named template and keeps it in controllers, so the raw pointer
  // returned stays valid until TearDown.
  template <typename C, typename V>
  C* Make(const char* name) {
    auto c = std::make_shared<C>(Templates::Get<V>(name));
    c->PresentImplementation(true);
    controllers.push_back(c);
    return c.get();
  }
  std::vector<std::shared_ptr<ViewController>> controllers;
};

TEST_F(MatchInfoViewTest, ThePingAndStatisticsLinesFormatTheirValues) {
  auto* ping = Make<PingViewController, PingView>("PingView");
  PingView* view = ping->TView();
  struct Case {
    float ping, fps;
    const char* pingText;
    const char* fpsText;
  };
  // Milliseconds and frames are cut, not rounded.
  for (const Case& c : {Case{0.0456f, 59.9f, "Ping: 45ms", "Fps: 59"}, Case{0.0f, 0.4f, "Ping: 0ms", "Fps: 0"},
                        Case{0.1999f, 120.0f, "Ping: 199ms", "Fps: 120"}, Case{1.5f, 30.99f, "Ping: 1500ms", "Fps: 30"}}) {
    // The ping goes in as seconds and is shown in milliseconds: 0.0456 s is 45.6 ms, cut to 45.
    ping->UpdatePingAndFps(c.ping, c.fps);
    EXPECT_EQ(view->pingLabel->text(), c.pingText) << c.ping;
    EXPECT_EQ(view->fpsLabel->text(), c.fpsText) << c.fps;
  }
  struct Stats {
    std::int32_t tick;
    float time;
    std::uint64_t sent, received;
    const char* text;
  };
  // Bytes are cut to whole units of 1024: 2,048,000 gives 2000, 1023 gives 0 and 2047 gives 1. The
  // value 5 << 40 gives 5368709120, which no longer fits in 32 bits. The time, by contrast, is
  // rounded to two places and has a thousands separator.
  for (const Stats& s :
       {Stats{1200, 30.0f, 2'048'000, 1023,
              "tick=1200, time=30.00s, rtt=45ms, rttStdDev=3ms, skew=-12ms, loss=2.5%, sent=2000kb, received=0kb, "
              "rollbacks=4, fine=96"},
        Stats{48000, 1234.567f, 5ull << 40, 2047,
              "tick=48000, time=1,234.57s, rtt=45ms, rttStdDev=3ms, skew=-12ms, loss=2.5%, sent=5368709120kb, "
              "received=1kb, rollbacks=4, fine=96"}}) {
    ping->UpdateDebugInfo(s.tick, s.time, 45, 3, -12.0f, 2.5f, s.sent, s.received, 4, 96);
    EXPECT_EQ(view->debugInfoLabel->text(), s.text);
  }

  // Hidden, it writes nothing.
  view->viewContainer->SetActive(false);
  // These values differ from the ones last shown, so a write to the hidden view would change the
  // labels checked below.
  ping->UpdatePingAndFps(0.3f, 10.0f);
  ping->UpdateDebugInfo(1, 1.0f, 1, 1, 1.0f, 1.0f, 1, 1, 1, 1);
  EXPECT_EQ(view->pingLabel->text(), "Ping: 1500ms");
  EXPECT_EQ(view->fpsLabel->text(), "Fps: 30");
  EXPECT_NE(view->debugInfoLabel->text().find("tick=48000"), std::string::npos);
}

TEST_F(MatchInfoViewTest, AShorterDebugListHidesTheLastLabelsAndReusesThem) {
  auto* debug = Make<DebugViewController, DebugView>("DebugView");
  DebugView* view = debug->TView();
  float speed = 312.5f;
  std::vector<DebugValue> five;
  // The getter captures the local by reference, so assigning to speed later changes what the list
  // reads. The others return k / 3, so v1 shows 0.33.
  five.emplace_back("speed", [&speed] { return speed; });
  for (int k = 1; k < 5; ++k) five.emplace_back("v" + std::to_string(k), [k] { return k / 3.0f; });
  debug->SetDebugValues(five);
  Frames(1);
  ASSERT_EQ(view->labels.size(), 5u);
  EXPECT_EQ(view->labels[0]->text(), "speed = 312.50");
  EXPECT_EQ(view->labels[1]->text(), "v1 = 0.33");
  speed = 99.999f;
  Frames(1);
  EXPECT_EQ(view->labels[0]->text(), "speed = 100.00");  // read every frame

  // The raw pointers are kept to show that the shorter list reuses the same label objects instead
  // of making new ones.
  std::vector<Text*> before;
  for (const auto& l : view->labels) before.push_back(l.Get());
  debug->SetDebugValues(std::vector<DebugValue>(five.begin(), five.begin() + 3));
  Frames(1);
  ASSERT_EQ(view->labels.size(), 5u);
  // Three values over five labels: the first three stay active, and the last two are hidden but
  // remain in the list.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(view->labels[i].Get(), before[i]);
    EXPECT_EQ(view->labels[i]->gameObject()->activeSelf(), i < 3) << i;
  }
  // The labels sit in the list's layout, the template label stays hidden.
  EXPECT_EQ(view->labels[0]->transform()->parent(), view->verticalLayoutContainer.Get());
  EXPECT_FALSE(view->originalLabel->gameObject()->activeSelf());

  // Hidden, the values are not read; dismissed, the routine stops.
  view->SetVisible(false);
  // The value changes while the view is hidden, so a label still at 100.00 shows that the update
  // was skipped.
  speed = 1.0f;
  Frames(1);
  EXPECT_EQ(view->labels[0]->text(), "speed = 100.00");
  view->SetVisible(true);
  // The view is visible again and no frame has run since, so only the dismissal can keep the label
  // from showing the new speed of 1.
  debug->DismissImplementation();
  Frames(1);
  EXPECT_EQ(view->labels[0]->text(), "speed = 100.00");
}

TEST_F(MatchInfoViewTest, ABackgroundTapAfterTheMapsControllerIsGoneReachesNoFreedController) {
  auto map = std::make_shared<FullMapViewController>(Templates::Get<FullMapView>("FullMapView"));
  map->PresentImplementation(true);
  map->Setup(nullptr, nullptr, RadarType::FullMap, "MatchMap");
  map->ShowView();
  // Four frames of 1/16 s make 0.25 s, longer than the 0.2 s fade, so the map is fully open.
  Frames(4);
  // Taken before the controller is dropped, this reference tells whether the view is still there
  // afterwards.
  Ref<FullMapView> view(map->TView());
  GameObject* group = view->canvasGroup->gameObject();
  ASSERT_TRUE(group->activeSelf());
  // The view outlives its controller when the controller is dropped without being dismissed.
  map.reset();
  ASSERT_TRUE(view);
  // Beside the map, where only the background is.
  const Vector2 corner{24, 24};
  // The raycast first proves that the tap lands on the background blocker. A tap that hit nothing
  // would leave the map open too and prove nothing.
  auto hits = UiDriver::Events().RaycastAll(corner);
  ASSERT_FALSE(hits.empty());
  ASSERT_EQ(hits.front().gameObject, view->backgroundInputBlocker->gameObject());
  UiDriver::Events().PointerDown(corner);
  UiDriver::Events().PointerUp(corner);
  Frames(4);
  EXPECT_TRUE(group->activeSelf()) << "nothing is left to hide it";
  EXPECT_FLOAT_EQ(view->canvasGroup->alpha(), 1.0f);
  // With the controller gone, the test has to destroy the view itself.
  view->View::Destroy();
  Frames(1);
}

// ---- in the match screen ----

class MatchInfoScreenTest : public ScreenTest {
 protected:
  // The order matters: templates are registered before the factory is built, because the bundle
  // and the Templates::Get calls look them up by name. The wireframe is built on the factory and
  // only then injected into it.
  void SetUp() override {
    ScreenTest::SetUp();
    NetTime::Reset();
    LocalizationService::Install(std::make_shared<TableLocalization>());
    EnvPlayerPrefs::SetStore(prefs);
    RegisterRatingViewTemplate();
    RegisterRankUpViewTemplate();
    ScreenMakers makers;
    RegisterMatchScreens(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    // The catalogue holds a pointer to the fixture's own matchData, so what StartPractice writes
    // there later is seen through it.
    catalogues.match = &matchData;
    catalogues.lootboxes = &lootboxes;
    catalogues.leagues = &leagues;
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()), catalogues,
        Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"),
        Templates::Get<View>("QuickMessageView"), &app, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    factory->Inject(nullptr, wireframe.get(), caches.Collection(), MetagameRequestorCollection{}, &cfg.configs, nullptr);
    // The same id as in InfoRoster and in the BuildDeviceMatchScene call, so all three mean one
    // player.
    caches.Player->Update([](PlayerValues& v) { v.PlayerId = "me"; });
  }
  void TearDown() override {
    Frames(10);
    // A test may have dismissed the screen already, so only a presented one is dismissed. The
    // wireframe then goes before the factory it was built on.
    if (screen && screen->Presented()) screen->DismissImplementation();
    screen.reset();
    wireframe.reset();
    factory.reset();
    Frames(1);
    // The ping setting, NetTime and the prefs store are global, so they are put back here to keep
    // one test from affecting the next.
    Settings::DisplayMatchPing = false;
    NetTime::Reset();
    EnvPlayerPrefs::SetStore(nullptr);
    ScreenTest::TearDown();
  }

  // Starts a two-against-two offline match and presents its screen. The match data must be
  // complete before the scene loads, since the scene's builder reads it, and the scene is loaded
  // before the screen is created, so that there is a controller to find.
  void StartPractice() {
    matchData.matchType = MatchType::Offline;
    matchData.teamSize = 2;
    matchData.matchInfo = InfoRoster();
    DeviceMatchSceneOptions options;
    options.shipCount = 1;
    SceneManager::RegisterScene("MatchScene", [this, options](Scene& scene) {
      controller = BuildDeviceMatchScene(scene, matchData, "me", options);
      // Removes the wait before an offline match starts, so the tests need not run frames for it.
      controller->matchOfflineStartDelay = 0;
    });
    SceneManager::LoadScene("MatchScene", LoadSceneMode::Additive);
    screen = std::dynamic_pointer_cast<MatchViewController>(factory->CreateGameplayViewController());
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Frames(2);
  }

  ManualMainThread mainThread;
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  InMemoryCacheCollection caches;
  MatchScreenConfigs cfg;
  LootboxCollection lootboxes;
  LeagueCollection leagues;
  FactoryCatalogues catalogues;
  MatchData matchData;
  NoAppDelegate app;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<MatchViewController> screen;
  // Set by the scene's builder, so it is null until StartPractice has loaded the scene.
  MatchControllerClient* controller = nullptr;
};

TEST_F(MatchInfoScreenTest, ARadarTapFadesTheFullMapInAndATapAroundItFadesItOut) {
  StartPractice();
  ASSERT_NE(screen->FullMap(), nullptr);
  FullMapView* map = screen->FullMap()->TView();
  GameObject* group = map->canvasGroup->gameObject();
  EXPECT_FALSE(group->activeSelf());
  EXPECT_EQ(map->radarSystem->radarType, RadarType::FullMap);
  EXPECT_TRUE(map->radarSystem->mapData.has_value());  // "MatchMap"

  ASSERT_TRUE(UiDriver::Click(screen->TView()->radarSystem->gameObject()));
  EXPECT_TRUE(group->activeSelf());
  // One frame covers about a third of the fade, so the alpha must lie strictly between 0 and 1.
  Frames(1);  // 0.0625 s of 0.2
  EXPECT_GT(map->canvasGroup->alpha(), 0.0f);
  EXPECT_LT(map->canvasGroup->alpha(), 1.0f);
  // Together with the frame above this makes 0.25 s, past the end of the fade.
  Frames(3);
  EXPECT_FLOAT_EQ(map->canvasGroup->alpha(), 1.0f);

  // A tap on the map itself keeps it open; one beside it closes it.
  ASSERT_TRUE(UiDriver::Click(map->radarSystem->gameObject()));
  Frames(4);
  EXPECT_TRUE(group->activeSelf());
  // Beside the map, in a corner of the screen: only the background is there.
  const Vector2 corner{24, 24};
  auto hits = UiDriver::Events().RaycastAll(corner);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().gameObject, map->backgroundInputBlocker->gameObject());
  UiDriver::Events().PointerDown(corner);
  UiDriver::Events().PointerUp(corner);
  // During the fade out the group must stay active, or there would be nothing to see fading; it is
  // switched off only at the end.
  Frames(1);
  EXPECT_TRUE(group->activeSelf());
  EXPECT_LT(map->canvasGroup->alpha(), 1.0f);
  Frames(3);
  EXPECT_FLOAT_EQ(map->canvasGroup->alpha(), 0.0f);
  EXPECT_FALSE(group->activeSelf());

  // Open again; after the screen is dismissed the radar opens nothing.
  ASSERT_TRUE(UiDriver::Click(screen->TView()->radarSystem->gameObject()));
  Frames(4);
  EXPECT_TRUE(group->activeSelf());
}

TEST_F(MatchInfoScreenTest, WithoutThePingSettingThereIsNoPingLine) {
  StartPractice();
  EXPECT_EQ(screen->Ping(), nullptr);
  // Longer than the one-second interval of the feed, so at least one feed comes due while there is
  // no ping line.
  Seconds(1.5);  // the controller's feed reaches nothing
}

TEST_F(MatchInfoScreenTest, TheMatchFeedsThePingLineOnceASecond) {
  // Set before StartPractice, because the screen decides about the ping line as it is set up.
  Settings::DisplayMatchPing = true;
  StartPractice();
  ASSERT_NE(screen->Ping(), nullptr);
  PingView* view = screen->Ping()->TView();
  // NetTime holds milliseconds, while UpdatePingAndFps takes seconds; 45.6 must still come out as
  // 45.
  NetTime::rtt = 45.6f;
  JetRollbackSystem::rollbackCount = 2;
  JetRollbackSystem::fineCount = 7;
  // Frames until the line next changes.
  auto framesToNextFeed = [&] {
    const std::string before = view->debugInfoLabel->text();
    for (int n = 1; n <= 40; ++n) {
      Frames(1);
      if (view->debugInfoLabel->text() != before) return n;
    }
    return -1;
  };
  // The first feed may come at any point of the interval, so only its arrival is checked. The
  // exact count is checked from one feed to the next.
  ASSERT_GT(framesToNextFeed(), 0);
  EXPECT_EQ(view->pingLabel->text(), "Ping: 45ms");
  EXPECT_EQ(view->fpsLabel->text(), "Fps: 16");  // frames of 1/16 s
  const std::string line = view->debugInfoLabel->text();
  EXPECT_NE(line.find("rtt=45ms"), std::string::npos) << line;
  EXPECT_NE(line.find("rollbacks=2, fine=7"), std::string::npos) << line;

  NetTime::rtt = 80.0f;
  // One second at 1/16 s a frame is 16 frames.
  EXPECT_EQ(framesToNextFeed(), 16);  // one second later, with a later tick
  EXPECT_EQ(view->pingLabel->text(), "Ping: 80ms");
  EXPECT_EQ(framesToNextFeed(), 16);

  // Hidden, the feed writes nothing.
  view->viewContainer->SetActive(false);
  const std::string shown = view->debugInfoLabel->text();
  // Two seconds would bring two feeds with later ticks, so an unchanged line shows that the hidden
  // view was left alone.
  Seconds(2);
  EXPECT_EQ(view->debugInfoLabel->text(), shown);
}

}  // namespace
}  // namespace cv
