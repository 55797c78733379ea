/*
 * Holds the shared behaviour of a step and the table that makes steps by name. A finished step
 * hands itself to the callback given at Setup, so it needs no knowledge of what happens next.
 */
#include "firstrun/onboarding/onboarding_step.h"

namespace cv {

namespace {
std::map<std::string, OnboardingStepRegistry::Maker, std::less<>>& StepMakers() {
  // Built on first use, so registration works at any point of start-up. The transparent comparison
  // lets a string_view be looked up without making a string.
  static std::map<std::string, OnboardingStepRegistry::Maker, std::less<>> makers;
  return makers;
}
}  // namespace

void OnboardingStep::Setup(cv::OnboardingController* onboardingController, CompletedCallback completedCallback) {
  initialized_ = true;
  stepCompleted = std::move(completedCallback);
  OnboardingController = onboardingController;
}

void OnboardingStep::Completed() {
  // A copy: the callback may replace itself.
  if (CompletedCallback callback = stepCompleted) callback(*this);
}

// A second registration under the same name replaces the first.
void OnboardingStepRegistry::Register(const std::string& name, Maker maker) { StepMakers()[name] = std::move(maker); }

void OnboardingStepRegistry::Unregister(const std::string& name) { StepMakers().erase(name); }

std::unique_ptr<OnboardingStep> OnboardingStepRegistry::Create(std::string_view name) {
  auto& makers = StepMakers();
  auto it = makers.find(name);
  // An empty maker counts as unknown, since calling it would throw.
  if (it == makers.end() || !it->second) return nullptr;
  return it->second();
}

bool OnboardingStepRegistry::IsRegistered(std::string_view name) { return StepMakers().contains(name); }

}  // namespace cv
