/*
 * Registers the builder for the inventory view's object tree: it adds the top bar and the
 * onboarding bubble with its two texts, and fills in the view's references as it creates the
 * nodes.
 */
#include "hangar/lootbox/lootbox_inventory_view.h"

#include "app/ui/templates/view_template.h"

namespace cv {

void RegisterLootboxInventoryViewTemplate() {
  RegisterViewTemplate<LootboxInventoryView>(
      LootboxInventoryView::TemplateName, [](GameObject& root, LootboxInventoryView& view) {
        Transform* t = root.transform();
        view.topBar = AddTopBar("TopBar", t);
        RectTransform* bubble = ViewTemplate::Node("LootboxOnboardingBubble", t, {0.0f, -200.0f}, {400.0f, 120.0f});
        view.LootboxOnboardingBubble = bubble->gameObject()->AddComponent<OnboardingBubble>();
        view.LootboxOnboardingBubble->bubbleTitle =
            ViewTemplate::AddText("Title", bubble->transform(), "", {0.0f, 30.0f}, {380.0f, 40.0f});
        view.LootboxOnboardingBubble->bubbleMessage =
            ViewTemplate::AddText("Message", bubble->transform(), "", {0.0f, -20.0f}, {380.0f, 60.0f});
        // The bubble starts hidden with empty texts, so whatever shows it has to fill them and
        // activate the object.
        bubble->gameObject()->SetActive(false);
      });
}

}  // namespace cv
