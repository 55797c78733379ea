/*
 * Turns purchasable items into store cells and passes their clicks on as events. Setup copies
 * inactive templates into cells, AddGroup moves those cells into a headed grid, and ReloadData
 * then places the grids from left to right. The cells map, keyed by product id, is how later calls
 * for feedback, the free item and owned amounts find a cell again, so those calls do nothing for a
 * product without one. The registration at the end builds the templates and fills the references
 * that Setup relies on; where a reference is empty, the part that needs it is skipped.
 */
#include "menus/store/store_view.h"

#include <algorithm>
#include <stdexcept>

#include "app/helpers/lootbox_utils.h"
#include "shell/log/logger.h"
#include "app/model/lootbox_collection.h"
#include "shell/text/localization.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "metagame/data/item_data.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace cv {
namespace {

// Accepts null, so callers can pass an optional component straight in and test just the result.
RectTransform* RectOf(const Component* component) {
  return component ? component->gameObject()->GetComponent<RectTransform>() : nullptr;
}

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The first reward consumable of a product; none without one.
const RewardConsumable* FirstRewardConsumable(const Product& product) {
  // The pointer leads into the product itself, so it is valid only while that product lives.
  return product.Reward.Consumables.empty() ? nullptr : &product.Reward.Consumables.front();
}

}  // namespace

// StoreCellGroup

void StoreCellGroup::Setup(const std::string& headerText, const std::vector<StoreCell*>& groupCells, int rows) {
  // The header and identifier are set before the early return, so a group without cells still
  // shows its title and keeps the template's width.
  if (header) header->SetText(headerText);
  cellIdentifier = headerText;
  if (groupCells.empty() || !itemsContainer) return;
  // At least one row, because the column count below divides by it.
  rows = std::max(rows, 1);
  // The first cell sets the size for the whole grid; the group assumes that its cells are all
  // equally large.
  const Vector2 cellSize = RectOf(groupCells.front()) ? RectOf(groupCells.front())->sizeDelta() : Vector2::zero();
  const int count = static_cast<int>(groupCells.size());
  // Rounds up: 5 cells in 2 rows give (5 - 1) / 2 + 1 = 3 columns. The early return for an empty
  // list keeps the count at 1 or more.
  const int columns = (count - 1) / rows + 1;
  // Gaps lie only between columns. Three columns of 240 with a spacing of 20 make 3 * 240 + 2 * 20
  // = 760. Only the width changes, and ReloadData later reads it through Width().
  if (RectTransform* own = RectOf(this)) {
    const float width = cellSize.x * static_cast<float>(columns) + cellSpacing.x * static_cast<float>(columns - 1);
    own->SetSizeDelta({width, own->sizeDelta().y});
  }
  itemsContainer->cellSize = cellSize;
  itemsContainer->spacing = cellSpacing;
  itemsContainer->constraint = GridLayoutGroup::Constraint::FixedRowCount;
  itemsContainer->constraintCount = rows;
  // Column by column, top to bottom: the rows fill before the next column starts.
  itemsContainer->startAxis = GridLayoutGroup::Axis::Vertical;
  // The cells were created under the view's content and move into the grid here. Passing false
  // keeps their local values instead of their place in the world, and the scale is then reset to
  // one.
  for (StoreCell* cell : groupCells) {
    cell->transform()->SetParent(itemsContainer->transform(), false);
    cell->transform()->SetLocalScale(Vector3::one());
  }
  // The grid takes over the width computed above and keeps its own height. The forced rebuild
  // places the cells now instead of leaving it to a later layout pass.
  if (RectTransform* grid = RectOf(itemsContainer.Get())) {
    grid->SetSizeDelta({RectOf(this) ? RectOf(this)->sizeDelta().x : grid->sizeDelta().x, grid->sizeDelta().y});
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
  }
}

// Zero without a rect, so such a group adds no width of its own.
float StoreCellGroup::Width() const {
  RectTransform* own = RectOf(this);
  return own ? own->sizeDelta().x : 0.0f;
}

