/*
 * Opens a message box from a button. Present adds the click listener and keeps its token, which
 * Dismiss needs to remove it again; the template builder fills in the view's text and button.
 */
#include "app/testing/sample_screen.h"

#include "app/ui/templates/view_template.h"

namespace cv {

void SampleViewController::Present() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The listener holds a weak reference, so the button does not keep the controller alive and a
  // click after its destruction does nothing.
  openToken_ = TView()->openButton->onClick.AddListener([weak] {
    if (auto self = std::static_pointer_cast<SampleViewController>(weak.lock())) self->OpenPopup();
  });
}

void SampleViewController::Dismiss() {
  if (TView()->openButton) TView()->openButton->onClick.RemoveListener(openToken_);
}

void SampleViewController::OpenPopup() {
  // Further clicks while a popup is up are dropped, so popups do not stack.
  if (IsPresentingViewController()) return;
  auto popup = std::make_shared<GenericPopupViewController>(popupTemplate_);
  popup->SetupSingleButton({"Hello", "This is a popup."},
                           {GenericPopupButtonColor::Yellow, "OK", [this] { ++acknowledged; }},
                           [this] { ++closed; });
  PresentViewController(popup);
}

void RegisterSampleViewTemplate() {
  RegisterViewTemplate<SampleView>("SampleView", [](GameObject& root, SampleView& view) {
    view.title = ViewTemplate::AddText("Title", root.transform(), "Sample", {0.0f, 300.0f}, {800.0f, 100.0f});
    view.openButton = ViewTemplate::AddButton("OpenButton", root.transform(), "Open", {0.0f, 0.0f}, {400.0f, 120.0f});
  });
}

}  // namespace cv
