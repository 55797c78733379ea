#pragma once
// The engine of the guided first run: one instance of every configured step,
// bound to the screens that list them while they are pending, their
// completion recorded in the player cache (sent whole by the player
// requestor's tick), reported to analytics once and announced to the steps.
//
// A component of the boot scene: it sets Instance() to itself and installs
// itself as the screen framework's onboarding when created. Until the online
// start-up has called Setup (after every (re)connection), presenting and
// dismissing screens runs no step.
//
// Announcements are synchronous and nest: a listener may complete its own
// step during one, which is recorded, reported and announced before the
// outer delivery goes on. Each delivery calls the listeners as they were when
// it began; those added or removed meanwhile take part from the next one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_requestors.h"
#include "app/services/onboarding.h"
#include "firstrun/onboarding/onboarding_config.h"
#include "firstrun/onboarding/onboarding_step.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"

namespace cv {

class ConsumableCollection;
class SceneWireframe;
class ViewControllerFactory;

// Listeners of the completion announcement, called on a snapshot.
class OnboardingStepCompletedEvent {
 public:
  using Handler = std::function<void(const std::string&)>;
  EventToken Add(Handler handler);
  bool Remove(EventToken token);
  void Raise(const std::string& stepName) const;
  std::size_t Count() const { return handlers_.size(); }

 private:
  std::vector<std::pair<EventToken, std::shared_ptr<Handler>>> handlers_;
  EventToken next_ = 0;
};

class OnboardingController final : public Component, public IOnboarding {
 public:
  static constexpr const char* MarkerForceFinished = "ForceFinishedOnboarding";

  // The live controller, or none.
  static OnboardingController* Instance();

  void Setup(SceneWireframe* wireframe, ViewControllerFactory* factory, MetagameCacheCollection cache,
             MetagameRequestorCollection requestor, ConsumableCollection* consumables);
  bool IsSetUp() const { return setUp_; }
  // How many times Setup ran: each (re)connection may bring a new wireframe.
  std::uint64_t SetupCount() const { return setupCount_; }

  void PresentSteps(ViewController& vc, const std::vector<std::string>& steps) override;
  void DismissSteps(ViewController& vc, const std::vector<std::string>& steps) override;

  OnboardingStep* GetOnboardingStep(std::string_view stepName) const;
  void OnStepCompleted(OnboardingStep& step);
  void SendOnboardingEvent(const std::string& eventName, bool oneTime);

  // For debugging tools.
  void SkipOnboarding();
  void ForceCompleteOnboarding();
  void Clear();

  const MetagameCacheCollection& Caches() const { return cacheCollection_; }
  const MetagameRequestorCollection& Requestors() const { return requestors_; }
  cv::ConsumableCollection* ConsumableCollection() const { return consumableCollection_; }
  ViewControllerFactory* ViewFactory() const { return viewControllerFactory_; }
  SceneWireframe* Wireframe() const { return sceneWireframe_; }
  const cv::OnboardingConfig& OnboardingConfig() const { return onboardingConfig_; }
  const std::vector<std::shared_ptr<OnboardingStep>>& Steps() const { return onboardingSteps_; }

  OnboardingStepCompletedEvent OnboardingStepCompleted;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void LoadOnboardingSteps();
  void ProcessSteps(ViewController& vc, const std::vector<std::string>& steps,
                    const std::function<void(OnboardingStep&)>& executeAction);
  bool HasCompleted(const std::string& stepName) const;
  bool AddCompleted(const std::string& stepName);
  OnboardingStep::CompletedCallback CompletionCallback();

  MetagameCacheCollection cacheCollection_;
  MetagameRequestorCollection requestors_;
  cv::ConsumableCollection* consumableCollection_ = nullptr;
  ViewControllerFactory* viewControllerFactory_ = nullptr;
  SceneWireframe* sceneWireframe_ = nullptr;
  cv::OnboardingConfig onboardingConfig_;
  std::vector<std::shared_ptr<OnboardingStep>> onboardingSteps_;
  bool setUp_ = false;
  bool loaded_ = false;
  std::uint64_t setupCount_ = 0;
};

}  // namespace cv
