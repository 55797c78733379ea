#pragma once
// The generic controller bases every screen derives from.
//
//   class HangarViewController : public ViewControllerImplementation<HangarView> {
//    public:
//     explicit HangarViewController(const HangarView* viewTemplate) : ViewControllerImplementation(viewTemplate) {}
//    protected:
//     void Present() override;   // after the view is active, before the analytics report
//     void Dismiss() override;   // after the attached children are gone
//   };
//
// The constructor copies the view template (the copy stays inactive, as the
// template is, until the controller is presented) and moves the copy into
// Framework::RootScene(). Make controllers with std::make_shared.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "shell/log/logger.h"
#include "app/services/analytics.h"
#include "app/services/onboarding.h"
#include "app/ui/type_name.h"
#include "app/ui/view.h"
#include "app/ui/view_controller.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace cv {

template <typename T>
class ViewControllerImplementation : public ViewController {
  static_assert(std::is_base_of_v<cv::View, T>, "a controller's view derives from View");

 public:
  explicit ViewControllerImplementation(const T* viewTemplate) {
    if (!viewTemplate) {
      Logger::Error("[ViewController] No view template for {0}", ShortTypeName<T>());
      return;
    }
    T* copy = Instantiate(viewTemplate);
    if (!copy) return;
    view_ = copy;
    copy->OnInstantiate();
    canvas = copy->gameObject()->template GetComponentInChildren<Canvas>(true);
    if (Scene* root = Framework::RootScene(); root && copy->gameObject()->scene() != root)
      SceneManager::MoveGameObjectToScene(copy->gameObject(), root);
  }

  void PresentImplementation(bool attached) override {
    auto keep = KeepAlive();
    PresentOnboardingSteps();
    BeforePresent.Raise();
    if (view_) view_->gameObject()->SetActive(true);
    Present();
    if (!attached)
      if (IAnalytics* analytics = AnalyticsService::Instance(); analytics && view_)
        analytics->ScreenDisplayed(ShortTypeName(typeid(*view_.Get())));
    AfterPresent.Raise();
  }

  void DismissImplementation() override {
    auto keep = KeepAlive();
    if (ViewController* child = PresentedViewController()) child->DismissImplementation();
    if (view_) view_->gameObject()->SetActive(false);
    DismissOnboardingSteps();
    DismissAttachedControllers();
    Dismiss();
    AfterDismiss.Raise();
  }

  void Destroy() override {
    auto keep = KeepAlive();
    if (ViewController* child = PresentedViewController()) child->Destroy();
    if (view_) view_->cv::View::Destroy();
  }

  cv::View* View() override { return view_.Get(); }
  T* TView() const { return view_.Get(); }

  Event<> BeforePresent;
  Event<> AfterPresent;
  Event<> AfterDismiss;

 protected:
  // The parent dismisses this controller, then it is destroyed: how popups
  // end themselves.
  void SelfDismiss() {
    auto keep = KeepAlive();
    DismissViewController();
    Destroy();
  }

 private:
  void PresentOnboardingSteps() {
    if (IOnboarding* onboarding = OnboardingService::Instance(); onboarding && view_)
      onboarding->PresentSteps(*this, view_->OnboardingSteps());
  }
  void DismissOnboardingSteps() {
    if (IOnboarding* onboarding = OnboardingService::Instance(); onboarding && view_)
      onboarding->DismissSteps(*this, view_->OnboardingSteps());
  }

  Ref<T> view_;
};

// The base of tab controllers: the view's base object moves into the tab
// host's container.
template <typename T>
class AttachableViewControllerImplementation : public ViewControllerImplementation<T> {
  static_assert(std::is_base_of_v<AttachableView, T>, "an attachable controller's view is an AttachableView");

 public:
  using ViewControllerImplementation<T>::ViewControllerImplementation;

  GameObject* GetViewBaseObject() const { return this->TView() ? this->TView()->BaseObject() : nullptr; }

  // Moves the base object under `container`, keeping its world placement,
  // then zeroes its size offset and anchored position so it fills the
  // container as its anchors say. Call before AttachViewController.
  void TransferBaseToTransform(Transform* container) {
    GameObject* base = GetViewBaseObject();
    if (!base) return;
    auto* rect = base->GetComponent<RectTransform>();
    if (!rect) {
      base->transform()->SetParent(container, true);
      return;
    }
    rect->SetParent(container, true);
    {
      rect->SetSizeDelta({0.0f, 0.0f});
      rect->SetAnchoredPosition({0.0f, 0.0f});
    }
  }

 protected:
  void Present() override {}
  void Dismiss() override {}
};

// A screen that is only its view.
template <typename T>
class EmptyViewController final : public ViewControllerImplementation<T> {
 public:
  using ViewControllerImplementation<T>::ViewControllerImplementation;

 protected:
  void Present() override {}
  void Dismiss() override {}
};

// Shows queued child controllers one at a time; when the queue runs dry it
// leaves its parent and is destroyed.
template <typename T>
class ModalViewController : public ViewControllerImplementation<T> {
 public:
  using ViewControllerImplementation<T>::ViewControllerImplementation;

  void EnqueueViewController(std::shared_ptr<ViewController> vc, std::function<void()> callback) {
    if (!vc) return;
    if (cv::View* v = vc->View()) {
      v->AddAsSubview(this->View());
      v->gameObject()->SetActive(false);
    }
    callbacks_[vc.get()] = std::move(callback);
    views_.push_back(std::move(vc));
  }

  void DisplayNext() {
    auto keep = this->KeepAlive();
    if (views_.empty()) {
      this->DismissViewController();
      this->Destroy();
      FinishedDisplaying();
      return;
    }
    if (currentVc_) {
      auto current = std::exchange(currentVc_, nullptr);
      this->DismissViewController(current.get());
      current->Destroy();
    }
    currentVc_ = views_.front();
    views_.erase(views_.begin());
    DeactivateOthers();
    if (auto it = callbacks_.find(currentVc_.get()); it != callbacks_.end() && it->second) it->second();
    this->PresentViewController(currentVc_);
  }

  void DequeueViewController(ViewController* vc) {
    if (vc && vc == currentVc_.get()) {
      DisplayNext();
      return;
    }
    auto it = std::find_if(views_.begin(), views_.end(), [vc](const auto& q) { return q.get() == vc; });
    if (it == views_.end()) return;
    auto removed = *it;
    views_.erase(it);
    removed->Destroy();
  }

 protected:
  virtual void FinishedDisplaying() {}

 private:
  void DeactivateOthers() {
    for (const auto& queued : views_)
      if (cv::View* v = queued->View()) v->gameObject()->SetActive(false);
  }

  std::vector<std::shared_ptr<ViewController>> views_;
  // Never removed, as callers may enqueue the same controller again.
  std::map<const ViewController*, std::function<void()>> callbacks_;
  std::shared_ptr<ViewController> currentVc_;
};

}  // namespace cv
