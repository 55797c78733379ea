#include "app/ui/view_controller.h"

#include <algorithm>
#include <typeinfo>

#include "shell/log/logger.h"
#include "app/ui/type_name.h"
#include "app/ui/view.h"
#include "platform/ui/canvas.h"

namespace cv {

ViewController::~ViewController() {
  // Children that outlive this controller must not point back at it.
  if (presented_ && presented_->parent_ == this) presented_->parent_ = nullptr;
  for (auto& child : attached_)
    if (child && child->parent_ == this) child->parent_ = nullptr;
}

std::string ViewController::ToString() const { return ShortTypeName(typeid(*this)); }

std::shared_ptr<ViewController> ViewController::AsViewController(const std::shared_ptr<IViewController>& vc) {
  return std::dynamic_pointer_cast<ViewController>(vc);
}

std::shared_ptr<ViewController> ViewController::FindChild(IViewController* vc) const {
  if (!vc) return nullptr;
  if (presented_ && static_cast<IViewController*>(presented_.get()) == vc) return presented_;
  for (const auto& child : attached_)
    if (static_cast<IViewController*>(child.get()) == vc) return child;
  // Not a child: still held alive for the call when it is shared.
  if (auto* controller = dynamic_cast<ViewController*>(vc)) return controller->weak_from_this().lock();
  return nullptr;
}

void ViewController::PresentViewController(std::shared_ptr<IViewController> vc) {
  auto controller = AsViewController(vc);
  if (!controller) {
    if (vc)
      Logger::Error("[ViewController] ViewController ({0}): cannot present {1}, which is not a ViewController",
                    ToString(), vc->ToString());
    return;
  }
  auto keep = KeepAlive();
  if (presented_) {
    Logger::Error(
        "[ViewController] ViewController ({0}): trying to present {1}  without dismissing presented view controller: {2}",
        ToString(), controller->ToString(), presented_->ToString());
    controller->Destroy();
    return;
  }
  presented_ = controller;
  PresentViewControllerInternal(controller, false);
  ViewControllerPresented.Raise(controller.get());
}

void ViewController::AttachViewController(std::shared_ptr<IViewController> vc) {
  auto controller = AsViewController(vc);
  if (!controller) {
    if (vc)
      Logger::Error("[ViewController] ViewController ({0}): cannot attach {1}, which is not a ViewController",
                    ToString(), vc->ToString());
    return;
  }
  auto keep = KeepAlive();
  PresentViewControllerInternal(controller, true);
  attached_.push_back(controller);
}

void ViewController::PresentViewControllerInternal(const std::shared_ptr<ViewController>& vc, bool attached) {
  vc->parent_ = this;
  if (cv::View* childView = vc->View()) childView->AddAsSubview(View());
  vc->SetStackOrder(StackOrder() + (attached ? 1 : 2));
  vc->PresentImplementation(attached);
}

void ViewController::DismissViewController(IViewController* vc) {
  auto child = FindChild(vc);
  if (!child) return;
  auto keep = KeepAlive();
  // The child's dismissal runs while it is still the presented one: its
  // handlers see this controller presenting it.
  child->DismissImplementation();
  child->parent_ = nullptr;
  if (cv::View* childView = child->View()) childView->AddAsSubview(nullptr);
  if (presented_ == child) presented_ = nullptr;
  ViewControllerDismissed.Raise(child.get());
}

void ViewController::DismissViewController() {
  if (!parent_) return;
  auto keep = KeepAlive();
  parent_->DismissViewController(this);
}

void ViewController::DismissViewControllerInternal(const std::shared_ptr<ViewController>& vc) {
  vc->DismissViewController();
  vc->Destroy();
}

void ViewController::DettachViewController(IViewController* vc) {
  auto it = std::find_if(attached_.begin(), attached_.end(),
                         [vc](const auto& child) { return static_cast<IViewController*>(child.get()) == vc; });
  if (it == attached_.end()) return;
  auto keep = KeepAlive();
  auto child = *it;
  attached_.erase(it);
  DismissViewControllerInternal(child);
}

void ViewController::DismissAttachedControllers() {
  auto keep = KeepAlive();
  // Last attached first, so tabs go in the reverse of their attachment.
  while (!attached_.empty()) {
    auto child = attached_.back();
    DismissViewControllerInternal(child);
    auto it = std::find(attached_.begin(), attached_.end(), child);
    if (it != attached_.end()) attached_.erase(it);
  }
}

void ViewController::DismissPresentedViewController() {
  if (!presented_) return;
  auto keep = KeepAlive();
  auto child = presented_;
  child->DismissPresentedViewController();
  DismissViewController(child.get());
}

void ViewController::OnApplicationFocusInternal(bool focus) {
  auto keep = KeepAlive();
  OnApplicationFocus(focus);
  if (auto child = presented_) child->OnApplicationFocus(focus);
  const auto attached = attached_;
  for (const auto& child : attached) child->OnApplicationFocus(focus);
}

void ViewController::OnApplicationPauseInternal(bool pause) {
  auto keep = KeepAlive();
  OnApplicationPause(pause);
  if (auto child = presented_) child->OnApplicationPause(pause);
  const auto attached = attached_;
  for (const auto& child : attached) child->OnApplicationPause(pause);
}

ViewController* ViewController::TopPresentedViewController() {
  ViewController* top = this;
  while (top->presented_) top = top->presented_.get();
  return top;
}

void ViewController::OnApplicationBackKeyPressed() {
  auto keep = KeepAlive();
  auto top = TopPresentedViewController()->KeepAlive();
  if (top) top->Back();
  else TopPresentedViewController()->Back();
}

void ViewController::SetVisibleUpwards(bool visible) {
  for (ViewController* p = parent_; p; p = p->parent_)
    if (p->canvas) p->canvas->SetEnabled(visible);
}

std::vector<Ref<Canvas>> ViewController::HideUpwards() {
  std::vector<Ref<Canvas>> hidden;
  for (ViewController* p = parent_; p; p = p->parent_) {
    if (!p->canvas || !p->canvas->enabled()) continue;
    p->canvas->SetEnabled(false);
    hidden.emplace_back(p->canvas.Get());
  }
  return hidden;
}

void ViewController::ShowAgain(std::vector<Ref<Canvas>>& hidden) {
  for (Ref<Canvas>& c : hidden)
    if (c) c->SetEnabled(true);
  hidden.clear();
}

int ViewController::StackOrder() const { return canvas ? canvas->sortingOrder() : 0; }

void ViewController::SetStackOrder(int order) {
  if (canvas) canvas->SetSortingOrder(order);
}

}  // namespace cv
