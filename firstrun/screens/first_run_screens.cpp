/*
 * Fills the factory's table of screen makers with those of the first run, after registering the
 * onboarding asset, the steps and the view templates. Nothing is built here: each maker is a
 * callback that looks up its view template when it is called, then wraps it in a new controller. A
 * maker whose template lookup gives null returns null, so callers must check the result.
 */
#include "firstrun/screens/first_run_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "firstrun/onboarding/onboarding_config.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "firstrun/onboarding/steps/onboarding_steps.h"
#include "firstrun/tutorial/tutorial_scene.h"
#include "firstrun/tutorial/tutorial_view_controller.h"
#include "firstrun/tutorial/tutorial_views.h"
#include "hud/hud_consumables.h"

namespace cv {

namespace {

// A small tutorial view: its controller over the template of the view's name.
template <typename Controller, typename View>
ScreenMaker<ViewController> SmallView(const char* operation) {
  // Captures the pointer, not the text, and the maker outlives this call. Pass a string literal or
  // another string that lasts as long as the maker.
  return [operation](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<View>(operation, View::TemplateName);
    if (!view) return nullptr;
    return std::make_shared<Controller>(view);
  };
}

}  // namespace

void RegisterFirstRunScreens(ScreenMakers& makers) {
  RegisterOnboardingAsset();
  RegisterOnboardingSteps();
  RegisterOnboardingInfoViewTemplate();
  RegisterTutorialViewTemplates();
  // Written out because the title, messages and delay arrive with each call, while SmallView can
  // only build controllers that take the view alone.
  makers.OnboardingInfo = [](ViewControllerFactory& factory, const std::string& title,
                             const std::vector<std::string>& messages, float delay) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<OnboardingInfoView>("CreateOnboardingInfoViewController",
                                                            OnboardingInfoView::TemplateName);
    if (!view) return nullptr;
    return std::make_shared<OnboardingInfoViewController>(view, title, messages, delay);
  };
  makers.Tutorial = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<GameplayView>("CreateTutorialViewController", "GameplayView");
    if (!view) return nullptr;
    // The consumables are read from the factory at call time, and each tutorial controller gets
    // its own new lookup over them.
    return std::make_shared<TutorialViewController>(
        view, factory, std::make_shared<ConsumableCatalogueLookup>(factory.catalogues().consumables));
  };
  // From here on the makers differ only in their types and operation name: this one looks up
  // FadeScreenView::TemplateName and constructs a FadeScreenViewController from the result.
  makers.FadeScreen = SmallView<FadeScreenViewController, FadeScreenView>("CreateFadeScreenViewController");
  makers.TutorialOverlay =
      SmallView<TutorialOverlayViewController, TutorialOverlayView>("CreateTutorialOverlayViewController");
  makers.TutorialEnd = SmallView<TutorialEndViewController, TutorialEndView>("CreateTutorialEndViewController");
  makers.TutorialObjective =
      SmallView<TutorialObjectiveViewController, TutorialObjectiveView>("CreateTutorialObjectiveViewController");
  makers.TutorialSpeedWarning = SmallView<TutorialSpeedWarningViewController, TutorialSpeedWarningView>(
      "CreateTutorialSpeedWarningViewController");
  makers.TutorialMoveUpIndicator = SmallView<TutorialMoveUpIndicatorViewController, TutorialMoveUpIndicatorView>(
      "CreateTutorialMoveUpIndicatorViewController");
  makers.TutorialSkipButton =
      SmallView<TutorialSkipButtonViewController, TutorialSkipButtonView>("CreateTutorialSkipButtonViewController");
}

}  // namespace cv
