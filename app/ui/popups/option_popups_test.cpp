/*
 * Drives the button and toggle option popups with simulated taps on a sample screen, and checks
 * what they show, what they report and when. The fixture's button popup has a callback that copies
 * the choice and the screen's state into fixture fields, so a test can check later what was true
 * at the moment of the report. A typical test sets a popup up, presents it, waits 0.6 s for the
 * fade-in, taps a row or the backdrop, and waits again before checking. The parameterized suite at
 * the end repeats the toggle popup with different starting indices.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/testing/sample_screen.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/popups/option_popups.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/event_system.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

class OptionPopupTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    screen = std::make_shared<SampleViewController>(Templates::Get<SampleView>("SampleView"),
                                                    Templates::Get<GenericPopupView>("GenericPopupView"));
    screen->PresentImplementation(false);
  }

  // Index 1 is selected and C is red, so rows A, B and C cover the plain, selected and red
  // backgrounds in that order. Without the callback, OnChooseOption stays empty. The callback
  // writes to the fixture, which outlives the popups the tests hold as locals.
  std::shared_ptr<ButtonOptionPopupViewController> ButtonPopup(bool withCallback = true) {
    auto popup = std::make_shared<ButtonOptionPopupViewController>(
        Templates::Get<ButtonOptionPopupView>("ButtonOptionPopupView"));
    ButtonOptionPopupData data;
    data.PopupTitle = "Member";
    data.OptionTitles = {"A", "B", "C"};
    data.RedOptions = {"C"};
    data.SelectedOptionIndex = 1;
    if (withCallback)
      data.OnChooseOption = [this](const ButtonOptionPopup::ChooseOptionInfo& info) {
        chosen = info;
        // The screen's state is read here because it changes once the dismissal ends; a test
        // looking after its wait would see only the end state.
        popupStillPresented = screen->IsPresentingViewController();
        ViewController* shown = screen->PresentedViewController();
        // A missing controller or view also counts as inactive, so this flag proves a hidden popup
        // only together with popupStillPresented.
        popupViewActive = shown && shown->View() && shown->View()->gameObject()->activeSelf();
      };
    popup->SetupView(data);
    return popup;
  }

  // Sends raw pointer events at one fixed point instead of clicking a named object, so the tap
  // goes to whatever lies on top there.
  void TapBackdrop() {
    UiDriver::Events().PointerDown({10.0f, 10.0f});
    UiDriver::Events().PointerUp({10.0f, 10.0f});
  }

  std::shared_ptr<SampleViewController> screen;
  std::optional<ButtonOptionPopup::ChooseOptionInfo> chosen;
  // Both flags start at the opposite of what the dismissal test expects, so a callback that never
  // ran cannot pass for a correct one.
  bool popupStillPresented = false;
  bool popupViewActive = true;
};

TEST_F(OptionPopupTest, RowsShowSelectionAndRed) {
  auto popup = ButtonPopup();
  auto* view = popup->TView();
  EXPECT_EQ(view->titleText->text(), "Member");
  const auto& rows = view->OptionItems();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->background->sprite(), rows[0]->normalBg);
  EXPECT_EQ(rows[1]->background->sprite(), rows[1]->selectedBg);
  EXPECT_EQ(rows[2]->background->sprite(), rows[2]->redBg);
  EXPECT_EQ(rows[2]->titleText->color(), rows[2]->redTextColor);
  EXPECT_NE(rows[0]->titleText->color(), rows[0]->redTextColor);
  EXPECT_THAT((std::vector<std::string>{rows[0]->Title(), rows[1]->Title(), rows[2]->Title()}),
              ElementsAre("A", "B", "C"));

  auto none = std::make_shared<ButtonOptionPopupViewController>(
      Templates::Get<ButtonOptionPopupView>("ButtonOptionPopupView"));
  // Index -1 selects no row and the red list is empty, so both rows must keep the plain
  // background.
  none->SetupView({"T", {"X", "Y"}, {}, -1, nullptr});
  for (const auto& row : none->TView()->OptionItems()) EXPECT_EQ(row->background->sprite(), row->normalBg);
}

TEST_F(OptionPopupTest, ChoiceIsReportedOnlyAfterTheDismissal) {
  auto popup = ButtonPopup();
  screen->PresentViewController(popup);
  Seconds(0.6);
  analytics->Clear();
  UiDriver::Click(popup->TView()->OptionItems()[2]->gameObject());
  Frames(1);
  UiDriver::Click(popup->TView()->OptionItems()[0]->gameObject());  // ignored while closing
  Frames(2);
  EXPECT_FALSE(chosen.has_value());  // fading out
  // The three frames already run plus this half second carry the clock past the 0.5 s fade-out.
  Seconds(0.5);
  ASSERT_TRUE(chosen.has_value());
  // Still the first tap's row: the later tap on row 0 neither replaced the choice nor cancelled
  // it.
  EXPECT_EQ(chosen->OptionIndex, 2);
  EXPECT_EQ(chosen->OptionTitle, "C");
  // Reported from its dismissal: hidden, still the screen's until that ends.
  EXPECT_FALSE(popupViewActive);
  EXPECT_TRUE(popupStillPresented);
  EXPECT_FALSE(screen->IsPresentingViewController());
}

TEST_F(OptionPopupTest, EveryRowIsTappedAtItsOwnPlace) {
  auto popup = ButtonPopup();
  screen->PresentViewController(popup);
  Seconds(0.6);
  const auto& rows = popup->TView()->OptionItems();
  ASSERT_EQ(rows.size(), 3u);
  // Rows laid on one spot would have equal centres, and a tap there could reach just one of them.
  EXPECT_GT(UiDriver::ScreenCenter(rows[0]->gameObject()).y, UiDriver::ScreenCenter(rows[1]->gameObject()).y);
  for (const auto& row : rows) EXPECT_TRUE(UiDriver::IsHittable(row->gameObject())) << row->Title();
  ASSERT_TRUE(UiDriver::Click(rows[0]->gameObject()));
  Seconds(0.6);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->OptionIndex, 0);
}

TEST_F(OptionPopupTest, OnceTheChoiceIsReportedTheScreenIsFreeForTheNextPopup) {
  auto popup = std::make_shared<ButtonOptionPopupViewController>(
      Templates::Get<ButtonOptionPopupView>("ButtonOptionPopupView"));
  bool reported = false;
  // The callback captures a local by reference, which holds because the report arrives during the
  // wait below, inside this test body.
  popup->SetupView({"T", {"Kick"}, {"Kick"}, -1, [&](const ButtonOptionPopup::ChooseOptionInfo&) { reported = true; }});
  screen->PresentViewController(popup);
  Seconds(0.6);
  UiDriver::Click(popup->TView()->OptionItems()[0]->gameObject());
  Seconds(0.6);
  ASSERT_TRUE(reported);
  auto next = std::make_shared<GenericPopupViewController>(Templates::Get<GenericPopupView>("GenericPopupView"));
  screen->PresentViewController(next);
  // Holds only if the screen had let go of the first popup by the time its choice was reported and
  // the wait was over.
  EXPECT_EQ(screen->PresentedViewController(), next.get());
}

TEST_F(OptionPopupTest, BackdropClosesAndReportsNothing) {
  auto popup = ButtonPopup();
  screen->PresentViewController(popup);
  Seconds(0.6);
  EXPECT_THAT(analytics->ScreenNames(), ElementsAre("SampleView", "ButtonOptionPopupView"));
  TapBackdrop();
  Seconds(0.6);
  EXPECT_FALSE(screen->IsPresentingViewController());
  EXPECT_FALSE(chosen.has_value());

  // With no callback to call, a choice must still close the popup. The tapped row is the one
  // already selected, so choosing it again closes too.
  auto quiet = ButtonPopup(false);
  screen->PresentViewController(quiet);
  Seconds(0.6);
  UiDriver::Click(quiet->TView()->OptionItems()[1]->gameObject());
  Seconds(0.6);
  EXPECT_FALSE(screen->IsPresentingViewController());
}

TEST_F(OptionPopupTest, TogglePopupReportsTheOptionSwitchedOn) {
  auto popup = std::make_shared<ToggleOptionPopupViewController>(
      Templates::Get<ToggleOptionPopupView>("ToggleOptionPopupView"));
  std::vector<int> reported;
  popup->SetupView({"Language", {"English", "Deutsch", "Français"}, 0,
                    [&](const ToggleOptionPopup::ChooseOptionInfo& info) { reported.push_back(info.OptionIndex); }});
  const auto& rows = popup->TView()->OptionItems();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0]->IsOn());
  EXPECT_FALSE(rows[1]->IsOn());
  screen->PresentViewController(popup);
  Seconds(0.6);
  EXPECT_TRUE(reported.empty());  // setting up reported nothing
  UiDriver::Click(rows[2]->gameObject());
  // Checked before any time passes: the rows switch on the tap itself, the old one going off as
  // the new one goes on.
  EXPECT_TRUE(rows[2]->IsOn());
  EXPECT_FALSE(rows[0]->IsOn());
  Seconds(0.6);
  // One entry means that switching row 0 off was not reported as a choice.
  EXPECT_THAT(reported, ElementsAre(2));
  EXPECT_FALSE(screen->IsPresentingViewController());
}

// shownOn holds one entry per row, in row order. The name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct ToggleSetupCase {
  const char* name;
  int selectedOptionIndex;
  std::vector<bool> shownOn;
};

class TogglePopupSetupTest : public OptionPopupTest, public ::testing::WithParamInterface<ToggleSetupCase> {};

// Once shown, the popup keeps the state it was set up with until the player
// taps a row: no option is chosen on the player's behalf.
TEST_P(TogglePopupSetupTest, ShowsItsSetupUntilThePlayerChooses) {
  const ToggleSetupCase& c = GetParam();
  auto popup = std::make_shared<ToggleOptionPopupViewController>(
      Templates::Get<ToggleOptionPopupView>("ToggleOptionPopupView"));
  std::vector<int> reported;
  popup->SetupView({"Language", {"English", "Deutsch", "Français"}, c.selectedOptionIndex,
                    [&](const ToggleOptionPopup::ChooseOptionInfo& info) { reported.push_back(info.OptionIndex); }});
  screen->PresentViewController(popup);
  // Well past the 0.5 s fade, so a choice made without a tap would have had time to be reported
  // and to close the popup.
  Seconds(1.0);
  EXPECT_TRUE(reported.empty());
  ASSERT_EQ(screen->PresentedViewController(), popup.get());
  const auto& rows = popup->TView()->OptionItems();
  // Stops the test on a size mismatch, since the loop uses the same index for both lists.
  ASSERT_EQ(rows.size(), c.shownOn.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->IsOn(), c.shownOn[i]) << "row " << i;

  // Row 2 starts off in each case of the suite, so this tap always switches a row on.
  UiDriver::Click(rows[2]->gameObject());
  Seconds(0.6);
  EXPECT_THAT(reported, ElementsAre(2));
  EXPECT_FALSE(screen->IsPresentingViewController());
}

// Three rows make 0 to 2 the valid indices. The cases -1 and 3 lie just outside at either end, and
// both must leave the rows off rather than settle on the nearest one.
INSTANTIATE_TEST_SUITE_P(
    Popups, TogglePopupSetupTest,
    ::testing::Values(ToggleSetupCase{"NoneSelected", -1, {false, false, false}},
                      ToggleSetupCase{"FirstSelected", 0, {true, false, false}},
                      ToggleSetupCase{"SecondSelected", 1, {false, true, false}},
                      ToggleSetupCase{"IndexPastTheEnd", 3, {false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cv
