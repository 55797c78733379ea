/*
 * Looks up the localised text for a progress message key and puts it in the overlay's text line;
 * without a view or text component nothing is shown.
 */
#include "app/ui/loading/loading_view.h"

#include "shell/text/localization.h"
#include "platform/ui/text.h"

namespace cv {

void LoadingView::SetLoadingText(const std::string& text) {
  if (loadingText) loadingText->SetText(text);
}

void LoadingViewController::SetupProgressMessage(const std::string& messageKey) {
  if (auto* view = TView()) view->SetLoadingText(LocalizationService::Localize(messageKey));
}

}  // namespace cv
