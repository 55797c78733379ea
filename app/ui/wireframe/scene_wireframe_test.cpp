/*
 * Drives the wireframe with a fake factory, fake keys and screens that write their hooks into one
 * shared log. Most tests present or dismiss something and then compare the whole log, so both the
 * order of calls and the absence of others are checked. The loading overlay is the real
 * controller, which lets the tests read its label and watch its view being destroyed. The last
 * test covers SceneContext alone.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/text/localization.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"

namespace cv {
namespace {

using ::testing::ElementsAre;
using Log = std::vector<std::string>;

class PlainView : public RegularView {};

class LoggingScreen : public ViewControllerImplementation<PlainView> {
 public:
  // The template named "PlainView" must be registered before a screen is constructed; the
  // fixture's SetUp does that.
  LoggingScreen(std::string name, std::shared_ptr<Log> log)
      : ViewControllerImplementation(Templates::Get<PlainView>("PlainView")), name_(std::move(name)), log_(log) {
    // The handlers capture this and are stored in the screen's own events, so they do not outlive
    // what they use.
    BeforePresent.Add([this] { Write("BeforePresent"); });
    AfterPresent.Add([this] { Write("AfterPresent"); });
    AfterDismiss.Add([this] { Write("AfterDismiss"); });
  }
  void Back() override { Write("Back"); }
  void OnApplicationFocus(bool f) override { Write(f ? "focus" : "blur"); }
  void OnApplicationPause(bool p) override { Write(p ? "pause" : "resume"); }

 protected:
  // Writes nothing: a presentation is visible in the log through BeforePresent and AfterPresent.
  // Dismiss does write, which tells a bare Dismiss() call from a full dismissal that also raises
  // AfterDismiss.
  void Present() override {}
  void Dismiss() override { Write("Dismiss"); }
  void Write(const std::string& what) { log_->push_back(name_ + "." + what); }

 private:
  std::string name_;
  std::shared_ptr<Log> log_;
};

class FakeChat final : public LoggingScreen, public IChatViewController {
 public:
  using LoggingScreen::LoggingScreen;
  Event<>& OnJoinClanClicked() override { return joinClan_; }
  // Counted instead of logged, so repeated shows do not disturb the log comparisons.
  void Show() override { ++shows; }
  int shows = 0;

 private:
  Event<> joinClan_;
};

class FakeFactory final : public IBasicViewControllerFactory {
 public:
  explicit FakeFactory(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  std::shared_ptr<IChatViewController> CreateChatViewController() override {
    ++chats;
    return std::make_shared<FakeChat>("chat", log_);
  }
  std::shared_ptr<ILoadingViewController> CreateLoadingViewController() override {
    ++overlays;
    // Kept as the concrete type so that tests can reach the typed view. This reference also keeps
    // the controller alive after the wireframe lets go, so tests for destruction watch the view's
    // object instead.
    lastOverlay = std::make_shared<LoadingViewController>(Templates::Get<LoadingView>("LoadingView"));
    return lastOverlay;
  }
  std::shared_ptr<IGenericPopupViewController> CreateGenericPopupViewController() override {
    return std::make_shared<GenericPopupViewController>(Templates::Get<GenericPopupView>("GenericPopupView"));
  }
  // With no controller to set up, ShowMessage does nothing in these tests.
  std::shared_ptr<IQuickMessageViewController> CreateQuickMessage() override { return nullptr; }

  int chats = 0;
  int overlays = 0;
  std::shared_ptr<LoadingViewController> lastOverlay;

 private:
  std::shared_ptr<Log> log_;
};

// Keeps the handlers the wireframe subscribes, to press the keys.
class FakeKeys final : public IAndroidKeyInput {
 public:
  void Subscribe(std::function<void()> back, std::function<void()> menu) override {
    onBack = std::move(back);
    onMenu = std::move(menu);
  }
  void Unsubscribe() override {
    // Clearing the handler lets a test see that the wireframe has unsubscribed.
    onBack = nullptr;
    ++unsubscribes;
  }
  std::function<void()> onBack, onMenu;
  int unsubscribes = 0;
};

class SceneWireframeTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The base SetUp runs first, then the template is registered, before any test calls Screen().
    // An empty builder is enough, since PlainView has no parts to wire.
    RegisterViewTemplate<PlainView>("PlainView", [](GameObject&, PlainView&) {});
    wireframe.PresentedLoading().Add([this] { log->push_back("PresentedLoading"); });
    wireframe.DismissedLoading().Add([this] { log->push_back("DismissedLoading"); });
  }
  std::function<void()> Note(const std::string& what) {
    // The overlay state is read when the completion runs, not when Note is called. The suffix
    // therefore records whether the overlay was already gone at that moment.
    return [this, what] { log->push_back(what + (wireframe.IsLoadingShown() ? " (overlay up)" : " (overlay gone)")); };
  }
  std::shared_ptr<LoggingScreen> Screen(const std::string& name) { return std::make_shared<LoggingScreen>(name, log); }

  // Declaration order matters: the factory copies the log pointer and the wireframe keeps a
  // reference to the factory. Destruction goes the other way, so the wireframe goes first, while
  // both still exist.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  FakeFactory factory{log};
  SceneWireframe wireframe{factory};
};

TEST_F(SceneWireframeTest, StartHoldsTheOverlayForTwoRequesters) {
  wireframe.Start(std::make_shared<LoadProgressMap>());
  EXPECT_TRUE(wireframe.IsLoadingShown());
  EXPECT_NE(wireframe.LoadProgressMap(), nullptr);
  // Released in the opposite order to Start, which adds "starting" first; only the number still
  // waiting counts.
  wireframe.DismissLoading("metagame");
  EXPECT_TRUE(wireframe.IsLoadingShown());
  wireframe.DismissLoading("starting");
  EXPECT_FALSE(wireframe.IsLoadingShown());
  EXPECT_THAT(*log, ElementsAre("PresentedLoading", "DismissedLoading"));
  EXPECT_EQ(wireframe.LoadProgressMap(), nullptr);
  // One entry for two requesters: the second request reuses the overlay and does not present it
  // again.
  EXPECT_THAT(analytics->ScreenNames(), ElementsAre("LoadingView"));
}

TEST_F(SceneWireframeTest, RequestersFormASet) {
  wireframe.PresentLoadingView("metagame");
  wireframe.PresentLoadingView("metagame");
  // One dismissal is enough for two requests with the same id.
  wireframe.DismissLoading("metagame", Note("c"));
  EXPECT_THAT(*log, ElementsAre("PresentedLoading", "c (overlay gone)", "DismissedLoading"));
  EXPECT_EQ(factory.overlays, 1);
}

TEST_F(SceneWireframeTest, LastRequesterReleasesOverlayThenCompletionsInOrderThenEvent) {
  wireframe.PresentLoadingView("a");
  wireframe.PresentLoadingView("b");
  // Taken while the overlay is up, because the wireframe drops its controller on the last
  // dismissal.
  Ref<GameObject> overlayView(factory.lastOverlay->View()->gameObject());
  // The completion of "a" is stored, not run, because "b" still holds the overlay. It later runs
  // before the completion of "b".
  wireframe.DismissLoading("a", Note("c1"));
  EXPECT_TRUE(wireframe.IsLoadingShown());
  EXPECT_THAT(*log, ElementsAre("PresentedLoading"));
  wireframe.DismissLoading("b", Note("c2"));
  EXPECT_THAT(*log, ElementsAre("PresentedLoading", "c1 (overlay gone)", "c2 (overlay gone)", "DismissedLoading"));
  // The destroyed view is checked after one more frame, when its removal has taken effect.
  Frames(1);
  EXPECT_FALSE(overlayView.IsAlive());
}

TEST_F(SceneWireframeTest, UnknownRequesterRunsAtOnceWithoutOverlayAndNeverWithOne) {
  // With neither barrier nor overlay there is nothing to wait for, so the completion runs inside
  // the call.
  wireframe.DismissLoading("x", Note("free"));
  EXPECT_THAT(*log, ElementsAre("free (overlay gone)"));
  log->clear();
  wireframe.PresentLoadingView("metagame");
  // The unknown id neither releases the overlay nor stores its completion; "dropped" stays out of
  // the log even after the real requester lets go.
  wireframe.DismissLoading("x", Note("dropped"));
  EXPECT_TRUE(wireframe.IsLoadingShown());
  wireframe.DismissLoading("metagame");
  EXPECT_THAT(*log, ElementsAre("PresentedLoading", "DismissedLoading"));
}

TEST_F(SceneWireframeTest, LoadProgressIsAddedOnlyWhileTheOverlayIsShown) {
  wireframe.AddLoadProgress(std::make_shared<CompletedLoadProgress>("scenes"));
  EXPECT_EQ(wireframe.LoadProgressMap(), nullptr);
  wireframe.PresentLoadingView("metagame");
  wireframe.AddLoadProgress(std::make_shared<CompletedLoadProgress>("scenes"));
  ASSERT_NE(wireframe.LoadProgressMap(), nullptr);
  // One entry, not two: the progress offered before the overlay was shown was not remembered.
  EXPECT_EQ(wireframe.LoadProgressMap()->Count(), 1u);
  wireframe.AddLoadProgress(std::make_shared<ZeroLoadProgress>("bundles"));
  // One finished and one untouched progress average to (1 + 0) / 2 = 0.5.
  EXPECT_EQ(wireframe.LoadProgressMap()->LoadProgress(), 0.5f);
}

TEST_F(SceneWireframeTest, DestroyDropsStoredCompletionsAndStaysUsable) {
  auto screen = Screen("screen");
  wireframe.PresentViewController(screen);
  wireframe.PresentChatView();
  wireframe.PresentLoadingView("a");
  wireframe.PresentLoadingView("b");
  // Leaves one requester done with a stored completion and one still waiting, so Destroy has to
  // deal with both kinds.
  wireframe.DismissLoading("a", Note("never"));
  log->clear();
  wireframe.Destroy();
  // Chat goes before the screen, and the overlay last. No AfterDismiss appears, because this path
  // calls only the Dismiss() hook, and "never" is absent because its callback was cleared.
  EXPECT_THAT(*log, ElementsAre("chat.Dismiss", "screen.Dismiss", "DismissedLoading"));
  EXPECT_TRUE(wireframe.isStarting());
  EXPECT_EQ(wireframe.ChatViewController(), nullptr);
  log->clear();
  wireframe.PresentLoadingView("metagame");
  EXPECT_TRUE(wireframe.IsLoadingShown());
  // A single dismissal hides the new overlay, so neither "a" nor "b" is still registered.
  wireframe.DismissLoading("metagame");
  EXPECT_FALSE(wireframe.IsLoadingShown());
  EXPECT_THAT(*log, ElementsAre("PresentedLoading", "DismissedLoading"));
}

TEST_F(SceneWireframeTest, CompletionsRunBeforeTheBarrierAndTheProgressMapGo) {
  auto map = std::make_shared<LoadProgressMap>();
  wireframe.Start(map);
  std::shared_ptr<LoadProgressMap> seen;
  wireframe.DismissLoading("starting");
  // Capturing by reference is fine here: as the last requester's completion, it runs before
  // DismissLoading returns.
  wireframe.DismissLoading("metagame", [&] { seen = wireframe.LoadProgressMap(); });
  EXPECT_EQ(seen, map);
  EXPECT_EQ(wireframe.LoadProgressMap(), nullptr);
  EXPECT_FALSE(wireframe.IsLoadingShown());
  // The next overlay starts a new set of requesters.
  wireframe.PresentLoadingView("again");
  wireframe.DismissLoading("again");
  EXPECT_FALSE(wireframe.IsLoadingShown());
  // One overlay from Start and one from "again"; a dismissed overlay is not reused.
  EXPECT_EQ(factory.overlays, 2);
}

TEST_F(SceneWireframeTest, CurrentViewControllerIsTheOverlayWhileShown) {
  EXPECT_TRUE(wireframe.isStarting());
  auto screen = Screen("screen");
  wireframe.PresentViewController(screen);
  EXPECT_FALSE(wireframe.isStarting());
  wireframe.PresentLoadingView("metagame");
  // Both sides are brought to the IViewController base before they are compared, since the factory
  // holds the concrete type.
  EXPECT_EQ(wireframe.CurrentViewController(), std::static_pointer_cast<IViewController>(factory.lastOverlay));
  wireframe.DismissLoading("metagame");
  EXPECT_EQ(wireframe.CurrentViewController().get(), static_cast<IViewController*>(screen.get()));
}

TEST_F(SceneWireframeTest, ReplacingTheRootScreen) {
  auto old = Screen("old");
  wireframe.PresentViewController(old);
  Ref<GameObject> oldView(old->View()->gameObject());
  auto next = Screen("new");
  bool oldViewAliveAfterNewPresent = false;
  // This handler runs while the new screen is being presented, which comes before the wireframe
  // destroys the old one.
  next->AfterPresent.Add([&] { oldViewAliveAfterNewPresent = oldView.IsAlive(); });
  bool completed = false;
  log->clear();
  wireframe.PresentViewController(next, [&] { completed = true; });
  // The old screen is fully dismissed before the new one begins. Its later Destroy() adds nothing
  // to the log.
  EXPECT_THAT(*log, ElementsAre("old.Dismiss", "old.AfterDismiss", "new.BeforePresent", "new.AfterPresent"));
  EXPECT_TRUE(oldViewAliveAfterNewPresent);
  EXPECT_TRUE(completed);
  Frames(1);
  EXPECT_FALSE(oldView.IsAlive());
  EXPECT_EQ(wireframe.CurrentViewController().get(), static_cast<IViewController*>(next.get()));
}

TEST_F(SceneWireframeTest, BackKeyGoesToAnActiveChatElseToTheScreen) {
  auto keys = std::make_shared<FakeKeys>();
  wireframe.SetAndroidInputHandler(keys);
  ASSERT_TRUE(keys->onBack);
  auto screen = Screen("screen");
  auto popup = Screen("popup");
  wireframe.PresentViewController(screen);
  // The popup is a child of the root screen. The wireframe knows only the root, and the root
  // passes the back key on to the popup.
  screen->PresentViewController(popup);
  log->clear();
  keys->onBack();
  EXPECT_THAT(*log, ElementsAre("popup.Back"));

  wireframe.PresentChatView();
  // The second call creates no new chat but still shows it, hence one chat and two shows.
  wireframe.PresentChatView();
  EXPECT_EQ(factory.chats, 1);
  EXPECT_EQ(static_cast<FakeChat*>(wireframe.ChatViewController().get())->shows, 2);
  log->clear();
  keys->onBack();
  EXPECT_THAT(*log, ElementsAre("chat.Back"));
  // Hides the chat without dismissing it: the controller still exists, but an inactive view no
  // longer takes the key.
  wireframe.ChatViewController()->View()->gameObject()->SetActive(false);
  log->clear();
  keys->onBack();
  EXPECT_THAT(*log, ElementsAre("popup.Back"));

  wireframe.Destroy();
  // An empty handler shows that Destroy unsubscribed from the keys.
  EXPECT_FALSE(keys->onBack);
}

TEST_F(SceneWireframeTest, FocusAndPauseGoToScreenAndChatButNotTheOverlay) {
  auto screen = Screen("screen");
  wireframe.PresentViewController(screen);
  wireframe.PresentChatView();
  wireframe.PresentLoadingView("metagame");
  log->clear();
  wireframe.OnApplicationPause(true);
  wireframe.OnApplicationFocus(false);
  // Each signal reaches the screen first and then the chat.
  EXPECT_THAT(*log, ElementsAre("screen.pause", "chat.pause", "screen.blur", "chat.blur"));
}

TEST_F(SceneWireframeTest, SetActiveSceneByName) {
  SceneManager::RegisterScene("HangarScene", [](Scene&) {});
  Scene* hangar = SceneManager::LoadScene("HangarScene", LoadSceneMode::Additive);
  std::vector<std::string> changes;
  wireframe.OnSceneChanged.Add([&](const std::string& name) { changes.push_back(name); });
  // An unknown name is ignored: no event is raised and no scene changes.
  wireframe.SetActiveScene("NotLoaded");
  EXPECT_TRUE(changes.empty());
  wireframe.SetActiveScene("HangarScene");
  EXPECT_THAT(changes, ElementsAre("HangarScene"));
  EXPECT_EQ(SceneManager::GetActiveScene(), hangar);
  EXPECT_EQ(Framework::RootScene(), hangar);
  // New views now belong to the hangar scene.
  auto screen = Screen("screen");
  // The screen is made after the switch, so its view is created in the new root scene.
  EXPECT_EQ(screen->View()->gameObject()->scene(), hangar);
}

TEST_F(SceneWireframeTest, LoadingScreenShowsTheLocalisedMessage) {
  auto texts = std::make_shared<TableLocalization>();
  texts->Set("loggingIn", "Logging in...");
  texts->Set("loadingConfigs", "Loading configuration...");
  // Has to be installed before the messages below, whose keys are looked up in it.
  LocalizationService::Install(texts);
  wireframe.PresentLoadingView("metagame");
  Text* label = factory.lastOverlay->TView()->loadingText.Get();
  EXPECT_EQ(label->text(), "Loading...");  // the template's text
  wireframe.ShowProgressMessage("loggingIn");
  wireframe.ShowProgressMessage("loadingConfigs");
  EXPECT_EQ(label->text(), "Loading configuration...");
  wireframe.ShowProgressMessage("connectingToServers");
  // A key missing from the table is shown as it is.
  EXPECT_EQ(label->text(), "connectingToServers");
  wireframe.AddLoadProgress(std::make_shared<ZeroLoadProgress>("x"));
  // Adding progress hands the map to the overlay and leaves the message alone.
  EXPECT_EQ(label->text(), "connectingToServers");
}

TEST(SceneContextTest, StackOfStates) {
  SceneContext context;
  EXPECT_EQ(context.Top(), SceneContext::State::None);
  // Matches rejects an empty stack before it asks the predicate. ContextNotPlaying alone would
  // accept None, because None is not Gameplay.
  EXPECT_FALSE(context.Matches(SceneContext::ContextNotPlaying));
  context.Push(SceneContext::State::MainMenu);
  context.Push(SceneContext::State::Gameplay);
  context.Push(SceneContext::State::Gameplay);
  EXPECT_TRUE(context.Matches(SceneContext::ContextIsPlaying));
  // Removes both Gameplay entries and stops at MainMenu, which stays on the stack, so one state is
  // left.
  context.PopUntilMainMenu();
  EXPECT_EQ(context.StatesCount(), 1);
  EXPECT_EQ(context.Pop(), SceneContext::State::MainMenu);
  // Popping an empty stack returns None and changes nothing.
  EXPECT_EQ(context.Pop(), SceneContext::State::None);
}

}  // namespace
}  // namespace cv
