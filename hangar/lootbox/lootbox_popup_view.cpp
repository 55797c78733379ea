/*
 * Fills the chest popup and switches it between its action areas. The four state functions,
 * SetupPurchase to SetupUnlocked, first call Setup for the name, picture and reward rows, then
 * leave one area active through ShowOnly and write that area's own values. Show and Hide share the
 * tween in fade_, so a closing fade can stop an opening one. The template at the end builds the
 * node tree and assigns the references these functions work on. Most functions skip a missing
 * reference, so a partly built view still shows the rest.
 */
#include "hangar/lootbox/lootbox_popup_view.h"

#include "app/model/lootbox_collection.h"
#include "app/ui/popups/popup_fade.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/item_data.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

// Both the close button and a tap on the backdrop lead to the same handler. The lambdas hold a
// bare `this`, so the tokens are kept for OnDisable to remove these listeners again.
void LootboxPopupView::OnEnable() {
  RegularView::OnEnable();
  if (closeButton) closeToken_ = closeButton->onClick.AddListener([this] { HandleCloseClicked(); });
  if (backdrop) backdropToken_ = backdrop->onClick.AddListener([this] { HandleCloseClicked(); });
}

void LootboxPopupView::OnDisable() {
  RegularView::OnDisable();
  if (closeButton) closeButton->onClick.RemoveListener(closeToken_);
  if (backdrop) backdrop->onClick.RemoveListener(backdropToken_);
  // Zero marks that no listener is held, so an old token is not used again after the next enable.
  closeToken_ = backdropToken_ = 0;
}

// An empty function clears the source. ShowOnly also clears it when another area is shown, so a
// source set before such a switch is lost.
void LootboxPopupView::SetDeliveryInfo(PendingDeliveryContextButtons::DeliveryInfoFunc info) {
  if (pendingDeliveryContextButtons) pendingDeliveryContextButtons->DeliveryInfo = std::move(info);
}

void LootboxPopupView::Show() {
  if (canvasGroup) fade_ = PopupFadeIn(canvasGroup.Get());
  // Lifts a block left from an earlier showing, since a request may have blocked the areas before
  // the popup was closed.
  SetBlocked(false);
}

void LootboxPopupView::Hide(std::function<void()> onCompletion, float duration) {
  // The fade-in may still be running. It is stopped first so that two tweens do not drive the same
  // alpha in opposite directions.
  fade_.Kill();
  // With nothing to fade, the same two steps run at once and in the same order: deactivate, then
  // complete. The duration is ignored here.
  if (!canvasGroup) {
    gameObject()->SetActive(false);
    if (onCompletion) onCompletion();
    return;
  }
  // The callbacks run later, when the object may be gone. They hold this reference and test it
  // instead of capturing `this`.
  Ref<GameObject> self(gameObject());
  Sequence sequence = DOTween::MakeSequence();
  sequence.Append(DOFade(canvasGroup.Get(), 0.0f, duration));
  sequence.AppendCallback([self] {
    if (self) self->SetActive(false);
  });
  // Appended last because the caller's completion may dismiss the popup, which should find it
  // already hidden.
  sequence.AppendCallback([onCompletion] {
    if (onCompletion) onCompletion();
  });
  fade_ = sequence;
}

// Reaches hidden areas too, so a block set in one state still holds if the popup moves to another
// before the request ends. The close button and backdrop are not covered and keep working.
void LootboxPopupView::SetBlocked(bool blocked) {
  for (LootboxContextButtons* area : std::initializer_list<LootboxContextButtons*>{
           purchaseContextButtons.Get(), lockedContextButtons.Get(), pendingDeliveryContextButtons.Get(),
           unlockedContextButtons.Get()})
    if (area) area->SetBlocked(blocked);
}