// StoreView

template <typename TCell>
TCell* StoreView::AddCell(const TCell* cellTemplate, void (StoreView::*onClick)(const std::string&)) {
  // Null means that no cell was made; callers have to check for it before they fill or record the
  // cell.
  if (!cellTemplate || !itemsContainer) return nullptr;
  TCell* cell = Instantiate(cellTemplate, itemsContainer->transform());
  // The templates are kept inactive and a copy starts out the same way, so it has to be switched
  // on.
  cell->gameObject()->SetActive(true);
  // One helper serves every cell type because the click target comes in as a member pointer. The
  // callback holds a plain pointer to this view, so a cell must not outlive it.
  cell->OnPurchaseClick.Add([this, onClick](const std::string& productId) { (this->*onClick)(productId); });
  return cell;
}

// The header key serves twice: unchanged as the object's name, and localized in upper case as the
// visible title. Groups appear on screen in the order of these calls.
void StoreView::AddGroup(const std::string& headerKey, const std::vector<StoreCell*>& groupCells, int rows) {
  if (!groupTemplate || !itemsContainer) return;
  StoreCellGroup* group = Instantiate(groupTemplate.Get(), itemsContainer->transform());
  group->gameObject()->SetName(headerKey);
  group->gameObject()->SetActive(true);
  group->Setup(LocalizationService::Localize(headerKey, LocalizationPreprocess::AllUpperCase), groupCells, rows);
  groups.emplace_back(group);
}

void StoreView::Setup(const IMetagameConsumablesCache* cache, const ConsumableCollection* consumableCollection,
                      const LootboxCollection* lootboxCollection, const LootboxData* lootboxData,
                      const IStoreProductCatalogue* productCatalogue, const PurchasableItems& items,
                      const MetagameFreeItem* freeItem, int playerTier) {
  // The products-loaded event can lead here again after the view is built. Without this guard each
  // group would be added twice and the map would point at the newer cells.
  if (isSet) return;
  consumableCache = cache;
  consumables = consumableCollection;
  lootboxes = lootboxCollection;
  lootBoxesData = lootboxData;
  products = productCatalogue;
  tier = playerTier;
  if (loadingProductsLabel) loadingProductsLabel->gameObject()->SetActive(false);

  // A null free item means no free group at all. UpdateFreeItem does not create one later, since
  // it only refreshes an existing cell.
  if (freeItem) {
    if (FreeItemCell* cell = AddCell(freeItemCell.Get(), &StoreView::OnFreeItemClick)) {
      cell->gameObject()->SetName(FreeItemCell::FreeItemProductId);
      cell->Setup(*freeItem, *this);
      // Stored under a fixed id in place of a product id, which UpdateFreeItem and the claim
      // feedback both look up.
      cells[FreeItemCell::FreeItemProductId] = cell;
      AddGroup("free", {cell}, 1);
    }
  }

  std::vector<IapPack> packs;
  // Only the first item of a product is looked at: it decides whether this is a currency pack and
  // supplies the amount and price. Empty lists are skipped before front() is called.
  for (const auto& [productId, list] : items.Iaps) {
    if (list.empty()) continue;
    if (list.front().Selector == Selector::CURRENCY) packs.push_back({productId, list.front()});
  }
  // Dearest first, to match the order of the pictures. Packs of equal price keep their catalogue
  // order.
  std::stable_sort(packs.begin(), packs.end(),
                   [](const IapPack& a, const IapPack& b) { return a.Item.UsdPrice > b.Item.UsdPrice; });
  std::vector<StoreCell*> diamonds, coins;
  for (const IapPack& pack : packs) {
    const bool hard = pack.Item.Currency.Type == CurrencyType::Hard;
    const std::vector<SpritePtr>& pictures = hard ? hardPackImages : softPackImages;
    // The size of this list is also the picture index, so diamonds and coins count separately.
    // With two pictures the first pack gets index 0, the second 1, and the third min(2, 1) = 1.
    // The test for an empty list also stops size() - 1 from wrapping around.
    std::vector<StoreCell*>& list = hard ? diamonds : coins;
    // Packs beyond the pictures show the last one.
    SpritePtr picture = pictures.empty() ? nullptr : pictures[std::min(list.size(), pictures.size() - 1)];
    std::string tag;
    // The tags depend on the exact price, 10 or 100, for both currencies; any other price leaves
    // the tag empty.
    if (pack.Item.UsdPrice == 10) tag = LocalizationService::Localize("mostPopular");
    if (pack.Item.UsdPrice == 100) tag = LocalizationService::Localize("bestValue");
    CurrencyStoreCell* cell = AddCell(currencyCell.Get(), &StoreView::OnIapClick);
    if (!cell) continue;
    cell->gameObject()->SetName(pack.ProductId);
    cell->Setup(pack.ProductId, pack.Item.Currency.Type, picture, pack.Item.Quantity, pack.Item.UsdPrice, tag,
                products);
    // Added only once the cell exists, so a failed copy does not use up a picture.
    list.push_back(cell);
    cells[pack.ProductId] = cell;
  }
  AddGroup("diamonds", diamonds, 2);
  AddGroup("coins", coins, 2);

  // The prefix picks the products and the order of these calls fixes the order on screen. A
  // product whose id matches none of the prefixes gets no cell.
  BuildConsumableGroups(items, "consumable.flare", "flare", false);
  BuildConsumableGroups(items, "consumable.missile", "missiles", true);
  BuildConsumableGroups(items, "consumable.enhancement", "enhancements", true);
  BuildLootboxGroups(items, "lootbox", "chests");

  ReloadData();
  // Set last, after the groups have been built and placed.
  isSet = true;
}

