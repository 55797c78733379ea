// The step engine over in-memory caches: binding pending steps to the screen
// that lists them, re-announcing finished ones, recording and reporting each
// completion once, nested announcements, force-completion and reconnection.
#include "firstrun/onboarding/onboarding_controller.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "app/testing/sample_screen.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"

namespace cv {
namespace {

// What the test steps did, in order, as "Step:action".
std::vector<std::string>& Journal() {
  // Returned by reference, so the steps append to the very list the tests compare.
  static std::vector<std::string> journal;
  return journal;
}

// A test step whose identity is its template argument. Each name yields a class of its own, so
// three steps can be registered without writing three classes, and every override leaves a journal
// entry such as "FirstTestStep:setup".
template <const char* kStepName>
class JournalStep : public OnboardingStep {
 public:
  static constexpr const char* StepName = kStepName;
  std::string Name() const override { return StepName; }
  void Setup(cv::OnboardingController* c, CompletedCallback callback) override {
    // The base call stores the completion callback. Without it Completed() would find none, and no
    // completion would reach the controller.
    OnboardingStep::Setup(c, std::move(callback));
    Journal().push_back(std::string(StepName) + ":setup");
  }
  void RegisterViewCallbacks(ViewController&) override { Journal().push_back(std::string(StepName) + ":register"); }
  void UnregisterViewCallbacks(ViewController&) override {
    Journal().push_back(std::string(StepName) + ":unregister");
  }
  void Completed() override {
    // Written before the base call, because that call runs the callback, and whatever it causes
    // must come later in the journal.
    Journal().push_back(std::string(StepName) + ":completed");
    OnboardingStep::Completed();
  }
  void Skip() override { Journal().push_back(std::string(StepName) + ":skip"); }
};

// Named arrays at namespace scope, since a string literal cannot be a template argument of type
// const char*.
constexpr char kFirst[] = "FirstTestStep";
constexpr char kSecond[] = "SecondTestStep";
constexpr char kThird[] = "ThirdTestStep";
using FirstTestStep = JournalStep<kFirst>;
using SecondTestStep = JournalStep<kSecond>;
using ThirdTestStep = JournalStep<kThird>;

// A view listing steps: the framework hands them to the installed controller.
class StepsView final : public RegularView {
 public:
  // Lists one step only, so every journal entry of the framework test belongs to SecondTestStep.
  std::vector<std::string> OnboardingSteps() const override { return {kSecond}; }
};
class StepsScreen final : public ViewControllerImplementation<StepsView> {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;

 protected:
  // Both overrides are empty: journal entries for this screen can come only from the framework's
  // hand-over to the controller.
  void Present() override {}
  void Dismiss() override {}
};

class OnboardingControllerTest : public ScreenTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, as the object for the controller is made in the active scene.
    ScreenTest::SetUp();
    Journal().clear();
    OnboardingStepRegistry::Register<FirstTestStep>();
    OnboardingStepRegistry::Register<SecondTestStep>();
    OnboardingStepRegistry::Register<ThirdTestStep>();
    // Four names with an unregistered one in third place: the configuration keeps all four, but
    // only three become steps, and ThirdTestStep moves up to index 2.
    DataAssets::Register<OnboardingAsset>(OnboardingAsset::AssetName, [](OnboardingAsset& asset) {
      asset.data.onboardingSteps = {kFirst, kSecond, "UnknownTestStep", kThird};
    });
    host = SceneManager::GetActiveScene()->CreateGameObject("Boot");
    controller = host->AddComponent<OnboardingController>();
    screen = std::make_shared<SampleViewController>(Templates::Get<SampleView>("SampleView"), nullptr);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the screen, the controller's object, then the
    // registrations. The step registry is static, so names left in it would be visible to later
    // tests.
    screen.reset();
    DestroyImmediate(host);
    for (const char* name : {kFirst, kSecond, kThird}) OnboardingStepRegistry::Unregister(name);
    DataAssets::UnregisterAll();
    ScreenTest::TearDown();
  }
  // Left out of SetUp so that a test can look at the controller before it is connected, or connect
  // it a second time.
  void SetUpController() { controller->Setup(nullptr, nullptr, caches.Collection(), {}, nullptr); }
  void Record(const std::string& name) {
    // Writes the record straight into the player cache, as if the step had been finished in an
    // earlier session: no step runs, so there is no callback, event or announcement.
    caches.Player->Update([&](PlayerValues& v) { v.Onboarding[name] = 1; });
  }
  // Event names carry the step name after a fixed prefix, for example
  // "OnboardingStep-FirstTestStep".
  std::size_t Events(const std::string& step) const { return analytics->Named("OnboardingStep-" + step).size(); }

  InMemoryCacheCollection caches;
  GameObject* host = nullptr;
  OnboardingController* controller = nullptr;
  std::shared_ptr<SampleViewController> screen;
};

