// The guide on a client connected to the test backend: the info popup paged
// through the event system, and a step finished on a screen sent whole on the
// player requestor's next tick.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "app/ui/templates/framework_templates.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "authenticate.pb.h"
#include "firstrun/screens/first_run_screens.h"
#include "firstrun/onboarding/onboarding_controller.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/requestors/metagame_player_requestor.h"
#include "metagame/testing/screen_backend_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "update_onboarding.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

constexpr const char* kUpdateRoute = "metagame.playerHandler.updateOnboarding";
const std::string kPopup = "TapTestView(Clone)/OnboardingInfoView(Clone)/";

// A screen with one button, listing the tap step.
class TapTestView final : public RegularView {
 public:
  Ref<Button> button;
  std::vector<std::string> OnboardingSteps() const override { return {"TapTestStep"}; }
};
// Presentation and dismissal are left empty, so what the tests observe comes from the step and not
// from the screen.
class TapTestScreen final : public ViewControllerImplementation<TapTestView> {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;

 protected:
  void Present() override {}
  void Dismiss() override {}
};

// Completes when the screen's button is tapped.
class TapTestStep final : public OnboardingStep {
 public:
  static constexpr const char* StepName = "TapTestStep";
  std::string Name() const override { return StepName; }
  // Binds only to a TapTestScreen that has its view. For another controller the cast gives null,
  // button_ stays empty and no listener is added.
  void RegisterViewCallbacks(ViewController& vc) override {
    auto* screen = dynamic_cast<TapTestScreen*>(&vc);
    button_ = screen && screen->TView() ? screen->TView()->button.Get() : nullptr;
    if (button_) token_ = button_->onClick.AddListener([this] { Completed(); });
  }
  void UnregisterViewCallbacks(ViewController&) override { Remove(); }
  // The listener goes first, so the button is already unbound when the base class reports
  // completion and other listeners run.
  void Completed() override {
    Remove();
    OnboardingStep::Completed();
  }

 private:
  // Can run twice, once from Completed and again when the screen is dismissed: clearing button_
  // makes the second call do nothing.
  void Remove() {
    if (Button* b = button_.Get()) b->onClick.RemoveListener(token_);
    button_ = nullptr;
  }
  Ref<Button> button_;
  EventToken token_ = 0;
};

// Builds a player with one finished step, a controller with one configured step and a screen that
// lists it. Each test starts with that screen presented and its step bound to the button.
class OnboardingBackendTest : public testing::ScreenBackendFixture {
 protected:
  void SetUp() override {
    ScreenBackendFixture::SetUp();
    OpenScreensScene();
    // The step type must be registered before the controller's Setup, which creates the configured
    // steps by name and skips unknown ones.
    OnboardingStepRegistry::Register<TapTestStep>();
    // Registered ahead of RegisterFirstRunScreens, which leaves an existing "Onboarding" asset
    // alone. In the opposite order the controller would load the packaged list instead of this
    // single step.
    DataAssets::Register<OnboardingAsset>(OnboardingAsset::AssetName,
                                          [](OnboardingAsset& a) { a.data.onboardingSteps = {"TapTestStep"}; });
    RegisterViewTemplate<TapTestView>("TapTestView", [](GameObject& root, TapTestView& view) {
      view.button = ViewTemplate::AddButton("Button", root.transform(), "", {0, 0}, {300, 90});
    });
    ScreenMakers makers;
    RegisterFirstRunScreens(makers);
    MakeFactory(makers, FactoryCatalogues{.flags = &flags, .leagues = &leagues});
    protos::AuthenticateResponse account;
    account.set_playerid("me");
    (*account.mutable_playeronboarding())["ChangeNameStep"] = 1;
    player->UpdateCache(account);
    playerRequestor = std::make_shared<MetagamePlayerRequestor>(SharedClient(), nullptr, player, clan, leaderboards,
                                                                nullptr);
    MetagameCacheCollection collection = inMemory.Collection();
    collection.Player = player;
    MetagameRequestorCollection requestors;
    requestors.Player = playerRequestor;
    Inject(collection, requestors);
    boot = SceneManager::GetActiveScene()->CreateGameObject("Boot");
    controller = boot->AddComponent<OnboardingController>();
    // Setup comes before the screen is presented, because the controller ignores presented steps
    // until it has run.
    controller->Setup(wireframe.get(), factory.get(), collection, requestors, nullptr);
    screen = std::make_shared<TapTestScreen>(Templates::Get<TapTestView>("TapTestView"));
    wireframe->PresentViewController(screen);
    Frames(2);
  }
  // The controller's object is destroyed while the step type is still registered. Unregistering
  // comes last and keeps the type from leaking into other tests.
  void TearDown() override {
    screen.reset();
    DestroyImmediate(boot);
    ScreenBackendFixture::TearDown();
    OnboardingStepRegistry::Unregister(TapTestStep::StepName);
  }
  void ReleaseOwn() override { playerRequestor.reset(); }