// Compares pointers, so a null argument matches no existing area and hides them all. That is what
// happens when the wanted area is missing: no buttons rather than those of the previous state.
void LootboxPopupView::ShowOnly(const LootboxContextButtons* shown) {
  for (LootboxContextButtons* area : std::initializer_list<LootboxContextButtons*>{
           purchaseContextButtons.Get(), lockedContextButtons.Get(), pendingDeliveryContextButtons.Get(),
           unlockedContextButtons.Get()})
    if (area) area->gameObject()->SetActive(area == shown);
  // A pending area's countdown only runs while it is the shown state.
  if (pendingDeliveryContextButtons && shown != pendingDeliveryContextButtons.Get())
    pendingDeliveryContextButtons->DeliveryInfo = nullptr;
}

// Fills the part common to the four states and leaves the action areas alone. Each reward row is
// shown or hidden anew, so nothing remains from a chest shown before.
void LootboxPopupView::Setup(const Lootbox& box, const LootboxRewardsConfig& rewards) {
  if (title) title->SetText(box.GetBoxLocalizedNameWithPreprocessing(LocalizationPreprocess::AllUpperCase));
  if (boxImage) boxImage->SetSprite(box.icon);
  SetupChanceRewards(rewards);
  SetupItemRewards(rewards);
  SetupDiamondReward(rewards);
  SetupGoldReward(rewards);
}

void LootboxPopupView::SetupPurchase(const Lootbox& box, const LootboxRewardsConfig& rewards, const Product& product,
                                     std::int32_t playerTier) {
  Setup(box, rewards);
  if (purchaseContextButtons) purchaseContextButtons->SetupPrice(product.Price, playerTier);
  ShowOnly(purchaseContextButtons.Get());
}

void LootboxPopupView::SetupLocked(const Lootbox& box, const LootboxRewardsConfig& rewards, TimeSpan deliveryDuration,
                                   std::int64_t openNowCost, bool canUnlock) {
  Setup(box, rewards);
  // Comes before the null check so that the other areas are hidden even if the locked one is
  // missing.
  ShowOnly(lockedContextButtons.Get());
  if (!lockedContextButtons) return;
  lockedContextButtons->UpdateDeliveryDuration(deliveryDuration);
  lockedContextButtons->SetOpenNowCost(openNowCost);
  // Concerns unlocking alone: the open-now cost above is set whatever canUnlock says.
  lockedContextButtons->SetUnlockable(canUnlock);
}

// Writes the time left once, from the record passed in. Later values come from the function given
// to SetDeliveryInfo, which ShowOnly leaves in place for this area.
void LootboxPopupView::SetupPendingDelivery(const Lootbox& box, const LootboxRewardsConfig& rewards,
                                            const MetagamePendingDelivery& delivery, std::int64_t speedUpCost) {
  Setup(box, rewards);
  ShowOnly(pendingDeliveryContextButtons.Get());
  if (pendingDeliveryContextButtons)
    pendingDeliveryContextButtons->UpdateDeliveryInfo(delivery.TimeRemaining(), speedUpCost);
}

void LootboxPopupView::SetupUnlocked(const Lootbox& box, const LootboxRewardsConfig& rewards) {
  Setup(box, rewards);
  ShowOnly(unlockedContextButtons.Get());
}

// Turns chances into a list of labels. A pattern chance above 0 with an energy chance of 0 gives
// "Patterns" and "Decals", two labels from one number; with both at 0 the list is empty and the
// row is hidden.
void LootboxPopupView::SetupChanceRewards(const LootboxRewardsConfig& rewards) {
  std::vector<std::string> prizes;
  // Shown as they stand, not looked up.
  if (rewards.PatternDecalChance > 0) {
    prizes.emplace_back("Patterns");
    prizes.emplace_back("Decals");
  }
  if (rewards.EnergyRefillChance > 0) prizes.emplace_back("Fuel");
  if (!chanceRewards) return;
  chanceRewards->gameObject()->SetActive(!prizes.empty());
  if (!prizes.empty()) chanceRewards->Setup(prizes);
}

// An amount of 3 shows the row with 3. At 0 or below the row is hidden and its old text is left
// untouched.
void LootboxPopupView::SetupItemRewards(const LootboxRewardsConfig& rewards) {
  if (!itemRewards) return;
  itemRewards->gameObject()->SetActive(rewards.ConsumablesAmount > 0);
  if (rewards.ConsumablesAmount > 0) itemRewards->Setup(rewards.ConsumablesAmount);
}

