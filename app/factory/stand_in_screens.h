#pragma once
// The stand-ins with behaviour of their own (see view_controller_factory.h).
#include "app/factory/view_controller_factory.h"

namespace cv {

class HangarStandInViewController final : public StandInViewController {
 public:
  HangarStandInViewController(const cv::View* viewTemplate, std::string operation, Collaborators arguments,
                              ViewControllerFactory& factory)
      : StandInViewController(viewTemplate, std::move(operation), std::move(arguments)), factory_(factory) {}

 protected:
  void Present() override;

 private:
  // Held by reference and read again at each Present, so the factory must outlive this controller.
  ViewControllerFactory& factory_;
};

class TutorialStandInViewController final : public StandInViewController {
 public:
  using StandInViewController::StandInViewController;
  // The tutorial's end: marked finished, then the game restarts.
  void EndTutorial();
};

class ChatStandInViewController final : public StandInViewController, public IChatViewController {
 public:
  using StandInViewController::StandInViewController;
  Event<>& OnJoinClanClicked() override { return onJoinClanClicked_; }
  void Show() override { ++shown; }
  int shown = 0;

 protected:
  // Drops every subscriber, so a chat shown again needs its join handler attached anew.
  void Dismiss() override { onJoinClanClicked_.Clear(); }

 private:
  Event<> onJoinClanClicked_;
};

class QuickMessageStandInViewController final : public StandInViewController, public IQuickMessageViewController {
 public:
  using StandInViewController::StandInViewController;
  void Setup(const std::string& message, std::function<void()> callback) override {
    this->message = message;
    this->callback = std::move(callback);
  }
  std::string message;
  std::function<void()> callback;
};

}  // namespace cv