// Makes one single-row group from the direct purchases whose id starts with the key. Cells keep
// the order in which the catalogue lists the products; nothing is sorted here.
void StoreView::BuildConsumableGroups(const PurchasableItems& items, const std::string& consumableKey,
                                      const std::string& headerString, bool showBackground) {
  std::vector<StoreCell*> groupCells;
  for (const auto& [productId, product] : items.DirectPurchases) {
    if (!StartsWith(productId, consumableKey)) continue;
    const RewardConsumable* reward = FirstRewardConsumable(product);
    // The cell needs an item id for its description and owned amount, so a product without a
    // consumable is logged and left out while the others go on.
    if (!reward) {
      Logger::Error("[StoreView] The product {0} grants no consumable; it is not shown", productId);
      continue;
    }
    ConsumableStoreCell* cell = AddCell(consumableCell.Get(), &StoreView::OnDirectPurchaseClick);
    if (!cell) continue;
    cell->gameObject()->SetName(productId);
    // Without a cache the cell starts at 0 owned. An item id that the collection does not know, or
    // a missing collection, hands a null consumable to the cell.
    const int owned = consumableCache ? consumableCache->GetAmount(reward->ItemId) : 0;
    const Consumable* consumable = consumables ? consumables->GetById(reward->ItemId) : nullptr;
    cell->Setup(productId, consumable, reward->Amount, owned, product.Price, tier, showBackground);
    groupCells.push_back(cell);
    cells[productId] = cell;
  }
  AddGroup(headerString, groupCells, 1);
}

