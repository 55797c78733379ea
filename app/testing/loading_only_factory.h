#pragma once
// The least screen factory a wireframe needs in tests: the framework's
// loading overlay and nothing else.
#include <memory>

#include "app/ui/loading/loading_view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "platform/scene/templates.h"

namespace cv {

class LoadingOnlyFactory final : public IBasicViewControllerFactory {
 public:
  std::shared_ptr<IChatViewController> CreateChatViewController() override { return nullptr; }
  std::shared_ptr<ILoadingViewController> CreateLoadingViewController() override {
    return std::make_shared<LoadingViewController>(Templates::Get<LoadingView>("LoadingView"));
  }
  std::shared_ptr<IGenericPopupViewController> CreateGenericPopupViewController() override { return nullptr; }
  std::shared_ptr<IQuickMessageViewController> CreateQuickMessage() override { return nullptr; }
};

}  // namespace cv
