/*
 * Creates the configured onboarding steps and drives them as screens come and go. Awake reads the
 * step names and Setup supplies the caches, after which presenting a screen binds its pending
 * steps and dismissing it unbinds them. A finished step comes back through the completion callback
 * to OnStepCompleted, which records it in the player cache, reports it if it is new and announces
 * it to listeners. The debugging paths at the end finish the steps without those reports.
 */
#include "firstrun/onboarding/onboarding_controller.h"

#include <utility>

#include "shell/log/logger.h"
#include "app/services/analytics.h"

namespace cv {

namespace {
OnboardingController*& LiveOnboardingController() {
  static OnboardingController* instance = nullptr;
  return instance;
}
}  // namespace

EventToken OnboardingStepCompletedEvent::Add(Handler handler) {
  // Tokens start at 1, so a token left at 0 matches no listener.
  handlers_.emplace_back(++next_, std::make_shared<Handler>(std::move(handler)));
  return next_;
}

bool OnboardingStepCompletedEvent::Remove(EventToken token) {
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
    if (it->first != token) continue;
    handlers_.erase(it);
    return true;
  }
  return false;
}

void OnboardingStepCompletedEvent::Raise(const std::string& stepName) const {
  // The copy lets handlers add or remove listeners without disturbing this loop. It shares
  // ownership of each handler, so one that removes itself stays alive until its call returns.
  const auto snapshot = handlers_;
  for (const auto& [token, handler] : snapshot) (*handler)(stepName);
}

OnboardingController* OnboardingController::Instance() { return LiveOnboardingController(); }

void OnboardingController::Awake() {
  LiveOnboardingController() = this;
  if (auto* asset = DataAssets::Get<OnboardingAsset>(OnboardingAsset::AssetName))
    onboardingConfig_.OnboardingSteps = asset->data.onboardingSteps;
  // The component is owned by its object: the service holds it without owning.
  OnboardingService::Install(std::shared_ptr<IOnboarding>(std::shared_ptr<IOnboarding>(), this));
}

void OnboardingController::OnDestroy() {
  // Both checks matter when another controller has taken over: destroying the older one must not
  // clear the newer one's registration.
  if (OnboardingService::Instance() == this) OnboardingService::Install(nullptr);
  if (LiveOnboardingController() == this) LiveOnboardingController() = nullptr;
}

void OnboardingController::Setup(SceneWireframe* wireframe, ViewControllerFactory* factory,
                                 MetagameCacheCollection cache, MetagameRequestorCollection requestor,
                                 cv::ConsumableCollection* consumables) {
  sceneWireframe_ = wireframe;
  viewControllerFactory_ = factory;
  cacheCollection_ = std::move(cache);
  requestors_ = std::move(requestor);
  consumableCollection_ = consumables;
  setUp_ = true;
  ++setupCount_;
  LoadOnboardingSteps();
}

void OnboardingController::LoadOnboardingSteps() {
  // Once per controller: a reconnection keeps the steps with their state.
  if (loaded_) return;
  loaded_ = true;
  // Steps are kept in configured order. A name with no registered type is logged and left out, and
  // the rest still load.
  for (const std::string& name : onboardingConfig_.OnboardingSteps) {
    std::shared_ptr<OnboardingStep> step = OnboardingStepRegistry::Create(name);
    if (!step) {
      Logger::Error("OnboardingController - Onboarding Step {0} is not registered", name);
      continue;
    }
    onboardingSteps_.push_back(std::move(step));
  }
}

bool OnboardingController::HasCompleted(const std::string& stepName) const {
  return cacheCollection_.Player && cacheCollection_.Player->HasCompletedOnboardingStep(stepName);
}

// True is taken to mean a newly recorded step, which is what limits analytics to one report.
// Without a player cache nothing is recorded and the result is false.
bool OnboardingController::AddCompleted(const std::string& stepName) {
  return cacheCollection_.Player && cacheCollection_.Player->AddOnboardingStepCompleted(stepName);
}

OnboardingStep::CompletedCallback OnboardingController::CompletionCallback() {
  return [this](OnboardingStep& step) { OnStepCompleted(step); };
}

void OnboardingController::PresentSteps(ViewController& vc, const std::vector<std::string>& steps) {
  ProcessSteps(vc, steps, [&vc](OnboardingStep& step) { step.RegisterViewCallbacks(vc); });
}

void OnboardingController::DismissSteps(ViewController& vc, const std::vector<std::string>& steps) {
  ProcessSteps(vc, steps, [&vc](OnboardingStep& step) { step.UnregisterViewCallbacks(vc); });
}

void OnboardingController::ProcessSteps(ViewController& vc, const std::vector<std::string>& steps,
                                        const std::function<void(OnboardingStep&)>& executeAction) {
  // The offline tutorial presents its screens before the online start-up.
  if (!setUp_) return;
  (void)vc;
  // First pass: pending steps only. A step gets its callback the first time a screen lists it, and
  // later screens reuse that setup.
  for (const std::string& name : steps) {
    if (HasCompleted(name)) continue;
    OnboardingStep* step = GetOnboardingStep(name);
    if (!step) {
      Logger::Error("OnboardingController - Onboarding Step {0} not found", name);
      continue;
    }
    if (!step->Initialized()) step->Setup(this, CompletionCallback());
    executeAction(*step);
  }
  // Steps done earlier (before a restart, on another screen) are announced
  // again, so that steps waiting for them start on this screen.
  for (const std::string& name : steps) {
    // Completion is read afresh, so a step that finished during the first pass is announced here
    // too. Dismissing a screen goes through this pass as well as presenting one.
    if (!HasCompleted(name)) continue;
    if (OnboardingStep* step = GetOnboardingStep(name)) OnStepCompleted(*step);
  }
}

OnboardingStep* OnboardingController::GetOnboardingStep(std::string_view stepName) const {
  for (const auto& step : onboardingSteps_)
    if (step->Name() == stepName) return step.get();
  return nullptr;
}

void OnboardingController::OnStepCompleted(OnboardingStep& step) {
  const std::string name = step.Name();
  // Recorded before it is announced, so listeners already see the step as completed. A repeat
  // announcement sends no second analytics event.
  if (AddCompleted(name)) SendOnboardingEvent(name, false);
  OnboardingStepCompleted.Raise(name);
}

void OnboardingController::SendOnboardingEvent(const std::string& eventName, bool oneTime) {
  AnalyticsService::Events().OnboardingStepCompleted(eventName, oneTime);
}

void OnboardingController::ForceCompleteOnboarding() {
  for (const auto& step : onboardingSteps_) {
    if (HasCompleted(step->Name())) continue;
    if (!step->Initialized()) step->Setup(this, {});
    // Without a callback: the step takes down what it shows, nothing is reported.
    step->SetStepCompletedCallback({});
    step->Completed();
  }
  // Written straight to the cache, so neither analytics nor listeners hear of these completions.
  // The marker then records that the run was forced.
  for (const auto& step : onboardingSteps_) AddCompleted(step->Name());
  AddCompleted(MarkerForceFinished);
}

void OnboardingController::SkipOnboarding() {
  // Every pending step is skipped before any is force-completed. Steps set up by a screen still
  // hold their callback here; those set up now have none.
  for (const auto& step : onboardingSteps_) {
    if (HasCompleted(step->Name())) continue;
    if (!step->Initialized()) step->Setup(this, {});
    step->Skip();
  }
  ForceCompleteOnboarding();
  StopAllRoutines();
}

void OnboardingController::Clear() {
  for (const auto& step : onboardingSteps_) step->Clear();
}

}  // namespace cv
