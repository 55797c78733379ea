#pragma once
// The clan information tab (template "AttachableClanInfoView", the factory's
// CreateAttachableClanInfoViewController), the clan badge view that the
// hub and the profile draw (AddClanBadge), and the clan screens, search tab,
// create and edit form and badge editor of clans/screens.
namespace cv {

struct ScreenMakers;

void RegisterClanScreens(ScreenMakers& makers);

}  // namespace cv
