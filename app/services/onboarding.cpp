/*
 * Keeps the one installed onboarding guide; Instance lends a plain pointer that is null until
 * Install is called.
 */
#include "app/services/onboarding.h"

namespace cv {
namespace {
// Created on first use, so Install works even during static initialisation; installing again
// releases the earlier shared_ptr.
std::shared_ptr<IOnboarding>& InstalledOnboarding() {
  static std::shared_ptr<IOnboarding> instance;
  return instance;
}
}  // namespace

IOnboarding* OnboardingService::Instance() { return InstalledOnboarding().get(); }
void OnboardingService::Install(std::shared_ptr<IOnboarding> onboarding) { InstalledOnboarding() = std::move(onboarding); }

}  // namespace cv