// The upper bound decides: a range of 0 to 5 is shown, since diamonds are possible, while a
// maximum of 0 hides the row.
void LootboxPopupView::SetupDiamondReward(const LootboxRewardsConfig& rewards) {
  if (!diamondReward) return;
  diamondReward->gameObject()->SetActive(rewards.MaxHardCurrency > 0);
  if (rewards.MaxHardCurrency > 0) diamondReward->Setup(rewards.MinHardCurrency, rewards.MaxHardCurrency);
}

// Follows the diamond rule: a minimum of 0 does not hide the row, a maximum of 0 does.
void LootboxPopupView::SetupGoldReward(const LootboxRewardsConfig& rewards) {
  if (!goldReward) return;
  goldReward->gameObject()->SetActive(rewards.MaxSoftCurrency > 0);
  if (rewards.MaxSoftCurrency > 0) goldReward->Setup(rewards.MinSoftCurrency, rewards.MaxSoftCurrency);
}

namespace {

// The member pointer tells which text field of Row to fill, so one helper serves row types whose
// fields have different names. The text has the same size as its node.
template <typename Row>
Row* AddRow(const std::string& name, Transform* parent, Vector2 position, Ref<Text> Row::*text) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, {560.0f, 44.0f});
  auto* row = node->gameObject()->AddComponent<Row>();
  row->*text = ViewTemplate::AddText("Text", node->transform(), "", {0.0f, 0.0f}, {560.0f, 44.0f});
  return row;
}

ButtonHighlight* AddHighlight(const std::string& name, Transform* parent) {
  RectTransform* node = ViewTemplate::Node(name, parent, {0.0f, 80.0f}, {300.0f, 60.0f});
  auto* highlight = node->gameObject()->AddComponent<ButtonHighlight>();
  highlight->text = ViewTemplate::AddText("Text", node->transform(), "", {0.0f, 0.0f}, {300.0f, 40.0f});
  highlight->arrow = ViewTemplate::Node("Arrow", node->transform(), {0.0f, -30.0f}, {40.0f, 40.0f})->gameObject();
  // Starts hidden, and nothing in this view turns it on.
  node->gameObject()->SetActive(false);
  return highlight;
}

}  // namespace

