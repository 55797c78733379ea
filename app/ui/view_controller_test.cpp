#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ui/templates/view_template.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/view_controller_implementation.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

using Log = std::vector<std::string>;

class ProbeView : public RegularView {
 public:
  std::vector<std::string> steps;
  std::vector<std::string> OnboardingSteps() const override { return steps; }
};

// Writes "<name>.<hook>" for every hook the framework calls.
class ProbeController : public ViewControllerImplementation<ProbeView> {
 public:
  ProbeController(std::string name, std::shared_ptr<Log> log)
      : ViewControllerImplementation(Templates::Get<ProbeView>("ProbeView")), name_(std::move(name)), log_(std::move(log)) {
    BeforePresent.Add([this] { Write("BeforePresent"); });
    AfterPresent.Add([this] { Write("AfterPresent"); });
    AfterDismiss.Add([this] { Write("AfterDismiss"); });
  }
  void Back() override { Write("Back"); }
  void OnApplicationFocus(bool focus) override { Write(focus ? "focus" : "blur"); }
  void OnApplicationPause(bool pause) override { Write(pause ? "pause" : "resume"); }
  using ViewControllerImplementation::SelfDismiss;
  using ViewController::TopPresentedViewController;
  using ViewController::SetVisibleUpwards;
  cv::Canvas* GetCanvas() const { return canvas.Get(); }
  bool viewActiveInPresent = false;

 protected:
  void Present() override {
    viewActiveInPresent = TView()->gameObject()->activeSelf();
    Write("Present");
  }
  void Dismiss() override { Write("Dismiss"); }

 private:
  void Write(const std::string& what) { log_->push_back(name_ + "." + what); }
  std::string name_;
  std::shared_ptr<Log> log_;
};

class ScreenController final : public ProbeController {
  using ProbeController::ProbeController;
};
class FirstPopup final : public ProbeController {
  using ProbeController::ProbeController;
};
class SecondPopup final : public ProbeController {
  using ProbeController::ProbeController;
};

class ViewControllerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    RegisterViewTemplate<ProbeView>("ProbeView", [](GameObject&, ProbeView& view) { view.steps = {"StepA"}; });
    screen = Make<ScreenController>("screen");
    screen->SetStackOrder(10);
    screen->PresentImplementation(false);
    log->clear();
    analytics->Clear();
    onboarding->Clear();
  }

  template <typename C = ProbeController>
  std::shared_ptr<C> Make(const std::string& name) {
    return std::make_shared<C>(name, log);
  }

  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<ScreenController> screen;
};

TEST_F(ViewControllerTest, StackOrdersFollowTheTree) {
  auto popup = Make<FirstPopup>("popup");
  auto tab = Make("tab");
  auto popupOfPopup = Make<SecondPopup>("inner");
  screen->PresentViewController(popup);
  screen->AttachViewController(tab);
  popup->PresentViewController(popupOfPopup);

  EXPECT_EQ(popup->StackOrder(), 12);
  EXPECT_EQ(tab->StackOrder(), 11);
  EXPECT_EQ(popupOfPopup->StackOrder(), 14);
  // The child's view lies inside its parent's.
  EXPECT_EQ(popup->View()->parent(), screen->View());
  EXPECT_EQ(popupOfPopup->View()->transform()->parent(), popup->View()->transform());
  EXPECT_EQ(popup->parentViewController(), screen.get());
  EXPECT_TRUE(screen->IsPresentingViewController());
  EXPECT_EQ(screen->TopPresentedViewController(), popupOfPopup.get());
}