TEST_F(OnboardingControllerTest, InstallsItselfAndLoadsEveryKnownStepInConfiguredOrder) {
  EXPECT_EQ(OnboardingController::Instance(), controller);
  EXPECT_EQ(OnboardingService::Instance(), controller);
  // Read before Setup: the configuration is there as soon as the component exists, while the steps
  // are made by Setup.
  EXPECT_EQ(controller->OnboardingConfig().OnboardingSteps.size(), 4u);
  SetUpController();
  ASSERT_EQ(controller->Steps().size(), 3u);
  EXPECT_EQ(controller->Steps()[0]->Name(), kFirst);
  EXPECT_EQ(controller->Steps()[2]->Name(), kThird);
  EXPECT_EQ(controller->GetOnboardingStep(kSecond), controller->Steps()[1].get());
  EXPECT_EQ(controller->GetOnboardingStep("UnknownTestStep"), nullptr);
  EXPECT_TRUE(console->Contains("UnknownTestStep"));

  // A reconnection keeps the instances.
  OnboardingStep* first = controller->Steps()[0].get();
  // The second Setup must neither append three more steps nor replace the old ones; the pointer
  // comparison below tells a kept instance from an equal new one.
  SetUpController();
  ASSERT_EQ(controller->Steps().size(), 3u);
  EXPECT_EQ(controller->Steps()[0].get(), first);
}

TEST_F(OnboardingControllerTest, BeforeSetupScreensRunNoStep) {
  // The controller is installed but has no steps yet, so both calls must pass without touching
  // one.
  controller->PresentSteps(*screen, {kFirst});
  controller->DismissSteps(*screen, {kFirst});
  EXPECT_TRUE(Journal().empty());
}

TEST_F(OnboardingControllerTest, ANewPlayersScreenBindsItsStepsInListOrderAndAnnouncesNothing) {
  SetUpController();
  std::vector<std::string> announced;
  controller->OnboardingStepCompleted.Add([&](const std::string& n) { announced.push_back(n); });
  // The screen lists third before first, the opposite of the configured order, so the journal
  // shows that the screen's list decides.
  controller->PresentSteps(*screen, {kThird, kFirst});
  EXPECT_EQ(Journal(), (std::vector<std::string>{"ThirdTestStep:setup", "ThirdTestStep:register", "FirstTestStep:setup",
                                                 "FirstTestStep:register"}));
  controller->DismissSteps(*screen, {kThird, kFirst});
  EXPECT_EQ(Journal().back(), "FirstTestStep:unregister");
  // Two steps give a setup and a register each, which makes 4, and the dismissal adds 2
  // unregisters. A total of 6 leaves no room for a second setup.
  EXPECT_EQ(Journal().size(), 6u);  // set up once
  EXPECT_TRUE(announced.empty());
}

TEST_F(OnboardingControllerTest, ARecordedStepIsNotBoundButAnnouncedAgainWithoutAnEvent) {
  SetUpController();
  Record(kFirst);
  std::vector<std::string> announced;
  controller->OnboardingStepCompleted.Add([&](const std::string& n) { announced.push_back(n); });
  // One call covers both cases: the recorded first step is only announced, the pending second one
  // is only bound.
  controller->PresentSteps(*screen, {kFirst, kSecond});
  EXPECT_EQ(Journal(), (std::vector<std::string>{"SecondTestStep:setup", "SecondTestStep:register"}));
  EXPECT_EQ(announced, std::vector<std::string>{kFirst});
  EXPECT_EQ(Events(kFirst), 0u);
}

TEST_F(OnboardingControllerTest, ACompletionIsRecordedAndReportedOnceButAnnouncedEveryTime) {
  SetUpController();
  std::vector<std::string> announced;
  controller->OnboardingStepCompleted.Add([&](const std::string& n) { announced.push_back(n); });
  controller->PresentSteps(*screen, {kFirst});
  // Called on the step as a finished lesson would do it; the callback stored by Setup carries it
  // on to the controller.
  controller->GetOnboardingStep(kFirst)->Completed();
  EXPECT_TRUE(caches.Player->HasCompletedOnboardingStep(kFirst));
  EXPECT_TRUE(caches.Player->OnboardingDirty());
  ASSERT_EQ(Events(kFirst), 1u);
  auto event = analytics->Named("OnboardingStep-FirstTestStep")[0];
  // The event is not flagged as one-time, so the single count below does not come from that flag.
  EXPECT_FALSE(event.oneTime);

  // The three announcements are the first completion, this repeated one and the presentation of
  // the now recorded step. The event count stays at 1 throughout.
  controller->GetOnboardingStep(kFirst)->Completed();
  controller->PresentSteps(*screen, {kFirst});
  EXPECT_EQ(Events(kFirst), 1u);
  EXPECT_EQ(announced, (std::vector<std::string>{kFirst, kFirst, kFirst}));
}

