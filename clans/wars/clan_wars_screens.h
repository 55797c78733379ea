#pragma once
// The clan wars screen (template "ClanWarsView", the factory's
// CreateClanWarsViewController), its rewards popup ("ClanWarsRewardsView")
// and the clan screen's wars tab ("AttachableClanWarsHistoryView").
namespace cv {

struct ScreenMakers;

void RegisterClanWarsScreens(ScreenMakers& makers);

}  // namespace cv
