#pragma once
// One step of the guided first run in the menus. A step's name is its class
// name, held by the class as `StepName`; that one text is its identity in the
// "Onboarding" asset, in the screens' step lists, in the completion record,
// in the analytics event and in the completion announcement.
//
//   class IntroductionStep final : public OnboardingStep {
//    public:
//     static constexpr const char* StepName = "IntroductionStep";
//     std::string Name() const override { return StepName; }
//   };
//   OnboardingStepRegistry::Register<IntroductionStep>();
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

class OnboardingController;
class ViewController;

class OnboardingStep {
 public:
  using CompletedCallback = std::function<void(OnboardingStep&)>;

  virtual ~OnboardingStep() = default;

  virtual std::string Name() const = 0;

  virtual void Setup(OnboardingController* onboardingController, CompletedCallback completedCallback);
  // Bound to the screen that lists the step while it is pending.
  virtual void RegisterViewCallbacks(ViewController& /*viewController*/) {}
  virtual void UnregisterViewCallbacks(ViewController& /*viewController*/) {}
  // Hands the step to the callback, when one is set.
  virtual void Completed();
  virtual void Present() {}
  virtual void Clear() {}
  virtual void ForceExecution() {}
  // Restores what the step hid or highlighted.
  virtual void Skip() {}

  void SetStepCompletedCallback(CompletedCallback completedCallback) { stepCompleted = std::move(completedCallback); }
  bool Initialized() const { return initialized_; }

  CompletedCallback stepCompleted;
  cv::OnboardingController* OnboardingController = nullptr;

 private:
  bool initialized_ = false;
};

// Makes steps by name: the steps' folders register their classes, tests
// their own.
class OnboardingStepRegistry {
 public:
  using Maker = std::function<std::unique_ptr<OnboardingStep>()>;

  static void Register(const std::string& name, Maker maker);
  template <typename Step>
  static void Register() {
    Register(Step::StepName, [] { return std::make_unique<Step>(); });
  }
  static void Unregister(const std::string& name);
  // A new step, or none for a name nobody registered.
  static std::unique_ptr<OnboardingStep> Create(std::string_view name);
  static bool IsRegistered(std::string_view name);
};

}  // namespace cv