// Registers a builder that creates the nodes under the root and stores them in the view's public
// references. A new element needs both steps here, or the view will treat it as missing.
void RegisterLootboxPopupViewTemplate() {
  RegisterViewTemplate<LootboxPopupView>(
      LootboxPopupView::TemplateName,
      [](GameObject& root, LootboxPopupView& view) {
        Transform* t = root.transform();
        view.backdrop = ViewTemplate::AddBackdrop("Backdrop", t);
        RectTransform* panel = ViewTemplate::Node("Panel", t, {0.0f, 0.0f}, {900.0f, 600.0f});
        panel->gameObject()->AddComponent<Image>()->SetColor(Color(0.12f, 0.16f, 0.24f, 1.0f));
        // Sits on the panel, not the root, so the fade covers the panel and its children. The
        // backdrop is a sibling and does not fade with them.
        view.canvasGroup = panel->gameObject()->AddComponent<CanvasGroup>();
        Transform* p = panel->transform();
        view.closeButton = DarkButtons::AddClose("CloseButton", p, {410.0f, 260.0f}, {60.0f, 60.0f});
        view.title = ViewTemplate::AddText("Title", p, "", {0.0f, 250.0f}, {700.0f, 60.0f});
        view.boxImage = ViewTemplate::AddImage("BoxImage", p, {-250.0f, 60.0f}, {260.0f, 260.0f});
        // The four rows stand 60 apart, at 160, 100, 40 and -20, and are 44 high, which leaves
        // gaps of 16. Positions are fixed, so a hidden row leaves its place empty.
        view.chanceRewards = AddRow<ChanceRewards>("ChanceRewards", p, {150.0f, 160.0f}, &ChanceRewards::prizesText);
        view.goldReward = AddRow<CurrencyReward>("GoldReward", p, {150.0f, 100.0f}, &CurrencyReward::amountRangeText);
        view.diamondReward =
            AddRow<CurrencyReward>("DiamondReward", p, {150.0f, 40.0f}, &CurrencyReward::amountRangeText);
        view.itemRewards = AddRow<ItemRewards>("ItemRewards", p, {150.0f, -20.0f}, &ItemRewards::amountText);

        const Vector2 areaPosition{0.0f, -190.0f}, areaSize{860.0f, 160.0f};
        RectTransform* purchase = ViewTemplate::Node("PurchaseArea", p, areaPosition, areaSize);
        auto* buy = purchase->gameObject()->AddComponent<PurchaseContextButtons>();
        // Reused by the AddButton calls below, each of which overwrites it. The label has to be
        // stored before the next button is made.
        Text* label = nullptr;
        buy->purchaseButton = ViewTemplate::AddButton("PurchaseButton", purchase->transform(), "", {0.0f, 0.0f},
                                                      {320.0f, 100.0f}, &label);
        buy->priceText = label;
        view.purchaseContextButtons = buy;

        RectTransform* locked = ViewTemplate::Node("LockedArea", p, areaPosition, areaSize);
        auto* lock = locked->gameObject()->AddComponent<LockedContextButtons>();
        // The two buttons stand at -200 and 200 and are 320 wide, so 80 stays free between them.
        lock->unlockButton = ViewTemplate::AddButton("UnlockButton", locked->transform(), "UNLOCK", {-200.0f, 0.0f},
                                                     {320.0f, 100.0f}, &label);
        lock->unlockText = label;
        // A dark button, so its label can share the duration's colours.
        if (auto* face = lock->unlockButton->GetComponent<Image>()) face->SetColor(Color(0.16f, 0.5f, 0.3f, 1.0f));
        lock->deliveryDurationText =
            ViewTemplate::AddText("DeliveryDuration", locked->transform(), "", {-200.0f, -70.0f}, {320.0f, 40.0f});
        lock->openNowButton = ViewTemplate::AddButton("OpenNowButton", locked->transform(), "", {200.0f, 0.0f},
                                                      {320.0f, 100.0f}, &label);
        lock->openNowCostText = label;
        view.lockedContextButtons = lock;
        view.UnlockButtonHighlight = AddHighlight("UnlockButtonHighlight", lock->unlockButton->transform());

        RectTransform* pending = ViewTemplate::Node("PendingDeliveryArea", p, areaPosition, areaSize);
        auto* wait = pending->gameObject()->AddComponent<PendingDeliveryContextButtons>();
        wait->timeRemainingText =
            ViewTemplate::AddText("TimeRemaining", pending->transform(), "", {-200.0f, 0.0f}, {360.0f, 60.0f});
        wait->speedUpButton = ViewTemplate::AddButton("SpeedUpButton", pending->transform(), "", {200.0f, 0.0f},
                                                      {320.0f, 100.0f}, &label);
        wait->speedUpCost = label;
        view.pendingDeliveryContextButtons = wait;

        RectTransform* unlocked = ViewTemplate::Node("UnlockedArea", p, areaPosition, areaSize);
        auto* open = unlocked->gameObject()->AddComponent<UnlockedContextButtons>();
        // The caption is fixed, so no label is asked for or kept.
        open->openButton =
            ViewTemplate::AddButton("OpenButton", unlocked->transform(), "OPEN", {0.0f, 0.0f}, {320.0f, 100.0f});
        view.unlockedContextButtons = open;
        view.ClaimButtonHighlight = AddHighlight("ClaimButtonHighlight", open->openButton->transform());
        // The areas share a place: none shows until the chest's state is set.
        for (GameObject* area : {purchase->gameObject(), locked->gameObject(), pending->gameObject(),
                                 unlocked->gameObject()})
          area->SetActive(false);
      },
      {.fades = false});
}

}  // namespace cv
