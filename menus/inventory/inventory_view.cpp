/*
 * Builds the inventory popup and turns calls from its controller into changes on screen, holding
 * no item data of its own. A category is shown by setting its title, emptying the grid with
 * ClearItems, adding cells with AddGridCell and placing them with LayoutGrid, in that order.
 * Button taps travel the other way: while the view is enabled they run HandleClose or
 * HandleSelect, which raise the events the controller listens to. RegisterInventoryViewTemplate
 * supplies the node tree and fills in the references that the methods check before use.
 */
#include "menus/inventory/inventory_view.h"

#include <algorithm>
#include <array>

#include "shell/text/localization.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "platform/math/color.h"
#include "metagame/data/item_data.h"
#include "platform/scene/game_object.h"

namespace cv {

void InventoryView::SetGridTitle(const char* key) {
  if (inventoryTitleText) inventoryTitleText->SetText(LocalizationService::Localize(key, LocalizationPreprocess::AllUpperCase));
}

void InventoryView::ShowMissiles() { SetGridTitle("missiles"); }
void InventoryView::ShowCountermeasures() { SetGridTitle("countermeasures"); }
void InventoryView::ShowEnhancements() { SetGridTitle("enhancements"); }

// The loop runs from the last child down, so the indices still to be visited stay valid even if a
// child leaves the grid along the way.
void InventoryView::ClearItems() {
  Transform* grid = InventoryGridTransform();
  if (!grid) return;
  for (int i = grid->childCount(); i-- > 0;) {
    GameObject* child = grid->GetChild(i)->gameObject();
    // Out of sight and out of the taps at once; gone at the end of the frame.
    child->SetActive(false);
    // A new cell for the same consumable may be added before the old one is gone. The suffix keeps
    // the two apart by name, since AddGridCell names cells after the item id.
    child->SetName(child->name() + "(Removed)");
    cv::Destroy(child);
  }
}

// Returns null when the template or the grid is missing, so callers must check. The cell is not
// positioned here; LayoutGrid has to run after the last one is added.
LoadoutSlotView* InventoryView::AddGridCell(const Consumable& item) {
  if (!gridCellTemplate || !InventoryGridTransform()) return nullptr;
  LoadoutSlotView* cell = Instantiate(gridCellTemplate.Get(), InventoryGridTransform());
  cell->gameObject()->SetName(item.id);
  // The template is kept inactive, so its copy has to be switched on before it can show or be
  // counted by LayoutGrid.
  cell->gameObject()->SetActive(true);
  return cell;
}

void InventoryView::LayoutGrid() {
  Transform* grid = InventoryGridTransform();
  auto* gridRect = grid ? grid->gameObject()->GetComponent<RectTransform>() : nullptr;
  if (!gridRect) return;
  // Rows from the top left, in the grid's authored cell size, spacing and column count.
  const int columns = std::max(1, inventoryGrid->constraintCount);
  // Distance between the starts of neighbouring cells: with 120 cells and 10 spacing, 130 in both
  // directions.
  const Vector2 step = inventoryGrid->cellSize + inventoryGrid->spacing;
  const Vector2 size = gridRect->sizeDelta();
  int index = 0;
  for (int i = 0; i < grid->childCount(); ++i) {
    GameObject* child = grid->GetChild(i)->gameObject();
    auto* rect = child->GetComponent<RectTransform>();
    // Cells that ClearItems has switched off can still be children until the frame ends. Skipping
    // them without raising index lets the new cells start at the top left instead of after the old
    // ones.
    if (!rect || !child->activeSelf()) continue;
    // Positions are offsets from the grid's centre to a cell's centre. With a 400 by 480 grid, 120
    // cells, 10 spacing and 3 columns, index 0 lands at (-140, 180), and index 4, in column 1 of
    // row 1, at (-10, 50).
    const float x = -size.x * 0.5f + inventoryGrid->cellSize.x * 0.5f + static_cast<float>(index % columns) * step.x;
    const float y = size.y * 0.5f - inventoryGrid->cellSize.y * 0.5f - static_cast<float>(index / columns) * step.y;
    rect->SetAnchoredPosition({x, y});
    ++index;
  }
}

// Select and Selected share one place on screen and the conditions below keep them from showing
// together: the first needs a positive amount of an item not yet selected, the second a negative
// amount or an item already selected. Both stay hidden when the loadout is complete and the amount
// is not negative.
void InventoryView::SelectItem(const Consumable* item, int amount, bool alreadySelected, bool isLoadoutComplete) {
  auto setText = [](const Ref<Text>& text, const std::string& value) {
    if (text) text->SetText(value);
  };
  auto show = [](const Ref<Button>& button, bool shown) {
    if (button) button->gameObject()->SetActive(shown);
  };
  if (!item) {
    setText(itemTitleText, "");
    setText(itemDescriptionText, "");
    setText(itemAmountText, "");
    show(selectButton, false);
    show(selectedButton, false);
    return;
  }
  setText(itemTitleText, item->GetNameLocalized());
  setText(itemDescriptionText, item->GetDescriptionLocalized());
  const std::array<FormatArg, 1> args{FormatArg(amount < 0 ? std::string("∞") : std::to_string(amount))};
  setText(itemAmountText, LocalizationService::Localize("amountInInventory", LocalizationPreprocess::None, args));
  // An unlimited item has a negative amount, so the last test hides Select for it, while the next
  // line shows Selected whatever the loadout holds.
  show(selectButton, !alreadySelected && !isLoadoutComplete && amount > 0);
  show(selectedButton, amount < 0 || (alreadySelected && !isLoadoutComplete));
}

// Searches from the view's own object, so the slots of the three strips lose their marks too,
// unlike UnselectAllOnInventory, which starts at the grid.
void InventoryView::UnselectAll() {
  for (LoadoutSlotView* slot : gameObject()->GetComponentsInChildren<LoadoutSlotView>(true))
    slot->ShowSelectedFeedback(false);
}

void InventoryView::UnselectAllOnInventory() {
  if (!inventoryGrid) return;
  for (LoadoutSlotView* slot : inventoryGrid->GetComponentsInChildren<LoadoutSlotView>(true))
    slot->ShowSelectedFeedback(false);
}

// Each listener's token is kept for OnDisable. The two must stay paired: a listener left behind by
// one enable would make a single tap raise its event twice after the next.
void InventoryView::OnEnable() {
  RegularView::OnEnable();
  if (backgroundButton) backgroundToken_ = backgroundButton->onClick.AddListener([this] { HandleClose(); });
  if (backButton) backToken_ = backButton->onClick.AddListener([this] { HandleClose(); });
  if (selectButton) selectToken_ = selectButton->onClick.AddListener([this] { HandleSelect(); });
}

void InventoryView::OnDisable() {
  RegularView::OnDisable();
  if (backgroundButton) backgroundButton->onClick.RemoveListener(backgroundToken_);
  if (backButton) backButton->onClick.RemoveListener(backToken_);
  if (selectButton) selectButton->onClick.RemoveListener(selectToken_);
}

// Positions are offsets from the parent's centre, as the symmetric layout of the strips around
// zero shows. References set here are the ones the view's methods and the controller work through,
// so a node added without its reference stays out of their reach.
void RegisterInventoryViewTemplate() {
  RegisterViewTemplate<InventoryView>("InventoryView", [](GameObject& root, InventoryView& view) {
    Transform* t = root.transform();
    view.backgroundButton = ViewTemplate::AddBackdrop("Backdrop", t);
    // The popup's face, so the screen under it does not show through; taps
    // beside the strips and the grid still reach the backdrop.
    Image* panel = ViewTemplate::AddImage("Panel", t, Vector2::zero(), {1240.0f, 700.0f});
    panel->SetColor(Color(0.08f, 0.1f, 0.13f, 1.0f));
    panel->raycastTarget = false;
    view.backButton = DarkButtons::AddArrow("BackButton", t, {-560.0f, 300.0f}, {100.0f, 80.0f});
    const Vector2 strip{360.0f, 140.0f};
    view.missilesLoadout = LoadoutView::AddLoadout("MissilesLoadout", t, {-420.0f, 160.0f}, strip);
    // The strips are 140 high with centres 160 apart, which leaves a gap of 20 between them.
    view.countermeasuresLoadout = LoadoutView::AddLoadout("CountermeasuresLoadout", t, {-420.0f, 0.0f}, strip);
    view.enhancementsLoadout = LoadoutView::AddLoadout("EnhancementsLoadout", t, {-420.0f, -160.0f}, strip);
    view.missilesLoadout->SetTitle("MISSILES");
    view.countermeasuresLoadout->SetTitle("COUNTERMEASURES");
    view.enhancementsLoadout->SetTitle("ENHANCEMENTS");
    view.inventoryTitleText = ViewTemplate::AddText("InventoryTitle", t, "", {60.0f, 300.0f}, {400.0f, 60.0f});
    RectTransform* grid = ViewTemplate::Node("Grid", t, {60.0f, 20.0f}, {400.0f, 480.0f});
    auto* layout = grid->gameObject()->AddComponent<GridLayoutGroup>();
    // Three columns take 3 * 120 + 2 * 10 = 380, which fits the grid's width of 400. LayoutGrid
    // reads these values, so cell size and column count can be changed here alone, as long as the
    // row still fits.
    layout->cellSize = {120.0f, 120.0f};
    layout->spacing = {10.0f, 10.0f};
    layout->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    layout->constraintCount = 3;
    view.inventoryGrid = layout;
    // Parented to the popup's root and not to the grid, because ClearItems destroys all children
    // of the grid and would take the template with them.
    view.gridCellTemplate = LoadoutView::AddSlot("GridCell", t, {0.0f, 0.0f}, {120.0f, 120.0f});
    view.gridCellTemplate->gameObject()->SetActive(false);
    view.itemTitleText = ViewTemplate::AddText("ItemTitle", t, "", {460.0f, 200.0f}, {320.0f, 60.0f});
    view.itemDescriptionText = ViewTemplate::AddText("ItemDescription", t, "", {460.0f, 80.0f}, {320.0f, 160.0f});
    view.itemAmountText = ViewTemplate::AddText("ItemAmount", t, "", {460.0f, -40.0f}, {320.0f, 60.0f});
    view.selectButton = ViewTemplate::AddButton("SelectButton", t, "SELECT", {460.0f, -200.0f}, {280.0f, 100.0f});
    view.selectedButton =
        ViewTemplate::AddButton("SelectedButton", t, "SELECTED", {460.0f, -200.0f}, {280.0f, 100.0f});
    // One place, one state: neither shows until an item is chosen.
    view.selectButton->gameObject()->SetActive(false);
    view.selectedButton->gameObject()->SetActive(false);
    // Each highlight is an inactive node with its own text. The positions passed below repeat
    // those of the Select button and the three strips, so moving one of these means moving its
    // highlight as well.
    auto highlight = [t](const std::string& name, Vector2 position) {
      RectTransform* node = ViewTemplate::Node(name, t, position, {100.0f, 100.0f});
      auto* h = node->gameObject()->AddComponent<ButtonHighlight>();
      h->text = ViewTemplate::AddText("Text", node->transform(), "", Vector2::zero(), {100.0f, 100.0f});
      node->gameObject()->SetActive(false);
      return h;
    };
    view.SelectButtonHighlight = highlight("SelectButtonHighlight", {460.0f, -200.0f});
    view.MissileLoadoutHighlight = highlight("MissileLoadoutHighlight", {-420.0f, 160.0f});
    view.CountermeasureLoadoutHighlight = highlight("CountermeasureLoadoutHighlight", {-420.0f, 0.0f});
    view.EnhancementLoadoutHighlight = highlight("EnhancementLoadoutHighlight", {-420.0f, -160.0f});
  });
}

}  // namespace cv
