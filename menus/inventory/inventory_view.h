#pragma once
// The consumables inventory popup's view: three loadout strips, the grid of
// the category in focus and the details of the item in focus.
#include <string>
#include <vector>

#include "app/ui/topbar/button_highlight.h"
#include "app/ui/view.h"
#include "hangar/loadout/loadout_view.h"
#include "platform/core/event.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

struct Consumable;

class InventoryView : public RegularView {
 public:
  Ref<Button> backgroundButton;
  Ref<Button> backButton;
  Ref<LoadoutView> missilesLoadout;
  Ref<LoadoutView> countermeasuresLoadout;
  Ref<LoadoutView> enhancementsLoadout;
  Ref<Text> inventoryTitleText;
  // Kept inactive; copied once per consumable of the category.
  Ref<LoadoutSlotView> gridCellTemplate;
  Ref<GridLayoutGroup> inventoryGrid;
  Ref<Text> itemTitleText;
  Ref<Text> itemDescriptionText;
  Ref<Text> itemAmountText;
  Ref<Button> selectButton;
  Ref<Button> selectedButton;
  Ref<cv::ButtonHighlight> SelectButtonHighlight;
  Ref<cv::ButtonHighlight> MissileLoadoutHighlight;
  Ref<cv::ButtonHighlight> CountermeasureLoadoutHighlight;
  Ref<cv::ButtonHighlight> EnhancementLoadoutHighlight;

  Event<> OnClose;
  Event<> OnSelect;

  std::vector<std::string> OnboardingSteps() const override { return {"EquipConsumablesInventory"}; }
  LoadoutView* MissilesLoadout() const { return missilesLoadout; }
  LoadoutView* CountermeasuresLoadout() const { return countermeasuresLoadout; }
  LoadoutView* EnhancementsLoadout() const { return enhancementsLoadout; }
  Transform* InventoryGridTransform() const { return inventoryGrid ? inventoryGrid->transform() : nullptr; }

  // Grid titles.
  void ShowMissiles();
  void ShowCountermeasures();
  void ShowEnhancements();
  // Destroys every grid cell.
  void ClearItems();
  // A cell of the grid for `item`, active, named after its id.
  LoadoutSlotView* AddGridCell(const Consumable& item);
  // Places the grid's cells.
  void LayoutGrid();
  // Details of `item` (none clears them); a negative amount reads "∞".
  void SelectItem(const Consumable* item, int amount, bool alreadySelected, bool isLoadoutComplete);
  // Selection marks off on every slot under the view.
  void UnselectAll();
  // Selection marks off on every grid cell.
  void UnselectAllOnInventory();
  void HandleClose() { OnClose.Raise(); }
  void HandleSelect() { OnSelect.Raise(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetGridTitle(const char* key);
  EventToken backgroundToken_ = 0, backToken_ = 0, selectToken_ = 0;
};

void RegisterInventoryViewTemplate();

}  // namespace cv
