#pragma once
// The daily quests: the screen (template "QuestsView", the factory's
// CreateQuestsViewController) and the hub's quests widget.
namespace cv {

struct ScreenMakers;

void RegisterQuestsScreens(ScreenMakers& makers);

}  // namespace cv
