#pragma once
// The app delegate of screen tests: counts restarts, owns no factory.
#include "app/factory/app_delegate.h"

namespace cv::testing {

class CountingAppDelegate final : public IAppDelegate {
 public:
  void RestartGame() override { ++restarts; }
  ViewControllerFactory* GetViewControllerFactory() override { return nullptr; }
  int restarts = 0;
};

}  // namespace cv::testing
