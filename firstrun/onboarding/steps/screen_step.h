#pragma once
// What every step of the guided first run shares: the screen it is bound to
// while it is registered (held weakly: screens come and go under it), its
// handlers on screen, cache and controller events, and its display routine,
// which waits for its gate and the end of the frame before it acts.
//
// A handler is added at most once: setting it again removes the previous one
// by its token first. A routine acts only while its step is pending and has
// its screen; one that finds its step completed ends without acting.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/model/metagame_caches.h"
#include "app/ui/type_name.h"
#include "app/ui/view_controller.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "firstrun/onboarding/onboarding_controller.h"
#include "firstrun/onboarding/onboarding_step.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "shell/log/logger.h"

namespace cv {

// One subscription of a step. The handler runs only while the step lives;
// the subscription is removed by its token, and only while the event's owner
// (when one is given) still exists.
class StepHandler {
 public:
  StepHandler() = default;
  StepHandler(const StepHandler&) = delete;
  StepHandler& operator=(const StepHandler&) = delete;
  ~StepHandler() {
    if (removeOnDestroy_) Remove();
  }

  template <typename... Args, typename F>
  void Set(Event<Args...>& event, std::weak_ptr<const void> owner, std::weak_ptr<void> stepAlive, F handler) {
    Remove();
    const EventToken token = event.Add([stepAlive, handler = std::move(handler)](Args... args) {
      if (!stepAlive.expired()) handler(args...);
    });
    owner_ = owner;
    remove_ = [&event, owner = std::move(owner), token] {
      if (!owner.expired()) event.Remove(token);
    };
  }
  // Set on an owner that still exists.
  bool IsLive() const { return remove_ && !owner_.expired(); }
  // On an event whose owner outlives every step (the onboarding controller).
  template <typename... Args, typename F>
  void SetLasting(Event<Args...>& event, std::weak_ptr<void> stepAlive, F handler) {
    Remove();
    const EventToken token = event.Add([stepAlive, handler = std::move(handler)](Args... args) {
      if (!stepAlive.expired()) handler(args...);
    });
    remove_ = [&event, token] { event.Remove(token); };
  }
  // On an event of the scene wireframe, which a new session replaces: the
  // handler runs, and the subscription is taken back, only while `current`
  // says the wireframe is still the one it was added to.
  template <typename... Args, typename F>
  void SetUnowned(Event<Args...>& event, std::weak_ptr<void> stepAlive, std::function<bool()> current, F handler) {
    // The previous subscription checks its own session before it is removed.
    Remove();
    const EventToken token = event.Add([stepAlive, current, handler = std::move(handler)](Args... args) {
      if (!stepAlive.expired() && current()) handler(args...);
    });
    remove_ = [&event, current, token] {
      if (current()) event.Remove(token);
    };
    removeOnDestroy_ = false;
  }
  // On the completion announcement, which has its own listener list.
  template <typename F>
  void SetAnnouncement(OnboardingStepCompletedEvent& event, std::weak_ptr<void> stepAlive, F handler) {
    Remove();
    const EventToken token = event.Add([stepAlive, handler = std::move(handler)](const std::string& name) {
      if (!stepAlive.expired()) handler(name);
    });
    remove_ = [&event, token] { event.Remove(token); };
  }
  // A cache observer, added with an immediate call.
  template <typename Cache, typename F>
  void SetObserver(const std::shared_ptr<Cache>& cache, EventKey key, std::weak_ptr<void> stepAlive, F handler) {
    Remove();
    if (!cache) return;
    std::weak_ptr<Cache> weak = cache;
    // Held before the add: the immediate call may complete the step, which removes it.
    remove_ = [] {};
    const EventToken token = cache->AddCacheObserverCallback(key, [stepAlive, handler = std::move(handler)](const auto& c) {
      if (!stepAlive.expired()) handler(c);
    });
    if (!remove_) {
      // Removed during the immediate call.
      cache->RemoveObserverCallback(token);
      return;
    }
    remove_ = [weak, token] {
      if (auto c = weak.lock()) c->RemoveObserverCallback(token);
    };
  }
  void Remove() {
    removeOnDestroy_ = true;
    if (auto remove = std::exchange(remove_, nullptr)) remove();
  }
  bool IsSet() const { return static_cast<bool>(remove_); }
  // Drops the subscription without touching its event (one already gone).
  void Forget() {
    remove_ = nullptr;
    owner_.reset();
  }

