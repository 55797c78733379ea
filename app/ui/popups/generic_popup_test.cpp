/*
 * Presents the message box over a sample screen, taps its controls through simulated pointer input
 * and checks which actions ran, what is drawn and whether the box leaves. Each test configures the
 * popup first and, where timing or input matters, then presents it and advances frames by hand.
 * Button and close callbacks append their names to one shared log, so both the number and the
 * order of the calls can be compared. A table covers the click rules; the separate tests cover the
 * fade, the title, the colours, a live text change and the back key.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/testing/sample_screen.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/popups/generic_popup.h"
#include "platform/ui/event_system.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

enum class Control { Button, Left, Right, Backdrop, Close };

class GenericPopupTest : public ScreenTest {
 protected:
  // The base set-up comes first. The sample screen is presented without a popup, so each test
  // starts with nothing on top of it.
  void SetUp() override {
    ScreenTest::SetUp();
    screen = std::make_shared<SampleViewController>(Templates::Get<SampleView>("SampleView"),
                                                    Templates::Get<GenericPopupView>("GenericPopupView"));
    screen->PresentImplementation(false);
    popup = std::make_shared<GenericPopupViewController>(Templates::Get<GenericPopupView>("GenericPopupView"));
    view = popup->TView();
  }

  // The name is copied into the callback, but the log is reached through the fixture, so the
  // callback must not outlive the test.
  std::function<void()> Count(const std::string& name) {
    return [this, name] { actions.push_back(name); };
  }

  GameObject* Node(Control control) {
    switch (control) {
      case Control::Button: return view->oneButtonComponent->gameObject();
      case Control::Left: return view->leftButtonComponent->gameObject();
      case Control::Right: return view->rightButtonComponent->gameObject();
      case Control::Backdrop: return view->backdrop->gameObject();
      case Control::Close: return view->closeButton->gameObject();
    }
    return nullptr;
  }

  // The backdrop shows around the panel: it is tapped near a corner.
  void Tap(Control control) {
    if (control != Control::Backdrop) {
      UiDriver::Click(Node(control));
      return;
    }
    UiDriver::Events().PointerDown({10.0f, 10.0f});
    UiDriver::Events().PointerUp({10.0f, 10.0f});
  }

  // Presents and lets the 0.5 s fade-in finish.
  void PresentAndSettle() {
    screen->PresentViewController(popup);
    // The extra 0.1 s takes the clock past the end of the fade, so the exact comparison with 1
    // holds. A failed ASSERT here leaves only this helper; the calling test runs on.
    Seconds(0.6);
    ASSERT_EQ(view->canvasGroup->alpha(), 1.0f);
  }

  std::shared_ptr<SampleViewController> screen;
  std::shared_ptr<GenericPopupViewController> popup;
  // Not owned. It dangles once the popup's object is destroyed, so a test that closes the popup
  // must not read it afterwards.
  GenericPopupView* view = nullptr;
  std::vector<std::string> actions;
};

// One row of the click table. A row that closes needs at least one click, and so few that the fade
// is still under way after the last one: at 0.0625 s a frame, two clicks use 0.125 s of the 0.5 s.
struct ClickCase {
  const char* name;
  bool twoButtons;
  bool closeable;
  std::vector<Control> clicks;  // one frame apart
  std::vector<std::string> expectedActions;
  bool closes;
};

class GenericPopupClickTest : public GenericPopupTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(GenericPopupClickTest, ClickTable) {
  const ClickCase& c = GetParam();
  // An empty function, not a callback that does nothing, is what makes the popup not closeable.
  std::function<void()> onClose = c.closeable ? Count("close") : std::function<void()>();
  if (c.twoButtons)
    popup->SetupTwoButtons({"Title", "Message"}, {GenericPopupButtonColor::White, "cancel", Count("left")},
                           {GenericPopupButtonColor::Green, "confirm", Count("right")}, onClose);
  else
    popup->SetupSingleButton({"Title", "Message"}, {GenericPopupButtonColor::Yellow, "ok", Count("button")}, onClose);
  PresentAndSettle();
  EXPECT_EQ(view->backdrop->interactable(), c.closeable);
  EXPECT_EQ(view->closeButton->interactable(), c.closeable);

  // Taken before the first tap, because the raw view pointer cannot tell whether the object still
  // exists after the popup has closed.
  Ref<GameObject> popupView(view->gameObject());
  for (Control control : c.clicks) {
    Tap(control);
    Frames(1);
  }
  EXPECT_EQ(actions, c.expectedActions);
  if (!c.closes) {
    // Twice the fade time, so a close that had wrongly begun would have finished by now and be
    // noticed.
    Seconds(1.0);
    EXPECT_EQ(screen->PresentedViewController(), popup.get());
    EXPECT_TRUE(popupView->activeSelf());
    return;
  }
  // Fading out over 0.5 s: still presented while it fades.
  EXPECT_EQ(screen->PresentedViewController(), popup.get());
  EXPECT_LT(view->canvasGroup->alpha(), 1.0f);
  EXPECT_GT(view->canvasGroup->alpha(), 0.0f);
  // One click has already used a frame, so the fade has had 0.0625 + 0.5 = 0.5625 s and is over.
  Seconds(0.5);
  EXPECT_EQ(screen->PresentedViewController(), nullptr);
  // The popup stops being presented first; its object is expected to be gone a frame later.
  Frames(1);
  EXPECT_FALSE(popupView.IsAlive());
  EXPECT_EQ(actions, c.expectedActions);  // nothing more ran while it closed
}

// The expected list is also the call count: the five taps of the repeating row log three entries,
// since its backdrop and close button taps log none. In the rows with two taps that close, the
// second lands during the fade-out and must log nothing. Row names become test names, so they must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Popups, GenericPopupClickTest,
    ::testing::Values(
        ClickCase{"ButtonClosesWithoutTheCloseAction", false, true, {Control::Button}, {"button"}, true},
        ClickCase{"BackdropRunsTheCloseAction", false, true, {Control::Backdrop}, {"close"}, true},
        ClickCase{"CloseButtonRunsTheCloseAction", false, true, {Control::Close}, {"close"}, true},
        ClickCase{"TwoFastTapsActOnce", false, true, {Control::Button, Control::Button}, {"button"}, true},
        ClickCase{"NotCloseableRepeatsAndStays",
                  false,
                  false,
                  {Control::Button, Control::Backdrop, Control::Button, Control::Close, Control::Button},
                  {"button", "button", "button"},
                  false},
        ClickCase{"LeftThenRightDuringFadeOut", true, true, {Control::Left, Control::Right}, {"left"}, true},
        ClickCase{"RightOnly", true, true, {Control::Right}, {"right"}, true},
        ClickCase{"TwoButtonsNotCloseable",
                  true,
                  false,
                  {Control::Left, Control::Right, Control::Backdrop},
                  {"left", "right"},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GenericPopupTest, FadesInOverHalfASecondAndReportsItsViewName) {
  popup->SetupSingleButton({"T", "M"}, {GenericPopupButtonColor::Yellow, "ok", nullptr}, nullptr);
  // Drops what was recorded before this point, so the exact match below sees only what presenting
  // the popup reports.
  analytics->Clear();
  screen->PresentViewController(popup);
  EXPECT_EQ(view->canvasGroup->alpha(), 0.0f);
  Frames(4);  // 0.25 s
  EXPECT_GT(view->canvasGroup->alpha(), 0.0f);
  EXPECT_LT(view->canvasGroup->alpha(), 1.0f);
  // Nine frames in total make 0.5625 s, just past the end of the fade.
  Frames(5);
  EXPECT_EQ(view->canvasGroup->alpha(), 1.0f);
  EXPECT_THAT(analytics->ScreenNames(), ElementsAre("GenericPopupView"));
}

TEST_F(GenericPopupTest, TitlePartShowsOnlyForANonEmptyTitle) {
  popup->SetupSingleButton({"", "M"}, {}, nullptr);
  EXPECT_FALSE(view->titleContainer->activeSelf());
  // This second popup is never presented: setting it up is enough to fill its view and choose
  // between the one-button and two-button containers.
  auto other = std::make_shared<GenericPopupViewController>(Templates::Get<GenericPopupView>("GenericPopupView"));
  other->SetupTwoButtons({"A", "M"}, {}, {}, nullptr);
  EXPECT_TRUE(other->TView()->titleContainer->activeSelf());
  EXPECT_EQ(other->TView()->titleText->text(), "A");
  EXPECT_FALSE(other->TView()->oneButtonContainer->activeSelf());
  EXPECT_TRUE(other->TView()->twoButtonContainer->activeSelf());
}

TEST_F(GenericPopupTest, ButtonColourPicksItsBackgroundAndLabel) {
  popup->SetupSingleButton({"T", "M"}, {GenericPopupButtonColor::Red, "delete", nullptr}, nullptr);
  auto* image = view->oneButtonComponent->GetComponent<Image>();
  // Red has the value 4, so it picks the fifth background. Reordering the colours or the array
  // breaks this link.
  EXPECT_EQ(image->sprite(), view->buttonColors[4]);
  EXPECT_EQ(view->oneButtonText->text(), "delete");
  EXPECT_TRUE(view->oneButtonContainer->activeSelf());
  EXPECT_FALSE(view->twoButtonContainer->activeSelf());
}

TEST_F(GenericPopupTest, UpdateTextChangesTheMessageAtOnce) {
  popup->SetupSingleButton({"T", "before"}, {}, Count("close"));
  PresentAndSettle();
  popup->UpdateText("after");
  EXPECT_EQ(view->messageText->text(), "after");
  // The new text must not restart the fade-in.
  EXPECT_EQ(view->canvasGroup->alpha(), 1.0f);
}

TEST_F(GenericPopupTest, BackKeyDoesNotClose) {
  // A closeable popup, so a back key that did close it would have a close action to log.
  popup->SetupSingleButton({"T", "M"}, {}, Count("close"));
  PresentAndSettle();
  screen->OnApplicationBackKeyPressed();
  Seconds(1.0);
  EXPECT_EQ(screen->PresentedViewController(), popup.get());
  EXPECT_TRUE(actions.empty());
}

}  // namespace
}  // namespace cv
