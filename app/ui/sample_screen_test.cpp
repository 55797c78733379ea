// The sample screen of app/ui/README.md, driven end to end through the event
// system: presented as the root screen, a tap opens its popup, a tap on the
// popup's button runs its action and closes it.
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/testing/loading_only_factory.h"
#include "app/testing/sample_screen.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

class SampleScreenTest : public ScreenTest {};

TEST_F(SampleScreenTest, PresentClickSeePopupDismissIt) {
  LoadingOnlyFactory factory;
  SceneWireframe wireframe(factory);
  auto screen = std::make_shared<SampleViewController>(Templates::Get<SampleView>("SampleView"),
                                                       Templates::Get<GenericPopupView>("GenericPopupView"));
  wireframe.PresentViewController(screen);
  Seconds(0.6);  // past the screen's fade-in

  // The loading overlay covers the screen while it is shown.
  wireframe.PresentLoadingView("metagame");
  EXPECT_FALSE(UiDriver::Click("SampleView(Clone)/OpenButton"));
  wireframe.DismissLoading("metagame");
  Frames(1);

  ASSERT_TRUE(UiDriver::Click("SampleView(Clone)/OpenButton"));
  ASSERT_TRUE(screen->IsPresentingViewController());
  const char* okButton = "SampleView(Clone)/GenericPopupView(Clone)/Panel/OneButton/Button";
  ASSERT_NE(UiDriver::Find(okButton), nullptr);
  EXPECT_EQ(UiDriver::Find("SampleView(Clone)/GenericPopupView(Clone)/Panel/Message")->GetComponent<Text>()->text(),
            "This is a popup.");
  // A second tap on the screen's button is blocked by the popup's backdrop.
  EXPECT_FALSE(UiDriver::Click("SampleView(Clone)/OpenButton"));
  Seconds(0.6);

  ASSERT_TRUE(UiDriver::Click(okButton));
  EXPECT_EQ(screen->acknowledged, 1);
  Seconds(0.6);
  EXPECT_FALSE(screen->IsPresentingViewController());
  Frames(1);
  EXPECT_EQ(UiDriver::Find("SampleView(Clone)/GenericPopupView(Clone)"), nullptr);
  EXPECT_EQ(screen->closed, 0);
  EXPECT_THAT(analytics->ScreenNames(), ElementsAre("SampleView", "LoadingView", "GenericPopupView"));

  // The screen works again afterwards.
  ASSERT_TRUE(UiDriver::Click("SampleView(Clone)/OpenButton"));
  EXPECT_TRUE(screen->IsPresentingViewController());
}

}  // namespace
}  // namespace cv
