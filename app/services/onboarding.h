#pragma once
// The first-run guide as the screen framework calls it: every presentation
// and dismissal of a screen hands the steps its view names to the guide. The
// guide itself lives with the onboarding above this layer and installs itself
// here; while none is installed, screens run no onboarding step.
#include <memory>
#include <string>
#include <vector>

namespace cv {

class ViewController;

class IOnboarding {
 public:
  virtual ~IOnboarding() = default;
  virtual void PresentSteps(ViewController& viewController, const std::vector<std::string>& steps) = 0;
  virtual void DismissSteps(ViewController& viewController, const std::vector<std::string>& steps) = 0;
};

class OnboardingService {
 public:
  static IOnboarding* Instance();
  static void Install(std::shared_ptr<IOnboarding> onboarding);
};

// Keeps every call: stands in for the guide until it is built.
class RecordingOnboarding final : public IOnboarding {
 public:
  struct Call {
    bool present;  // PresentSteps, else DismissSteps
    const ViewController* viewController;
    std::vector<std::string> steps;
  };

  void PresentSteps(ViewController& vc, const std::vector<std::string>& steps) override {
    calls_.push_back({true, &vc, steps});
  }
  void DismissSteps(ViewController& vc, const std::vector<std::string>& steps) override {
    calls_.push_back({false, &vc, steps});
  }
  const std::vector<Call>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  std::vector<Call> calls_;
};

}  // namespace cv