TEST_F(ViewControllerTest, PresentationRunsHooksInOrderAndReportsOncePerPresentation) {
  auto popup = Make<FirstPopup>("popup");
  EXPECT_FALSE(popup->View()->gameObject()->activeSelf());  // hidden until presented
  std::vector<IViewController*> presented;
  screen->ViewControllerPresented.Add([&](IViewController* vc) { presented.push_back(vc); });

  screen->PresentViewController(popup);
  EXPECT_THAT(*log, ElementsAre("popup.BeforePresent", "popup.Present", "popup.AfterPresent"));
  EXPECT_TRUE(popup->viewActiveInPresent);
  EXPECT_THAT(presented, ElementsAre(popup.get()));
  ASSERT_EQ(onboarding->Calls().size(), 1u);
  EXPECT_TRUE(onboarding->Calls()[0].present);
  EXPECT_EQ(onboarding->Calls()[0].viewController, popup.get());
  EXPECT_THAT(onboarding->Calls()[0].steps, ElementsAre("StepA"));

  popup->DismissViewController();
  screen->PresentViewController(popup);
  // One report per presentation, with the view's class name; tabs never report.
  auto tab = Make("tab");
  screen->AttachViewController(tab);
  EXPECT_THAT(analytics->ScreenNames(), ElementsAre("ProbeView", "ProbeView"));
  ASSERT_EQ(analytics->Records().size(), 2u);
  EXPECT_EQ(analytics->Records()[0].name, "ScreenDisplayed");
}

TEST_F(ViewControllerTest, SecondPopupIsRefusedLoggedAndDestroyed) {
  auto first = Make<FirstPopup>("first");
  auto second = Make<SecondPopup>("second");
  int presentedEvents = 0;
  screen->ViewControllerPresented.Add([&](IViewController*) { ++presentedEvents; });
  screen->PresentViewController(first);
  console->Clear();

  screen->PresentViewController(second);
  EXPECT_TRUE(console->Contains(
      "ViewController (ScreenController): trying to present SecondPopup  without dismissing presented view "
      "controller: FirstPopup"));
  EXPECT_EQ(presentedEvents, 1);
  EXPECT_EQ(screen->PresentedViewController(), first.get());
  EXPECT_EQ(second->parentViewController(), nullptr);
  Ref<GameObject> secondView(second->View()->gameObject());
  Frames(1);
  EXPECT_FALSE(secondView.IsAlive());
  EXPECT_TRUE(first->View()->gameObject()->activeSelf());
}

TEST_F(ViewControllerTest, DismissingAScreenDismissesAndDestroysItsTabsLastAttachedFirst) {
  auto a = Make("tabA");
  auto b = Make("tabB");
  auto c = Make("tabC");
  for (auto& tab : {a, b, c}) screen->AttachViewController(tab);
  std::vector<IViewController*> dismissed;
  screen->ViewControllerDismissed.Add([&](IViewController* vc) { dismissed.push_back(vc); });
  std::vector<Ref<GameObject>> views{a->View()->gameObject(), b->View()->gameObject(), c->View()->gameObject()};
  log->clear();

  screen->DismissImplementation();
  EXPECT_THAT(*log, ElementsAre("tabC.Dismiss", "tabC.AfterDismiss", "tabB.Dismiss", "tabB.AfterDismiss",
                                "tabA.Dismiss", "tabA.AfterDismiss", "screen.Dismiss", "screen.AfterDismiss"));
  EXPECT_THAT(dismissed, ElementsAre(c.get(), b.get(), a.get()));
  EXPECT_TRUE(screen->attachedViewControllers().empty());
  Frames(1);
  for (auto& view : views) EXPECT_FALSE(view.IsAlive());
}

TEST_F(ViewControllerTest, DettachRemovesOnlyAnAttachedChild) {
  auto tab = Make("tab");
  auto stranger = Make("stranger");
  screen->AttachViewController(tab);
  screen->DettachViewController(stranger.get());
  EXPECT_EQ(screen->attachedViewControllers().size(), 1u);
  screen->DettachViewController(tab.get());
  EXPECT_TRUE(screen->attachedViewControllers().empty());
  EXPECT_EQ(tab->parentViewController(), nullptr);
}

