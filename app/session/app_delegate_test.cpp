// Start-up: the graphics tier, the mode choice between the offline tutorial
// and the online session, and the restart, over the session's stand-ins.
#include "app/session/app_delegate.h"

#include <gtest/gtest.h>

#include "shell/core/frame_thread_dispatcher.h"
#include "app/data/flag_collection.h"
#include "app/factory/stand_in_screens.h"
#include "app/model/tick_system.h"
#include "app/rendering/quality_system.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/settings.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"

namespace cv {
namespace {

// Each test boots a real AppDelegate over scenes that hold one root object and over an in-memory
// settings store. Boot and Shutdown come in pairs when a test boots more than once, because boot
// keeps just the latest object and TearDown destroys only that one. The counters and the state
// list outlive a Shutdown, so a looping test resets those it compares.
class StartUpTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    EnvPlayerPrefs::SetStore(prefs);
    clock = std::make_unique<FixedTrustedClock>(DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc));
    FrameThreadDispatcher::Initialize();
    ViewControllerFactory::RegisterStandInTemplates();
    // The loop variable is captured by value because the builder can run later, when a scene
    // loads; the literals it points to live for the whole program.
    for (const char* name : {"HangarScene", "MetagameScene", "TutorialScene"})
      SceneManager::RegisterScene(name, [name](Scene& scene) { scene.CreateGameObject(std::string(name) + "Root"); });
  }
  void TearDown() override {
    // The component goes while the clock and the settings store are still in place, since its
    // shutdown may read them; the extra frame passes before they go too.
    if (boot) DestroyImmediate(boot);
    Frames(1);
    clock.reset();
    EnvPlayerPrefs::SetStore(nullptr);
    ScreenTest::TearDown();
  }

  AppDelegate& Boot() {
    boot = SceneManager::GetActiveScene()->CreateGameObject("AppDelegate");
    AppDelegateReferences references;
    references.genericPopupViewTemplate = Templates::Get<GenericPopupView>("GenericPopupView");
    references.loadingViewTemplate = Templates::Get<LoadingView>("LoadingView");
    references.quickMessageViewTemplate = Templates::Get<View>("QuickMessageView");
    references.viewBundle = ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames());
    references.tickSystem = boot->AddComponent<TickSystem>();
    references.flagCollection = &flags;
    references.remoteConfigCollection = &configs;
    // By default the strings count as loaded inside this very call. With holdStrings set the
    // callback is kept instead, which lets a test decide when the strings arrive.
    references.startLocalization = [this](std::function<void()> loaded) {
      ++localizationStarts;
      if (holdStrings) heldStrings = std::move(loaded);
      else loaded();
    };
    delegate = boot->AddComponent<AppDelegate>(std::move(references));
    // The handler is added after AddComponent, so it sees only sessions made later than that call.
    // It hooks StateChanged while the session has not started, which is why states begins with the
    // session's first change.
    delegate->SessionCreated.Add([this](GameInitializer& session) {
      ++sessions;
      bothScenesAtSessionStart = SceneManager::GetSceneByName("HangarScene") &&
                                 SceneManager::GetSceneByName("MetagameScene");
      session.StateChanged.Add([this](SessionState s) { states.push_back(s); });
    });
    return *delegate;
  }
  // Clearing boot keeps TearDown from destroying the object twice. The delegate pointer is stale
  // from here until the next Boot sets it.
  void Shutdown() {
    DestroyImmediate(boot);
    boot = nullptr;
    Frames(1);
  }
  std::string CurrentOperation() const {
    GameInitializer* session = delegate->gameInitializer();
    if (!session || !session->wireframe()) return "";
    auto standIn = std::dynamic_pointer_cast<StandInViewController>(session->wireframe()->CurrentViewController());
    return standIn ? standIn->operation() : "";
  }

  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::unique_ptr<FixedTrustedClock> clock;
  FlagCollection flags;
  MetagameConfigCollection configs;
  GameObject* boot = nullptr;
  AppDelegate* delegate = nullptr;
  int localizationStarts = 0, sessions = 0;
  // Strings that load only when the test says so.
  bool holdStrings = false;
  std::function<void()> heldStrings;
  bool bothScenesAtSessionStart = false;
  std::vector<SessionState> states;
};

TEST_F(StartUpTest, AFirstStartStoresTheMeasuredTierAndAStoredTierStands) {
  struct Case {
    std::int32_t stored;
    QualityLevel expected;
  };
  // The value -1 marks a run with nothing stored: the measured tier must then be both applied and
  // written. For 0 and 2 the stored level has to win whatever the machine measures, and 0 also
  // shows that the lowest tier is not taken for a missing one.
  for (const Case& c : {Case{-1, QualitySystem::GetQualityForSystem()}, Case{0, QualityLevel::Low},
                        Case{2, QualityLevel::High}}) {
    SCOPED_TRACE(c.stored);
    prefs->DeleteAll();
    if (c.stored != -1) EnvPlayerPrefs::SetGraphicsLevel(c.stored);
    Boot();
    Frames(1);
    EXPECT_EQ(QualitySystem::GetLevel(), c.expected);
    EXPECT_EQ(EnvPlayerPrefs::GraphicsLevel(), static_cast<std::int32_t>(c.expected));
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
    Shutdown();
  }
}