// Works like BuildConsumableGroups, but first collects the chests so that they can be sorted by
// price.
void StoreView::BuildLootboxGroups(const PurchasableItems& items, const std::string& lootBoxKey,
                                   const std::string& headerString) {
  std::vector<DirectPurchasePack> chests;
  for (const auto& [productId, product] : items.DirectPurchases)
    if (StartsWith(productId, lootBoxKey)) chests.push_back({productId, product});
  // Cheapest first by hard currency, the reverse of the currency packs. Equal prices keep the
  // catalogue order.
  std::stable_sort(chests.begin(), chests.end(), [](const DirectPurchasePack& a, const DirectPurchasePack& b) {
    return a.Product.Price.Hard < b.Product.Price.Hard;
  });
  std::vector<StoreCell*> groupCells;
  for (const DirectPurchasePack& chest : chests) {
    // A pointer, because a reference could not be declared before the try block and bound inside
    // it. An id that names no quality throws; only that chest is dropped.
    const LootboxQuality* quality = nullptr;
    try {
      quality = &LootboxUtils::QualityFromProductId(chest.ProductId);
    } catch (const std::invalid_argument&) {
      Logger::Error("[StoreView] The product {0} names no lootbox quality; it is not shown", chest.ProductId);
      continue;
    }
    // Both lookups may fail without losing the cell: a missing config shows zero rewards, a
    // missing box an empty name and no picture.
    const LootboxQualityConfig* config = lootBoxesData ? lootBoxesData->GetQualityConfig(*quality) : nullptr;
    const Lootbox* box = lootboxes ? lootboxes->GetById(quality->Id()) : nullptr;
    LootboxCell* cell = AddCell(lootboxCell.Get(), &StoreView::OnLootboxClick);
    if (!cell) continue;
    cell->gameObject()->SetName(chest.ProductId);
    cell->Setup(chest.ProductId, box ? box->GetBoxLocalizedName() : std::string(), box ? box->icon : nullptr,
                config ? config->Rewards.MinSoftCurrency : 0, config ? config->Rewards.ConsumablesAmount : 0,
                chest.Product.Price, tier);
    groupCells.push_back(cell);
    cells[chest.ProductId] = cell;
  }
  AddGroup(headerString, groupCells, 1);
}

// The size along the scroll direction, which is the group's width; 0 for an index out of range.
float StoreView::GetCellViewSize(int dataIndex) const {
  StoreCellGroup* group = GetCellView(dataIndex);
  return group ? group->Width() : 0.0f;
}

StoreCellGroup* StoreView::GetCellView(int dataIndex) const {
  // Tested while still signed, so a negative index is refused before the cast would turn it into a
  // huge one.
  if (dataIndex < 0 || dataIndex >= GetNumberOfCells()) return nullptr;
  return groups[static_cast<std::size_t>(dataIndex)].Get();
}

// Needs the final group widths, so it runs after the groups are set up. Calling it again is
// harmless, as each position is worked out from zero.
void StoreView::ReloadData() {
  RectTransform* content = itemsContainer.Get();
  if (!content) return;
  float x = 0.0f;
  for (int i = 0; i < GetNumberOfCells(); ++i) {
    StoreCellGroup* group = GetCellView(i);
    RectTransform* rect = RectOf(group);
    if (!rect) continue;
    const float width = GetCellViewSize(i);
    // Left-aligned groups from the content's left edge.
    rect->SetAnchoredPosition({x + width * 0.5f - content->sizeDelta().x * 0.5f, 0.0f});
    x += width + GroupSpacing;
  }
}

// All four click handlers share this flag and LateUpdate clears it, so two buttons tapped in the
// same frame raise only one event. It does not guard later frames; the input blocker does that
// while a request runs.
bool StoreView::TakeClick() {
  if (clicked) return false;
  clicked = true;
  return true;
}

void StoreView::OnIapClick(const std::string& productId) {
  if (TakeClick()) OnIap.Raise(productId);
}
void StoreView::OnDirectPurchaseClick(const std::string& productId) {
  if (TakeClick()) OnDirectPurchase.Raise(productId);
}
// The id is dropped because there is just one free item and its event carries no argument.
void StoreView::OnFreeItemClick(const std::string&) {
  if (TakeClick()) OnFreeItemClaim.Raise();
}
void StoreView::OnLootboxClick(const std::string& productId) {
  if (TakeClick()) OnLootboxClicked.Raise(productId);
}

// An answer for a product that has no cell is ignored.
void StoreView::ShowPurchaseFeedback(const std::string& productId, bool success) {
  auto it = cells.find(productId);
  if (it == cells.end() || !it->second) return;
  it->second->ShowPurchaseFeedback(success);
}