 private:
  std::function<void()> remove_;
  std::weak_ptr<const void> owner_;
  bool removeOnDestroy_ = true;
};

// The base of a step that belongs to screens of type `Screen`.
template <typename Screen>
class ScreenStep : public OnboardingStep {
 public:
  // Takes the current screen when it is of the step's type and shows what
  // the step points at, without checking its conditions.
  void ForceExecution() override {
    SceneWireframe* wireframe = OnboardingController ? OnboardingController->Wireframe() : nullptr;
    std::shared_ptr<IViewController> current = wireframe ? wireframe->CurrentViewController() : nullptr;
    if (auto* vc = dynamic_cast<ViewController*>(current.get()); vc && dynamic_cast<Screen*>(vc)) {
      BindScreen(*vc);
      StartDisplay();
      return;
    }
    ClearScreen();
    Logger::Error("Current View Controller must be {0}", ShortTypeName<Screen>());
  }

 protected:
  enum class Gate { OnScreen, Free };

  Screen* screen() const {
    if (!raw_ || (tracked_ && weak_.expired())) return nullptr;
    return raw_;
  }
  bool HasScreen() const { return screen() != nullptr; }
  // Its view, while the screen and the view exist.
  auto* ScreenView() const { return screen() ? screen()->TView() : nullptr; }
  std::weak_ptr<const void> ScreenOwner() const { return weak_; }

  // Stores the screen when it is of the step's type, else clears it.
  void BindScreen(ViewController& vc) {
    raw_ = dynamic_cast<Screen*>(&vc);
    weak_.reset();
    tracked_ = false;
    if (!raw_) return;
    if (std::shared_ptr<ViewController> held = vc.weak_from_this().lock()) {
      weak_ = held;
      tracked_ = true;
    }
  }
  void ClearScreen() {
    raw_ = nullptr;
    weak_.reset();
    tracked_ = false;
  }

  std::weak_ptr<void> Alive() const { return alive_; }
  const MetagameCacheCollection* Caches() const {
    return OnboardingController ? &OnboardingController->Caches() : nullptr;
  }
  bool IsRecorded(const std::string& stepName) const {
    const auto* caches = Caches();
    return caches && caches->Player && caches->Player->HasCompletedOnboardingStep(stepName);
  }
  bool IsPending() const { return !IsRecorded(Name()); }
  // A player with a counted battle is past the guided battles.
  bool BattleCounted() const {
    const auto* caches = Caches();
    return caches && caches->Player && caches->Player->TotalBattles() > 0;
  }
  bool OwnsTutorialLootbox() const {
    const auto* caches = Caches();
    return caches && caches->Lootbox && caches->Lootbox->PlayerHasTutorialLootbox();
  }

  // The announcement event of the controller, which outlives its steps.
  OnboardingStepCompletedEvent* Announcements() const {
    return OnboardingController ? &OnboardingController->OnboardingStepCompleted : nullptr;
  }
  SceneWireframe* Wireframe() const { return OnboardingController ? OnboardingController->Wireframe() : nullptr; }
  // `handler` on the wireframe's scene changes, for this session only: a
  // subscription made in an earlier session (whose wireframe may be gone) is
  // dropped untouched.
  template <typename F>
  void OnSceneChanged(StepHandler& subscription, F handler) {
    SceneWireframe* wireframe = Wireframe();
    if (!wireframe) {
      subscription.Remove();
      return;
    }
    cv::OnboardingController* controller = OnboardingController;
    const std::uint64_t session = controller->SetupCount();
    subscription.SetUnowned(wireframe->OnSceneChanged, Alive(),
                            [controller, session] { return controller->SetupCount() == session; }, std::move(handler));
  }

  // Starts the step's display routine (the step's own gate and action).
  virtual void StartDisplay() = 0;

  // Waits for the gate and the end of the frame (and `delay` seconds more),
  // then acts when the step still has its screen and is still pending.
  void StartRoutine(Gate gate, std::function<void()> act, float delay = 0.0f) {
    if (OnboardingController) OnboardingController->StartRoutine(DisplayRoutine(gate, std::move(act), delay));
  }

 private:
  Routine DisplayRoutine(Gate gate, std::function<void()> act, float delay) {
    const auto gateHolds = [this, gate] {
      if (!IsPending()) return true;
      if (gate == Gate::OnScreen) return HasScreen();
      Screen* s = screen();
      return !s || !s->IsPresentingViewController();
    };
    for (;;) {
      co_await WaitUntil(gateHolds);
      co_await WaitForEndOfFrame();
      if (delay > 0.0f) co_await WaitForSeconds(delay);
      if (!HasScreen() || !IsPending()) co_return;
      // Another routine may have presented something since the gate held.
      if (gate == Gate::Free && screen()->IsPresentingViewController()) continue;
      act();
      co_return;
    }
  }

  Screen* raw_ = nullptr;
  std::weak_ptr<ViewController> weak_;
  bool tracked_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Upper-case caption of a highlight.
std::string UpperCaseText(const std::string& key);

}  // namespace cv
