#pragma once
// The create and edit clan form (template "CreateClanView", the factory's
// CreateCreateClanViewController) and the badge editor (template
// "ClanBadgeCreationView", CreateClanBadgeCreationViewController).
namespace cv {

struct ScreenMakers;

void RegisterClanFormScreens(ScreenMakers& makers);

}  // namespace cv