TEST_F(ViewControllerTest, SelfDismissUnlinksRaisesAndDestroys) {
  auto popup = Make<FirstPopup>("popup");
  screen->PresentViewController(popup);
  std::vector<IViewController*> dismissed;
  screen->ViewControllerDismissed.Add([&](IViewController* vc) { dismissed.push_back(vc); });
  Ref<GameObject> view(popup->View()->gameObject());
  FirstPopup* raw = popup.get();
  std::weak_ptr<FirstPopup> weak = popup;
  popup.reset();  // the screen holds the only reference now

  raw->SelfDismiss();
  EXPECT_EQ(screen->PresentedViewController(), nullptr);
  EXPECT_THAT(dismissed, ElementsAre(static_cast<IViewController*>(raw)));
  EXPECT_TRUE(weak.expired());
  Frames(1);
  EXPECT_FALSE(view.IsAlive());

  // Without a parent it is only destroyed.
  auto orphan = Make("orphan");
  Ref<GameObject> orphanView(orphan->View()->gameObject());
  orphan->SelfDismiss();
  Frames(1);
  EXPECT_FALSE(orphanView.IsAlive());
}

TEST_F(ViewControllerTest, DismissPresentedChainGoesDeepestFirstWithoutDestroying) {
  auto a = Make<FirstPopup>("A");
  auto b = Make<SecondPopup>("B");
  screen->PresentViewController(a);
  a->PresentViewController(b);
  log->clear();
  screen->DismissPresentedViewController();
  EXPECT_THAT(*log, ElementsAre("B.Dismiss", "B.AfterDismiss", "A.Dismiss", "A.AfterDismiss"));
  EXPECT_FALSE(screen->IsPresentingViewController());
  EXPECT_FALSE(a->IsPresentingViewController());
  Frames(1);
  EXPECT_TRUE(a->View() != nullptr);
  EXPECT_TRUE(b->View() != nullptr);
  EXPECT_FALSE(b->View()->gameObject()->activeSelf());
}

TEST_F(ViewControllerTest, BackKeyReachesOnlyTheDeepestPresentedController) {
  auto a = Make<FirstPopup>("A");
  auto b = Make<SecondPopup>("B");
  auto tab = Make("tab");
  screen->AttachViewController(tab);
  screen->PresentViewController(a);
  a->PresentViewController(b);
  log->clear();
  screen->OnApplicationBackKeyPressed();
  EXPECT_THAT(*log, ElementsAre("B.Back"));
}

TEST_F(ViewControllerTest, FocusAndPauseReachOneLevelOnly) {
  auto a = Make<FirstPopup>("A");
  auto b = Make<SecondPopup>("B");
  auto tab = Make("tab");
  screen->PresentViewController(a);
  screen->AttachViewController(tab);
  a->PresentViewController(b);
  log->clear();
  screen->OnApplicationFocusInternal(false);
  EXPECT_THAT(*log, ElementsAre("screen.blur", "A.blur", "tab.blur"));
  log->clear();
  screen->OnApplicationPauseInternal(true);
  EXPECT_THAT(*log, ElementsAre("screen.pause", "A.pause", "tab.pause"));
}

TEST_F(ViewControllerTest, DestroyTakesThePresentedChainButDismissalTakesTheTabs) {
  auto a = Make<FirstPopup>("A");
  auto b = Make<SecondPopup>("B");
  screen->PresentViewController(a);
  a->PresentViewController(b);
  Ref<GameObject> aView(a->View()->gameObject());
  Ref<GameObject> bView(b->View()->gameObject());
  screen->Destroy();
  Frames(1);
  EXPECT_FALSE(aView.IsAlive());
  EXPECT_FALSE(bView.IsAlive());
  // Destroyed views are skipped by a later dismissal.
  screen->DismissImplementation();
  EXPECT_EQ(screen->View(), nullptr);
}