TEST_F(OnboardingControllerTest, ANestedCompletionIsAnnouncedBeforeTheOuterDeliveryGoesOn) {
  SetUpController();
  controller->PresentSteps(*screen, {kFirst, kSecond});
  std::vector<std::string> heard;
  EventToken late = 0;
  controller->OnboardingStepCompleted.Add([&](const std::string& n) {
    heard.push_back("A:" + n);
    if (n == kFirst) {
      // Completes another step from inside a delivery, so a second delivery starts and ends before
      // B has heard of the first step.
      controller->GetOnboardingStep(kSecond)->Completed();
      // Joins from the next delivery on.
      late = controller->OnboardingStepCompleted.Add([&](const std::string& m) { heard.push_back("C:" + m); });
    }
  });
  EventToken second = 0;
  second = controller->OnboardingStepCompleted.Add([&](const std::string& n) {
    heard.push_back("B:" + n);
    // Removed during the nested delivery: still hears the outer one.
    controller->OnboardingStepCompleted.Remove(second);
  });
  // A hears the first step and completes the second; the nested delivery runs A and then B, which
  // removes itself; the outer one resumes and still reaches B. C was added after the nested
  // delivery and is too late for the outer one, so "C:" appears nowhere.
  controller->GetOnboardingStep(kFirst)->Completed();
  EXPECT_EQ(heard, (std::vector<std::string>{"A:FirstTestStep", "A:SecondTestStep", "B:SecondTestStep",
                                             "B:FirstTestStep"}));
  EXPECT_EQ(Events(kSecond), 1u);
  // Shows that C really was added, so its absence from the heard list is due to the timing.
  EXPECT_NE(late, 0u);
}

TEST_F(OnboardingControllerTest, ForceCompletingRecordsEveryStepAndTheMarkerSilently) {
  SetUpController();
  // Recorded beforehand to show that forcing leaves a finished step alone: it has no journal entry
  // below.
  Record(kSecond);
  std::vector<std::string> announced;
  controller->OnboardingStepCompleted.Add([&](const std::string& n) { announced.push_back(n); });
  controller->ForceCompleteOnboarding();
  for (const char* name : {kFirst, kSecond, kThird, OnboardingController::MarkerForceFinished})
    EXPECT_TRUE(caches.Player->HasCompletedOnboardingStep(name)) << name;
  // Three steps and the marker make 4. The second step, recorded twice over, still counts once.
  EXPECT_EQ(caches.Player->Onboarding().size(), 4u);
  EXPECT_TRUE(announced.empty());
  EXPECT_TRUE(analytics->Named("OnboardingStep-FirstTestStep").empty());
  EXPECT_TRUE(analytics->Named("OnboardingStep-ThirdTestStep").empty());
  // Only the pending steps took down what they show.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"FirstTestStep:setup", "FirstTestStep:completed", "ThirdTestStep:setup",
                                                 "ThirdTestStep:completed"}));
}

TEST_F(OnboardingControllerTest, SkippingRestoresThePendingStepsThenForceCompletes) {
  SetUpController();
  // Leaves the second and third steps pending, so the first journal entry has to come from the
  // second.
  Record(kFirst);
  controller->SkipOnboarding();
  // A step that no screen has bound is set up before it is skipped, so its Skip can already use
  // the controller.
  EXPECT_EQ(Journal()[0], "SecondTestStep:setup");
  EXPECT_EQ(Journal()[1], "SecondTestStep:skip");
  // The marker is written by the forced completion, so finding it proves that skipping went on to
  // that stage.
  EXPECT_TRUE(caches.Player->HasCompletedOnboardingStep(OnboardingController::MarkerForceFinished));
}

TEST_F(OnboardingControllerTest, AListedNameWithoutAStepIsLoggedAndTheOthersRun) {
  SetUpController();
  // The unknown name stands first in the list, so a controller that stopped there would not
  // register the third step.
  controller->PresentSteps(*screen, {"UnknownTestStep", kThird});
  EXPECT_TRUE(console->Contains("OnboardingController - Onboarding Step UnknownTestStep not found"));
  EXPECT_EQ(Journal().back(), "ThirdTestStep:register");
}

TEST_F(OnboardingControllerTest, TheFrameworkHandsEveryPresentationAndDismissalToTheController) {
  SetUpController();
  RegisterViewTemplate<StepsView>("StepsTestView", nullptr);
  auto steps = std::make_shared<StepsScreen>(Templates::Get<StepsView>("StepsTestView"));
  // Neither PresentSteps nor DismissSteps is called here: the framework reads the step list from
  // the view and finds the controller itself.
  screen->PresentViewController(steps);
  steps->DismissViewController();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"SecondTestStep:setup", "SecondTestStep:register",
                                                 "SecondTestStep:unregister"}));
}

}  // namespace
}  // namespace cv
