#include "app/services/onboarding.h"

namespace cv {
namespace {
std::shared_ptr<IOnboarding>& Installed() {
  static std::shared_ptr<IOnboarding> instance;
  return instance;
}
}  // namespace

IOnboarding* OnboardingService::Instance() { return Installed().get(); }
void OnboardingService::Install(std::shared_ptr<IOnboarding> onboarding) { Installed() = std::move(onboarding); }

}  // namespace cv
