/*
 * Registers the onboarding step list and the info popup's template, then installs the function
 * that builds the popup's controller. The template is looked up when a popup is requested, not at
 * registration.
 */
#include "firstrun/onboarding/first_run_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "firstrun/onboarding/onboarding_config.h"
#include "firstrun/onboarding/onboarding_info_view.h"

namespace cv {

void RegisterFirstRunScreens(ScreenMakers& makers) {
  RegisterOnboardingAsset();
  RegisterOnboardingInfoViewTemplate();
  makers.OnboardingInfo = [](ViewControllerFactory& factory, const std::string& title,
                             const std::vector<std::string>& messages, float delay) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<OnboardingInfoView>("CreateOnboardingInfoViewController",
                                                            OnboardingInfoView::TemplateName);
    // A missing template gives the caller a null controller, so the result needs a check before it
    // is presented.
    if (!view) return nullptr;
    return std::make_shared<OnboardingInfoViewController>(view, title, messages, delay);
  };
}

}  // namespace cv
