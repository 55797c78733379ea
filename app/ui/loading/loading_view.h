#pragma once
// The loading overlay: a full-screen view with one line saying what is being
// done. The scene wireframe makes it when the first requester asks for the
// overlay and forwards progress messages (localisation keys) to it.
#include <memory>
#include <string>

#include "app/ui/overlays.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/ui/text.h"

namespace cv {


class LoadingView : public RegularView {
 public:
  Ref<Text> loadingText;
  // Shown unchanged.
  void SetLoadingText(const std::string& text);
};

class LoadingViewController : public ViewControllerImplementation<LoadingView>, public ILoadingViewController {
 public:
  explicit LoadingViewController(const LoadingView* viewTemplate) : ViewControllerImplementation(viewTemplate) {}

  // Accepted and not drawn: the overlay has no progress bar.
  void SetupLoadProgress(std::shared_ptr<ILoadProgress>) override {}
  // The key's localised text, or the key itself when it has none.
  void SetupProgressMessage(const std::string& messageKey) override;

 protected:
  void Present() override {}
  void Dismiss() override {}
};

}  // namespace cv