TEST_F(StartUpTest, WithoutTheFinishedTutorialOnlyTheTutorialSceneLoads) {
  for (const char* stored : {"", "0"}) {
    SCOPED_TRACE(stored);
    prefs->DeleteAll();
    if (*stored) EnvPlayerPrefs::SetFinishedOfflineTutorial(false);
    Boot();
    Frames(4);
    EXPECT_NE(SceneManager::GetSceneByName("TutorialScene"), nullptr);
    EXPECT_EQ(SceneManager::GetSceneByName("HangarScene"), nullptr);
    EXPECT_EQ(SceneManager::GetSceneByName("MetagameScene"), nullptr);
    ASSERT_NE(delegate->gameInitializer(), nullptr);
    EXPECT_EQ(delegate->gameInitializer()->State(), SessionState::Tutorial);
    EXPECT_EQ(CurrentOperation(), "CreateTutorialViewController");
    Shutdown();
  }
}

TEST_F(StartUpTest, WithTheFinishedTutorialBothHangarScenesLoadBeforeTheSessionConnects) {
  EnvPlayerPrefs::SetFinishedOfflineTutorial(true);
  Boot();
  Frames(6);
  EXPECT_EQ(sessions, 1);
  EXPECT_TRUE(bothScenesAtSessionStart);
  EXPECT_EQ(SceneManager::GetSceneByName("TutorialScene"), nullptr);
  ASSERT_NE(delegate->gameInitializer(), nullptr);
  // The history is needed here, as State() shows just the last step and the session is Running by
  // now.
  EXPECT_EQ(states.front(), SessionState::Connecting);
  EXPECT_EQ(delegate->gameInitializer()->State(), SessionState::Running);
  EXPECT_EQ(CurrentOperation(), "CreateHangarViewController");
}

// A screen made before the strings load would show its keys: the session,
// which makes the first screens, waits for them however long they take.
TEST_F(StartUpTest, TheSessionStartsOnlyOnceTheStringsHaveLoaded) {
  for (const bool finishedTutorial : {true, false}) {
    SCOPED_TRACE(finishedTutorial);
    prefs->DeleteAll();
    EnvPlayerPrefs::SetFinishedOfflineTutorial(finishedTutorial);
    holdStrings = true;
    Boot();
    // Ten frames are more than the other tests give a session to get going, six online and four
    // for the tutorial, so zero sessions means that the strings alone hold it back.
    Frames(10);
    EXPECT_EQ(localizationStarts, 1);
    EXPECT_EQ(sessions, 0);
    EXPECT_EQ(delegate->gameInitializer(), nullptr);
    ASSERT_TRUE(heldStrings);
    heldStrings();
    Frames(4);
    EXPECT_EQ(sessions, 1);
    ASSERT_NE(delegate->gameInitializer(), nullptr);
    EXPECT_EQ(delegate->gameInitializer()->State(), finishedTutorial ? SessionState::Running : SessionState::Tutorial);
    // A second word that the strings loaded starts nothing more.
    heldStrings();
    Frames(2);
    EXPECT_EQ(sessions, 1);
    Shutdown();
    // The next pass compares both counters with 1 again, and Shutdown leaves them as they are.
    sessions = 0;
    localizationStarts = 0;
  }
}

TEST_F(StartUpTest, TheTutorialsEndRestartsIntoTheOnlineSession) {
  Boot();
  Frames(4);
  auto tutorial = std::dynamic_pointer_cast<TutorialStandInViewController>(
      delegate->gameInitializer()->wireframe()->CurrentViewController());
  ASSERT_NE(tutorial, nullptr);
  tutorial->EndTutorial();
  Frames(6);
  // One session for the tutorial and one online; the test sets no flag itself, so the mode has
  // changed through the tutorial's end.
  EXPECT_EQ(sessions, 2);
  EXPECT_EQ(delegate->gameInitializer()->State(), SessionState::Running);
  EXPECT_EQ(SceneManager::GetSceneByName("TutorialScene"), nullptr);
}

TEST_F(StartUpTest, RestartGameRebuildsTheSessionOnly) {
  EnvPlayerPrefs::SetFinishedOfflineTutorial(true);
  Boot();
  Frames(6);
  GameInitializer* first = delegate->gameInitializer();
  ViewControllerFactory* factory = delegate->GetViewControllerFactory();
  ASSERT_NE(first, nullptr);
  Settings::SoundsOn = false;  // a change the settings store does not hold: a reload would undo it
  delegate->RestartGame();
  EXPECT_EQ(delegate->gameInitializer(), nullptr);
  Frames(6);
  EXPECT_EQ(sessions, 2);
  EXPECT_EQ(delegate->GetViewControllerFactory(), factory);
  EXPECT_EQ(localizationStarts, 1);
  EXPECT_FALSE(Settings::SoundsOn);
  EXPECT_EQ(delegate->gameInitializer()->State(), SessionState::Running);
  EXPECT_EQ(CurrentOperation(), "CreateHangarViewController");
  // The setting is static, so it is put back for the tests that run after this one.
  Settings::SoundsOn = true;
}

}  // namespace
}  // namespace cv