  // Presents the popup over the test screen with a delay of one second. The result is null if the
  // factory gives no controller of the expected type, which the tests assert against.
  std::shared_ptr<OnboardingInfoViewController> PresentPopup(std::vector<std::string> messages) {
    auto popup = std::dynamic_pointer_cast<OnboardingInfoViewController>(
        factory->CreateOnboardingInfoViewController("welcomeTitle", messages, 1.0f));
    if (popup) screen->PresentViewController(popup);
    Frames(1);
    return popup;
  }
  // The backdrop shows around the card.
  static bool TapBackdrop() {
    const Vector2 corner{20.0f, 20.0f};
    UiDriver::Events().PointerDown(corner);
    UiDriver::Events().PointerUp(corner);
    // Returns true so that it can stand in for UiDriver::Click in the paging test; it does not
    // tell whether the popup accepted the tap.
    return true;
  }
  // The next button's group starts at alpha 0 and reaches 1 when the fade ends, so this value
  // shows how far the page has come.
  float NextAlpha() const {
    return UiDriver::Find(kPopup + "Card/NextButtonGroup")->GetComponent<CanvasGroup>()->alpha();
  }
  std::string Message() const {
    return UiDriver::Find(kPopup + "Card/Message")->GetComponent<Text>()->text();
  }

  std::shared_ptr<MetagameClanCache> clan = std::make_shared<MetagameClanCache>();
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards = std::make_shared<MetagameLeaderboardsCache>(config, flags);
  std::shared_ptr<MetagamePlayerRequestor> playerRequestor;
  InMemoryCacheCollection inMemory;
  GameObject* boot = nullptr;
  OnboardingController* controller = nullptr;
  std::shared_ptr<TapTestScreen> screen;
};

TEST_F(OnboardingBackendTest, AStepFinishedOnAScreenIsSentWholeOnTheNextTick) {
  ASSERT_TRUE(UiDriver::Click("TapTestView(Clone)/Button"));
  // Recording and analytics happen during the click itself. Only the network request waits for the
  // requestor's tick.
  EXPECT_TRUE(player->HasCompletedOnboardingStep("TapTestStep"));
  EXPECT_EQ(analytics->Named("OnboardingStep-TapTestStep").size(), 1u);
  EXPECT_TRUE(ArrivedOn(kUpdateRoute).empty()) << "sent by the tick, not at once";

  // The reply is set up before the tick, so the request finds an answer waiting.
  server->On(kUpdateRoute, BackendReply::Answer(""));
  playerRequestor->ExecuteOnTick();
  ASSERT_TRUE(WaitForRequest(kUpdateRoute));
  const auto sent = LastRequest<protos::UpdateOnboardingArgs>(kUpdateRoute).onboarding();
  EXPECT_EQ((std::map<std::string, std::int32_t>(sent.begin(), sent.end())),
            (std::map<std::string, std::int32_t>{{"ChangeNameStep", 1}, {"TapTestStep", 1}}));
  // Done: the next presentation binds nothing, the tap completes nothing more.
  ASSERT_TRUE(UiDriver::Click("TapTestView(Clone)/Button"));
  EXPECT_EQ(analytics->Named("OnboardingStep-TapTestStep").size(), 1u);
}

