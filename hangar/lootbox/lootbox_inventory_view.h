#pragma once
// The lootbox inventory screen's view: the top bar and the onboarding bubble
// over the 3D shelf.
#include <string>
#include <vector>

#include "app/ui/topbar/top_bar.h"
#include "hangar/menu/menu_stand_ins.h"
#include "platform/scene/object.h"

namespace cv {

class LootboxInventoryView final : public TopBarView {
 public:
  static constexpr const char* TemplateName = "LootboxInventoryView";

  Ref<OnboardingBubble> LootboxOnboardingBubble;

  std::vector<std::string> OnboardingSteps() const override { return {"ClickTutorialLootboxStep"}; }
};

void RegisterLootboxInventoryViewTemplate();

}  // namespace cv
