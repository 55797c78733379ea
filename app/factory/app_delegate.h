#pragma once
namespace cv {

class ViewControllerFactory;

// The boot component as the screens see it.
class IAppDelegate {
 public:
  virtual ~IAppDelegate() = default;
  // Ends the current session and runs the start-up's mode choice again.
  virtual void RestartGame() = 0;
  virtual ViewControllerFactory* GetViewControllerFactory() = 0;
};

class NullAppDelegate final : public IAppDelegate {
 public:
  void RestartGame() override {}
  ViewControllerFactory* GetViewControllerFactory() override { return nullptr; }
};

}  // namespace cv