void StoreView::SetInputBlockerVisible(bool visible) {
  if (inputBlocker) inputBlocker->SetActive(visible);
}

void StoreView::UpdateFreeItem(const MetagameFreeItem& freeItem) {
  auto it = cells.find(FreeItemCell::FreeItemProductId);
  if (it == cells.end()) return;
  // The map holds the base cell type, so the cast recovers the free item cell. Its Setup is simply
  // run again with the new state.
  if (auto* cell = dynamic_cast<FreeItemCell*>(it->second.Get())) cell->Setup(freeItem, *this);
}

void StoreView::UpdateConsumables(const IMetagameConsumablesCache& cache, const PurchasableItems& items) {
  (void)cache;
  // The stored cache is null until Setup has run with one, so an update that comes before the
  // build has no effect.
  if (!consumableCache) return;
  for (const auto& [productId, cell] : cells) {
    // Cells of other kinds fail the cast and fall through with null. A consumable whose product or
    // reward can't be found keeps the amount it already shows.
    auto* consumableStoreCell = dynamic_cast<ConsumableStoreCell*>(cell.Get());
    const Product* product = consumableStoreCell ? items.DirectPurchases.Find(productId) : nullptr;
    const RewardConsumable* reward = product ? FirstRewardConsumable(*product) : nullptr;
    if (reward) consumableStoreCell->SetAmountOwned(consumableCache->GetAmount(reward->ItemId));
  }
}

// The template

namespace {

// Shared by every cell template. StoreCellGroup::Setup reads the size back from the cell, so the
// grid follows a change here, while the offsets of the parts below do not. The button, for
// example, spans -120 to -70, just inside the lower edge at -125.
constexpr Vector2 kCellSize{240.0f, 250.0f};

// The parts every cell has: the tap target and the two feedback overlays.
// Returns the button's label.
Text* AddCellBase(StoreCell& cell, Transform* t) {
  Text* label = nullptr;
  cell.purchaseButton = ViewTemplate::AddButton("Button", t, "", {0.0f, -95.0f}, {200.0f, 50.0f}, &label);
  // The price on the green of the screens' other buys.
  DarkButtons::DressGreen(*cell.purchaseButton);
  // Runs once for each outcome. The conditional at the end picks which field to assign, so true
  // fills successFeedback and false errorFeedback. The glow takes no taps, which would otherwise
  // miss the button beneath it.
  for (bool success : {true, false}) {
    RectTransform* overlay = ViewTemplate::Stretch(success ? "SuccessFeedback" : "ErrorFeedback", t);
    auto* group = overlay->gameObject()->AddComponent<CanvasGroup>();
    ViewTemplate::AddImage("Glow", overlay->transform(), Vector2::zero(), kCellSize)->raycastTarget = false;
    overlay->gameObject()->SetActive(false);
    (success ? cell.successFeedback : cell.errorFeedback) = group;
  }
  // Both lists hold the cell's root, so scaling it takes the button and the overlays along.
  cell.successObjectsToScale = {Ref<Transform>(t)};
  cell.errorObjectsToScale = {Ref<Transform>(t)};
  return label;
}

// A card of the dark panel.
template <typename TCell>
TCell* AddCellNode(const std::string& name, Transform* parent) {
  // The card is added first, so the parts that callers add afterwards are drawn over it. Sliced
  // mode stretches the panel while its corners keep their shape.
  RectTransform* node = ViewTemplate::Node(name, parent, Vector2::zero(), kCellSize);
  Image* card = ViewTemplate::AddImage("Card", node->transform(), Vector2::zero(), kCellSize);
  card->SetSprite(DarkButtons::Panel());
  card->type = Image::Type::Sliced;
  card->raycastTarget = false;
  return node->gameObject()->AddComponent<TCell>();
}

Text* Label(const std::string& name, Transform* t, Vector2 position) {
  return ViewTemplate::AddText(name, t, "", position, {220.0f, 40.0f});
}

}  // namespace

