#pragma once
// The four clan screens (templates "PlayerClanView", "ClanView",
// "SearchClanView", "JoinClanView"), with the search tab, the create and
// edit form and the badge editor they open. The clan information tab's
// set-ups come from its own folder.
#include "clans/screens/clan_navigation.h"

namespace cv {

struct ScreenMakers;

void RegisterClanNavigationScreens(ScreenMakers& makers, ClanInfoTabSetup infoTabSetup);

}  // namespace cv