TEST_F(OnboardingBackendTest, OneMessageClosesOnTheFirstTapAfterTheDelayAndTheFade) {
  localization->Set("welcomeTitle", "Welcome");
  auto popup = PresentPopup({"Fly well"});
  ASSERT_NE(popup, nullptr);
  int closed = 0;
  popup->OnPopupClosed.Add([&] { ++closed; });
  EXPECT_EQ(UiDriver::Find(kPopup + "Card/Title")->GetComponent<Text>()->text(), "Welcome");
  EXPECT_EQ(Message(), "Fly well");
  // The steps add up to 8 x 0.0625 = 0.5 s, then 18 x 0.0625 = 1.125 s, then 26 x 0.0625 = 1.625
  // s. They land within the one-second delay, within the fade and after its end at 1.5 s.
  Step(8, 0.0625);  // 0.5 s: the delay
  EXPECT_EQ(NextAlpha(), 0.0f);
  // The first of two early taps, this one during the delay and the next during the fade. The count
  // checked after both must still be 0.
  TapBackdrop();
  Step(10, 0.0625);  // 1.125 s: fading
  EXPECT_GT(NextAlpha(), 0.0f);
  EXPECT_LT(NextAlpha(), 1.0f);
  UiDriver::Click(kPopup + "Card/NextButtonGroup/NextButton");
  EXPECT_EQ(closed, 0);
  Step(8, 0.0625);  // past 1.5 s
  EXPECT_EQ(NextAlpha(), 1.0f);
  ASSERT_TRUE(UiDriver::Click(kPopup + "Card/NextButtonGroup/NextButton"));
  EXPECT_EQ(closed, 1);
  // Dismissal needs frames to finish, so the presenting state is checked only after two of them.
  Frames(2);
  EXPECT_FALSE(screen->IsPresentingViewController());
}

// Each round taps once too early and once after the wait. The first accepted tap shows "two", the
// second shows "three" and the third closes the popup.
TEST_F(OnboardingBackendTest, ThreeMessagesNeedThreeAcceptedTapsByNextOrBackdrop) {
  auto popup = PresentPopup({"one", "two", "three"});
  ASSERT_NE(popup, nullptr);
  int closed = 0;
  popup->OnPopupClosed.Add([&] { ++closed; });
  // Through the next button, the backdrop, the next button.
  const std::vector<bool> byBackdrop{false, true, false};
  const std::vector<std::string> next{"two", "three", "three"};
  auto tap = [&](bool backdrop) {
    return backdrop ? TapBackdrop() : UiDriver::Click(kPopup + "Card/NextButtonGroup/NextButton");
  };
  for (std::size_t i = 0; i < byBackdrop.size(); ++i) {
    SCOPED_TRACE(i);
    tap(byBackdrop[i]);  // too early: each page waits again
    // The early tap must not turn the page, so the index still equals the round number.
    EXPECT_EQ(popup->CurrentIndex(), static_cast<int>(i));
    // 26 steps of 0.0625 s make 1.625 s, enough for the delay and the fade of the current page.
    Step(26, 0.0625);
    EXPECT_EQ(NextAlpha(), 1.0f);
    ASSERT_TRUE(tap(byBackdrop[i]));
    // The last round has no following page, so the message is compared only in the first two.
    if (i + 1 < byBackdrop.size()) {
      EXPECT_EQ(Message(), next[i]);
    }
  }
  // Checked after the loop: three accepted taps close the popup once, not once per page.
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace cv
