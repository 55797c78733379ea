#pragma once
// One scripted step of the offline tutorial. The controller calls, per
// attempt: OnPopup, OnStart, then Update and the two tests every frame until
// the step is finished or has broken its rule, then CleanUp. A step never
// changes the controller's state itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "firstrun/tutorial/tutorial_interfaces.h"

namespace cv {

class IPlayerHud;

class TutorialStep {
 public:
  virtual ~TutorialStep() = default;

  // Authored.
  TutorialUiInfo uiState;
  bool checkpoint = false;
  std::string objective;
  bool showPopup = true;
  std::string AnalyticsStepName;

  // Set by Setup.
  IPlayerHud* playerHud = nullptr;
  ITutorialController* tutorialController = nullptr;

  virtual void OnPopup() {}
  virtual void OnStart() {}
  virtual void Update(float /*deltaTime*/) {}
  virtual void CleanUp() {}
  virtual bool IsFinished() = 0;
  virtual bool SanityCheck() { return true; }

  void Setup(IPlayerHud* hud, ITutorialController* controller) {
    playerHud = hud;
    tutorialController = controller;
  }

  // The controller opens an attempt before OnStart and ends it after
  // CleanUp or a death: what a step delays belongs to its attempt.
  void BeginAttempt() { ++attempt_; }
  void EndAttempt() { ++attempt_; }

 protected:
  // `callback` after `delay` s of game time, only if the attempt that asked
  // for it is still on; a late hit or miss must not finish or fail the next.
  void DelayForThisAttempt(std::function<void()> callback, float delay);

 private:
  std::uint64_t attempt_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cv
