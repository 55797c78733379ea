#pragma once
// Screen controllers. Every screen (menus, popups, overlays, HUD pieces, tabs)
// is a controller with the view it owns. Controllers form a tree: each has at
// most one presented child (a popup or sub-screen over it) and any number of
// attached children (tabs, HUD pieces shown as part of it). The tree decides
// which view lies inside which, the canvas sorting order (a presented child
// draws 2 above its parent, an attached one 1 above), and the order in which
// dismissal, destruction, focus, pause and the back key reach controllers.
//
// Controllers are held by std::shared_ptr: a parent keeps its children alive,
// the scene wireframe its root screens. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"

namespace cv {

class View;

class IViewController {
 public:
  virtual ~IViewController() = default;
  virtual void PresentImplementation(bool attached) = 0;
  virtual void DismissImplementation() = 0;
  // The screen's own hooks for being shown and taken away.
  virtual void Present() = 0;
  virtual void Dismiss() = 0;
  virtual void Back() = 0;
  virtual cv::View* View() = 0;
  virtual void Destroy() = 0;
  virtual void PresentViewController(std::shared_ptr<IViewController> viewController) = 0;
  virtual void AttachViewController(std::shared_ptr<IViewController> viewController) = 0;
  virtual void DettachViewController(IViewController* viewController) = 0;
  virtual void DismissViewController(IViewController* viewController) = 0;
  virtual void DismissViewController() = 0;
  virtual void DismissPresentedViewController() = 0;
  virtual void OnApplicationFocus(bool focus) = 0;
  virtual void OnApplicationPause(bool pause) = 0;
  virtual void OnApplicationFocusInternal(bool focus) = 0;
  virtual void OnApplicationPauseInternal(bool pause) = 0;
  virtual void OnApplicationBackKeyPressed() = 0;
  virtual int StackOrder() const = 0;
  virtual void SetStackOrder(int order) = 0;
  virtual bool IsPresentingViewController() const = 0;
  // The controller's text form: its class name.
  virtual std::string ToString() const = 0;
};

using ViewControllerPtr = std::shared_ptr<IViewController>;

class ViewController : public virtual IViewController, public std::enable_shared_from_this<ViewController> {
 public:
  ViewController() = default;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;
  ~ViewController() override;

  // Presents `vc` as the one presented child. While a child is presented the
  // newcomer is refused: the error is logged and `vc` destroyed.
  void PresentViewController(std::shared_ptr<IViewController> vc) override;
  // Dismisses a child, presented or attached; does not destroy it.
  void DismissViewController(IViewController* vc) override;
  void OnApplicationFocus(bool) override {}
  void OnApplicationPause(bool) override {}
  // Back() on the deepest presented controller only.
  void OnApplicationBackKeyPressed() override;
  void Back() override {}

  void AttachViewController(std::shared_ptr<IViewController> vc) final;
  // Dismisses and destroys `vc` when it is attached here; otherwise nothing.
  void DettachViewController(IViewController* vc) final;
  // Asks the parent to dismiss this controller; nothing without a parent.
  void DismissViewController() final;
  // Dismisses the chain of presented controllers below, deepest first.
  void DismissPresentedViewController() final;
  // Reach this controller and its direct children only.
  void OnApplicationFocusInternal(bool focus) final;
  void OnApplicationPauseInternal(bool pause) final;
  int StackOrder() const final;
  void SetStackOrder(int order) final;
  bool IsPresentingViewController() const final { return presented_ != nullptr; }
  std::string ToString() const override;

  ViewController* PresentedViewController() const { return presented_.get(); }
  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& attachedViewControllers() const { return attached_; }
  bool Presented() const { return parent_ != nullptr; }
  bool Presenting() const { return presented_ != nullptr; }

  // Raised after a child was presented with PresentViewController.
  Event<IViewController*> ViewControllerPresented;
  // Raised after a child (presented or attached) was dismissed by this controller.
  Event<IViewController*> ViewControllerDismissed;

 protected:
  ViewController* TopPresentedViewController();
  // Enables or disables the canvas of every ancestor; this one's is untouched.
  void SetVisibleUpwards(bool visible);
  // Disables the canvas of every ancestor still shown and gives back those it
  // disabled, so that ShowAgain restores only what this controller hid (a
  // full-screen screen over another one leaves the hidden one hidden).
  std::vector<Ref<Canvas>> HideUpwards();
  static void ShowAgain(std::vector<Ref<Canvas>>& hidden);
  void DismissAttachedControllers();
  void PresentViewControllerInternal(const std::shared_ptr<ViewController>& vc, bool attached);
  // vc.DismissViewController(), then vc.Destroy().
  void DismissViewControllerInternal(const std::shared_ptr<ViewController>& vc);
  // A strong reference to this controller for the length of a call that may
  // make its owner let go of it (none when it is not held by a shared_ptr).
  std::shared_ptr<ViewController> KeepAlive() { return weak_from_this().lock(); }

  // Whose sorting order is this controller's stack order; set with the view.
  Ref<Canvas> canvas;

 private:
  static std::shared_ptr<ViewController> AsViewController(const std::shared_ptr<IViewController>& vc);
  std::shared_ptr<ViewController> FindChild(IViewController* vc) const;

  ViewController* parent_ = nullptr;
  std::shared_ptr<ViewController> presented_;
  std::vector<std::shared_ptr<ViewController>> attached_;
};

}  // namespace cv
