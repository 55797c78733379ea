#pragma once
// The smallest complete screen, as app/ui/README.md describes it: a view,
// its controller and its template builder. A button opens a message box.
#include <memory>
#include <string>

#include "app/ui/popups/generic_popup.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class SampleView : public RegularView {
 public:
  Ref<Text> title;
  Ref<Button> openButton;
};

class SampleViewController : public ViewControllerImplementation<SampleView> {
 public:
  SampleViewController(const SampleView* viewTemplate, const GenericPopupView* popupTemplate)
      : ViewControllerImplementation(viewTemplate), popupTemplate_(popupTemplate) {}

  int acknowledged = 0;  // the popup's OK button
  int closed = 0;        // the popup's backdrop or close button

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void OpenPopup();

  const GenericPopupView* popupTemplate_;
  EventToken openToken_ = 0;
};

// Registers "SampleView".
void RegisterSampleViewTemplate();

}  // namespace cv
