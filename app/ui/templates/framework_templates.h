#pragma once
// The view templates of the framework's own screens, registered under their
// names: "LoadingView", "GenericPopupView", "ButtonOptionPopupView" (rows
// "ButtonOptionPopupItem") and "ToggleOptionPopupView" (rows
// "ToggleOptionPopupItem"). The loading overlay sorts above every screen.
namespace cv {

constexpr int kLoadingViewSortingOrder = 1000;

void RegisterFrameworkViewTemplates();

}  // namespace cv
