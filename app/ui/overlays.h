#pragma once
// The controllers the scene wireframe hosts beside the current screen, as it
// sees them. The chat overlay and the quick message are built by the chat
// screens above this layer; they implement these interfaces.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "app/ui/view_controller.h"

namespace cv {

class ILoadProgress;

class ILoadingViewController : public virtual IViewController {
 public:
  virtual void SetupLoadProgress(std::shared_ptr<ILoadProgress> loadProgress) = 0;
  // A localisation key: the overlay shows its text.
  virtual void SetupProgressMessage(const std::string& message) = 0;
};

class IChatViewController : public virtual IViewController {
 public:
  // Raised when the player taps the join-clan button in the chat overlay.
  virtual Event<>& OnJoinClanClicked() = 0;
  // Opens the chat panel.
  virtual void Show() = 0;
};

class IQuickMessageViewController : public virtual IViewController {
 public:
  virtual void Setup(const std::string& message, std::function<void()> callback) = 0;
};

}  // namespace cv
