#pragma once
// The clan search tab (template "AttachableSearchClanView", rows "ClanRow"),
// made by the factory's CreateAttachableSearchClanViewController.
namespace cv {

struct ScreenMakers;

void RegisterClanSearchTab(ScreenMakers& makers);

}  // namespace cv