TEST_F(ViewControllerTest, SetVisibleUpwardsTogglesEveryAncestorsCanvas) {
  auto a = Make<FirstPopup>("A");
  auto b = Make<SecondPopup>("B");
  screen->PresentViewController(a);
  a->PresentViewController(b);
  b->SetVisibleUpwards(false);
  EXPECT_FALSE(screen->GetCanvas()->enabled());
  EXPECT_FALSE(a->GetCanvas()->enabled());
  EXPECT_TRUE(b->GetCanvas()->enabled());
  b->SetVisibleUpwards(true);
  EXPECT_TRUE(screen->GetCanvas()->enabled());
}

TEST_F(ViewControllerTest, TheParentStillPresentsTheChildWhileItsDismissalRuns) {
  auto first = Make<FirstPopup>("first");
  screen->PresentViewController(first);
  bool presentingDuring = false;
  IViewController* parentDuring = nullptr;
  first->AfterDismiss.Add([&] {
    presentingDuring = screen->IsPresentingViewController();
    parentDuring = first->parentViewController();
  });
  first->DismissViewController();
  EXPECT_TRUE(presentingDuring);
  EXPECT_EQ(parentDuring, screen.get());
  EXPECT_FALSE(screen->IsPresentingViewController());
  EXPECT_EQ(first->parentViewController(), nullptr);
  // Once it is over the slot is free for the next popup.
  auto next = Make<SecondPopup>("next");
  screen->PresentViewController(next);
  EXPECT_EQ(screen->PresentedViewController(), next.get());
}

// A modal host shows its queue one at a time, then leaves.
class QueueHost final : public ModalViewController<ProbeView> {
 public:
  QueueHost() : ModalViewController(Templates::Get<ProbeView>("ProbeView")) {}
  int finished = 0;

 protected:
  void Present() override {}
  void Dismiss() override {}
  void FinishedDisplaying() override { ++finished; }
};

TEST_F(ViewControllerTest, ModalControllerShowsItsQueueOneAtATime) {
  auto host = std::make_shared<QueueHost>();
  screen->PresentViewController(host);
  auto a = Make("A");
  auto b = Make("B");
  int callbacks = 0;
  host->EnqueueViewController(a, [&] { ++callbacks; });
  host->EnqueueViewController(b, nullptr);
  EXPECT_FALSE(a->View()->gameObject()->activeSelf());

  host->DisplayNext();
  EXPECT_EQ(host->PresentedViewController(), a.get());
  EXPECT_EQ(callbacks, 1);
  EXPECT_FALSE(b->View()->gameObject()->activeSelf());
  host->DequeueViewController(a.get());  // the current one: the next shows
  EXPECT_EQ(host->PresentedViewController(), b.get());
  host->DisplayNext();
  EXPECT_EQ(host->finished, 1);
  EXPECT_EQ(screen->PresentedViewController(), nullptr);
}

class TabView : public AttachableView {};
class TabController final : public AttachableViewControllerImplementation<TabView> {
 public:
  TabController() : AttachableViewControllerImplementation(Templates::Get<TabView>("TabView")) {}
};

TEST_F(ViewControllerTest, TabHostMovesTheBaseIntoItsContainer) {
  RegisterViewTemplate<TabView>("TabView", [](GameObject& root, TabView& view) {
    view.baseObject = ViewTemplate::Node("Base", root.transform(), {30.0f, 40.0f}, {200.0f, 100.0f})->gameObject();
  });
  RectTransform* container = ViewTemplate::Stretch("TabContainer", screen->View()->transform());
  auto tab = std::make_shared<TabController>();
  tab->TransferBaseToTransform(container->transform());
  screen->AttachViewController(tab);
  GameObject* base = tab->GetViewBaseObject();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->transform()->parent(), container->transform());
  auto* rect = base->GetComponent<RectTransform>();
  EXPECT_EQ(rect->sizeDelta(), Vector2::zero());
  EXPECT_EQ(rect->anchoredPosition(), Vector2::zero());
  EXPECT_EQ(tab->StackOrder(), 11);
}

}  // namespace
}  // namespace cv