// Ties the view's name to a builder that creates the node tree and fills the view's references.
// Children added later are drawn above earlier ones, so the order of the steps matters.
void RegisterStoreViewTemplate() {
  RegisterViewTemplate<StoreView>("StoreView", [](GameObject& root, StoreView& view) {
    Transform* t = root.transform();
    ViewTemplate::AddPageBackdrop(t);
    view.topBar = AddTopBar("TopBar", t);

    RectTransform* scroll = ViewTemplate::Node("Scroll", t, {0.0f, -50.0f}, {1280.0f, 560.0f});
    auto* scrollRect = scroll->gameObject()->AddComponent<ScrollRect>();
    scrollRect->vertical = false;
    // Groups are placed from the left edge of this node, so ReloadData depends on its width.
    RectTransform* content = ViewTemplate::Node("Content", scroll->transform(), Vector2::zero(), {1280.0f, 560.0f});
    scrollRect->content = content;
    view.scrollRect = scrollRect;
    view.itemsContainer = content;
    // Big comes before Small because packs are sorted dearest first: the top pack of each currency
    // gets the big picture and the rest the small one.
    for (const char* size : {"Big", "Small"}) {
      view.hardPackImages.push_back(Sprite::Create(std::string("DiamondPack") + size));
      view.softPackImages.push_back(Sprite::Create(std::string("CoinPack") + size));
    }
    view.loadingProductsLabel = ViewTemplate::AddText("LoadingProducts", t, "...", {0.0f, 0.0f}, {600.0f, 80.0f});

    // The header and grid fill the 560 height exactly: the header covers 230 to 280 and the items
    // -280 to 230. Like the cell templates, the group sits outside the scroll content and stays
    // inactive, so only copies of it are seen.
    RectTransform* group = ViewTemplate::Node("GroupTemplate", t, Vector2::zero(), {240.0f, 560.0f});
    auto* cellGroup = group->gameObject()->AddComponent<StoreCellGroup>();
    cellGroup->header = ViewTemplate::AddText("Header", group->transform(), "", {0.0f, 255.0f}, {240.0f, 50.0f});
    RectTransform* grid = ViewTemplate::Node("Items", group->transform(), {0.0f, -25.0f}, {240.0f, 510.0f});
    cellGroup->itemsContainer = grid->gameObject()->AddComponent<GridLayoutGroup>();
    group->gameObject()->SetActive(false);
    view.groupTemplate = cellGroup;

    auto* currency = AddCellNode<CurrencyStoreCell>("CurrencyCellTemplate", t);
    Transform* c = currency->transform();
    // The card in the currency's colour, a glow of it behind the pack.
    currency->bgGradient = ViewTemplate::AddImage("Gradient", c, Vector2::zero(), kCellSize);
    currency->bgGradient->SetSprite(DarkButtons::Panel());
    currency->bgGradient->type = Image::Type::Sliced;
    currency->bgGradient->raycastTarget = false;
    currency->bgGlow = ViewTemplate::AddGlow("Glow", c, {0.0f, 30.0f}, {190.0f, 190.0f});
    currency->image = ViewTemplate::AddImage("Image", c, {0.0f, 30.0f}, {140.0f, 120.0f});
    currency->icon = ViewTemplate::AddImage("Icon", c, {-80.0f, -50.0f}, {40.0f, 40.0f});
    currency->hardIcon = Sprite::Create("icon-hard");
    currency->softIcon = Sprite::Create("icon-soft");
    currency->amountText = Label("Amount", c, {20.0f, -50.0f});
    currency->tagOuter = Label("TagOuter", c, {0.0f, 105.0f});
    currency->tagInner = Label("TagInner", c, {0.0f, 105.0f});
    // Called after the other parts, so the feedback overlays end up above them. The button's label
    // doubles as the price text.
    currency->priceText = AddCellBase(*currency, c);
    // One set of colours for each currency. Glow and text share the same red, green and blue; the
    // glow just has an alpha of 0.45.
    currency->hardGradientColor = Color(0.75f, 0.95f, 1.0f, 1.0f);
    currency->softGradientColor = Color(1.0f, 0.85f, 0.55f, 1.0f);
    currency->hardGlowColor = Color(0.40f, 0.83f, 1.0f, 0.45f);
    currency->softGlowColor = Color(0.92f, 0.78f, 0.20f, 0.45f);
    currency->hardTextColor = Color(0.40f, 0.83f, 1.0f, 1.0f);
    currency->softTextColor = Color(0.92f, 0.78f, 0.20f, 1.0f);
    currency->gameObject()->SetActive(false);
    view.currencyCell = currency;

    auto* consumable = AddCellNode<ConsumableStoreCell>("ConsumableCellTemplate", t);
    Transform* k = consumable->transform();
    consumable->background = ViewTemplate::AddImage("Background", k, Vector2::zero(), kCellSize);
    // Shown only by the packs that ask for it.
    consumable->background->gameObject()->SetActive(false);
    consumable->icon = ViewTemplate::AddImage("Icon", k, {0.0f, 40.0f}, {110.0f, 110.0f});
    consumable->descriptionText = Label("Description", k, {0.0f, 105.0f});
    consumable->amountText = Label("Amount", k, {0.0f, -25.0f});
    consumable->ownedText = Label("Owned", k, {0.0f, -55.0f});
    // As with the other cells, the shared base comes last and its label shows the price.
    consumable->priceText = AddCellBase(*consumable, k);
    consumable->gameObject()->SetActive(false);
    view.consumableCell = consumable;

    auto* chest = AddCellNode<LootboxCell>("LootboxCellTemplate", t);
    Transform* b = chest->transform();
    chest->nameText = Label("Name", b, {0.0f, 105.0f});
    chest->boxImage = ViewTemplate::AddImage("Box", b, {0.0f, 35.0f}, {140.0f, 110.0f});
    chest->softPanel = Label("SoftPanel", b, {-60.0f, -45.0f});
    chest->itemsPanel = Label("ItemsPanel", b, {60.0f, -45.0f});
    chest->priceText = AddCellBase(*chest, b);
    chest->gameObject()->SetActive(false);
    view.lootboxCell = chest;

    auto* free = AddCellNode<FreeItemCell>("FreeItemCellTemplate", t);
    Transform* f = free->transform();
    free->canvasGroup = free->gameObject()->AddComponent<CanvasGroup>();
    free->title = Label("Title", f, {0.0f, 105.0f});
    free->icon = ViewTemplate::AddImage("Icon", f, {0.0f, 40.0f}, {110.0f, 110.0f});
    free->amount = Label("Amount", f, {0.0f, -25.0f});
    free->refreshesIn = Label("RefreshesIn", f, {0.0f, -55.0f});
    // Its top edge, 110 + 15 = 125, lines up with the top of the card.
    free->badge = ViewTemplate::Node("Badge", f, {100.0f, 110.0f}, {30.0f, 30.0f})->gameObject();
    free->buttonText = AddCellBase(*free, f);
    // The same button under a second field, not another one; AddCellBase has to run first.
    free->button = free->purchaseButton;
    free->gameObject()->SetActive(false);
    view.freeItemCell = free;

    RectTransform* bubble = ViewTemplate::Node("FreeItemOnboardingBubble", t, {-400.0f, 200.0f}, {300.0f, 100.0f});
    // Only a label: the bubble must not take the taps meant for the free item.
    ViewTemplate::AddText("Text", bubble->transform(), "", {0.0f, 0.0f}, {280.0f, 90.0f});
    bubble->gameObject()->SetActive(false);
    view.freeItemOnboardingBubble = bubble->gameObject();

    // Above everything: taps stop here while a request runs.
    Button* blocker = ViewTemplate::AddBackdrop("InputBlocker", t);
    // Any part added to the page after this would lie above the blocker and still take taps.
    blocker->transform()->SetAsLastSibling();
    blocker->gameObject()->SetActive(false);
    view.inputBlocker = blocker->gameObject();
  });
}

}  // namespace cv
