#pragma once
// The clan information tab (template "AttachableClanInfoView", the factory's
// CreateAttachableClanInfoViewController) and the clan badge view that the
// hub and the profile draw (AddClanBadge).
namespace cv {

struct ScreenMakers;

void RegisterClanScreens(ScreenMakers& makers);

}  // namespace cv
