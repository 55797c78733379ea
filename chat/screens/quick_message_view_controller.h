#pragma once
// The quick message: a placeholder the factory can make and the screen host's
// toast would set up. Nothing asks for a toast, so it shows nothing and its
// operations do nothing.
#include <functional>
#include <string>

#include "app/ui/overlays.h"
#include "app/ui/view_controller_implementation.h"

namespace cv {

class QuickMessageView : public RegularView {
 public:
  static constexpr const char* TemplateName = "QuickMessageView";
};

class QuickMessageViewController final : public ViewControllerImplementation<QuickMessageView>,
                                         public IQuickMessageViewController {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;
  void Setup(const std::string&, std::function<void()>) override {}

 protected:
  void Present() override {}
  void Dismiss() override {}
};

void RegisterQuickMessageViewTemplate();

}  // namespace cv
