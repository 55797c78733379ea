/*
 * Holds what the upgrade store shows for the equipped aircraft and derives the button's state from
 * it. SetupView stores the aircraft, levels and limits, then the delivery, then the part in focus;
 * later changes come through the update methods and SelectPart. They meet in UpdatePurchaseButton,
 * which weighs ladder, level and delivery for the selected part. Taps travel the other way, from
 * the button's events to the view's handlers, for as long as the view is enabled.
 */
#include "menus/upgrades/upgrade_store_view.h"

#include "app/time/app_date_time.h"
#include "app/ui/templates/view_template.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/time.h"
#include "platform/ui/scroll_rect.h"

namespace cv {
namespace {

// Takes the part out of an upgrade id: "hawk:fuselage:2" gives "fuselage". An id that cannot be
// parsed gives an empty string, which UpdatePurchaseButton treats as no part.
std::string PartOf(const MetagamePendingDelivery& delivery) {
  auto info = AircraftUpgradeInfo::FromId(delivery.ItemId);
  return info ? info->AircraftPart : std::string();
}

}  // namespace

// The part's upgrades in level order, or null when there is no aircraft or it has none for this
// part.
const std::vector<AircraftPartUpgrade>* UpgradeStoreView::Ladder(const std::string& part) const {
  return currentAircraft ? currentAircraft->Upgrades.Find(part) : nullptr;
}

int UpgradeStoreView::Level(const std::string& part) const {
  auto it = upgradeLevelsDict.find(part);
  return it == upgradeLevelsDict.end() ? 0 : it->second;
}

void UpgradeStoreView::SetupView(const Aircraft* equippedAircraft, const Aircraft::Levels* upgradeLevels,
                                 const std::string& selectedPart, const MetagamePendingDelivery* pendingDelivery,
                                 const AircraftAttributes& maxAttrs,
                                 std::function<std::int64_t(float)> calculateSkipCost) {
  calculateSkipDeliveryCost = std::move(calculateSkipCost);
  currentAircraft = equippedAircraft;
  upgradeLevelsDict = upgradeLevels ? *upgradeLevels : Aircraft::Levels{};
  currentUpgradedAttributes =
      equippedAircraft ? equippedAircraft->GetUpgradedAttributes(upgradeLevelsDict) : AircraftAttributes{};
  maxValues = maxAttrs;
  // Without an aircraft or levels the fields above are still replaced, but selection and button
  // stay untouched.
  if (!equippedAircraft || !upgradeLevels) return;
  // The delivery has to be known before SelectPart, which picks the button's state from it.
  UpdateOnGoingUpgradeDeliveryInfo(pendingDelivery);
  SelectPart(selectedPart);
}

// At most one of the two part names is set afterwards, so a part cannot count as both running and
// ready. A running delivery leaves the skip price alone; UpdateSkipDeliveryCost and Update provide
// it.
void UpgradeStoreView::UpdateOnGoingUpgradeDeliveryInfo(const MetagamePendingDelivery* delivery) {
  if (!delivery) {
    onGoingUpgradePart.clear();
    readyUpgradePart.clear();
    currentDeliverTime = DateTime::MinValue();
    currentSkipDeliveryTimeCost = 0;
  } else if (delivery->IsClaimable) {
    readyUpgradePart = PartOf(*delivery);
    onGoingUpgradePart.clear();
    currentDeliverTime = AppDateTime::UtcNow();
  } else {
    onGoingUpgradePart = PartOf(*delivery);
    readyUpgradePart.clear();
    currentDeliverTime = delivery->ReadyAt;
  }
}

void UpgradeStoreView::SelectPart(const std::string& partId) {
  selectedPartId = partId;
  const int level = Level(partId);
  nextLevelModifiers =
      currentAircraft ? currentAircraft->GetNextLevelUpgradeModifiers(partId, level) : AircraftAttributes{};
  UpdatePurchaseButton();
  UpdateUpgradePanel();
  // Levels count from 1 and the ladder from 0, so the current level is the index of the next one:
  // wings at level 2 give index 2, "hawk:wings:3".
  const auto* ladder = Ladder(partId);
  if (ladder && level >= 0 && level < static_cast<int>(ladder->size()))
    nextUpgradeName = (*ladder)[static_cast<std::size_t>(level)].Name;
}

void UpgradeStoreView::UpdatePurchaseButton() {
  UpgradePurchaseButton* button = upgradePurchaseButton.Get();
  if (!button) return;
  const auto* ladder = Ladder(selectedPartId);
  // Hidden only while the part in focus has no ladder; any other part shows it again.
  button->gameObject()->SetActive(ladder != nullptr);
  if (!ladder) return;
  const int level = Level(selectedPartId);
  // The order of the checks decides. A part at the top is maxed whatever the deliveries say: the
  // cockpit at level 2 with two entries gives 2 >= 2. Next come ready and running deliveries on
  // this very part, and what remains is an offer.
  if (level >= static_cast<int>(ladder->size())) {
    button->SetMaxedState();
  } else if (!readyUpgradePart.empty() && readyUpgradePart == selectedPartId) {
    button->SetClaimState();
  } else if (!onGoingUpgradePart.empty() && onGoingUpgradePart == selectedPartId) {
    button->SetUpgradingState(currentDeliverTime, currentSkipDeliveryTimeCost);
  } else {
    // The amount the purchase requestor charges, in its currency.
    const PurchaseInfo charged = (*ladder)[static_cast<std::size_t>(level < 0 ? 0 : level)].PurchaseInfo.Charged();
    button->SetUpgradeState(charged.Cost(), charged.Hard > 0);
  }
}

void UpgradeStoreView::UpdateUpgradePanel() {
  if (statsPanel && currentAircraft)
    statsPanel->Setup(*currentAircraft, maxValues, currentUpgradedAttributes, nextLevelModifiers, AircraftAttributes{});
}

void UpgradeStoreView::UpdateSkipDeliveryCost(std::int64_t cost) {
  currentSkipDeliveryTimeCost = cost;
  UpdatePurchaseButton();
}

void UpgradeStoreView::Update() {
  elapsedTime += static_cast<float>(Time::deltaTime());
  if (elapsedTime <= PriceRefreshSeconds) return;
  // Subtracting the period rather than zeroing carries the excess over: with a period of 1 s,
  // 1.0625 s leaves 0.0625, so refreshes do not drift later with the frame length.
  elapsedTime -= PriceRefreshSeconds;
  if (!calculateSkipDeliveryCost || onGoingUpgradePart.empty()) return;
  const float left = static_cast<float>((currentDeliverTime - AppDateTime::UtcNow()).TotalSeconds());
  currentSkipDeliveryTimeCost = calculateSkipDeliveryCost(left);
}

AircraftItem* UpgradeStoreView::AddCard() {
  return AircraftItem::AddToStrip(UpgradesListView(), cardTemplate.Get(), cards_);
}

void UpgradeStoreView::OnEnable() {
  TopBarView::OnEnable();
  UpgradePurchaseButton* button = upgradePurchaseButton.Get();
  if (!button) return;
  button->SetupClickHandler();
  // Keeps each event with its token, so that OnDisable can remove precisely these listeners.
  // Without that, every further enabling would add another set and one tap would be handled
  // several times.
  auto on = [&](Event<>& event, void (UpgradeStoreView::*handler)()) {
    buttonTokens_.emplace_back(&event, event.Add([this, handler] { (this->*handler)(); }));
  };
  on(button->OnUpgradePurchaseButtonClicked, &UpgradeStoreView::HandleOnUpgradePurchaseButtonClick);
  on(button->OnUpgradeClaimButtonClicked, &UpgradeStoreView::HandleOnUpgradeClaimButtonClick);
  on(button->OnUpgradeSkipDeliveryTimeButtonClicked, &UpgradeStoreView::HandleOnUpgradeSkipDeliveryTimeButtonClick);
}

void UpgradeStoreView::OnDisable() {
  TopBarView::OnDisable();
  // The stored event pointers lead into the button itself, so they are followed just while it
  // still exists. The list is cleared in either case, leaving no pointer to a button that is gone.
  if (UpgradePurchaseButton* button = upgradePurchaseButton.Get()) {
    button->RemoveClickHandler();
    for (auto& [event, token] : buttonTokens_) event->Remove(token);
  }
  buttonTokens_.clear();
}

void RegisterUpgradeStoreViewTemplate() {
  RegisterViewTemplate<UpgradeStoreView>("UpgradeStoreView", [](GameObject& root, UpgradeStoreView& view) {
    Transform* t = root.transform();
    view.topBar = AddTopBar("TopBar", t);
    view.statsPanel = AircraftAttributesPanel::AddPanel("StatsPanel", t, {-420.0f, 60.0f});
    view.upgradePurchaseButton = UpgradePurchaseButton::AddButton("UpgradePurchaseButton", t, {420.0f, 60.0f});
    // Shown once a part with upgrades is in focus: before, it would be an
    // empty button with no state.
    view.upgradePurchaseButton->gameObject()->SetActive(false);
    auto highlight = [t](const std::string& name, Vector2 position) {
      RectTransform* node = ViewTemplate::Node(name, t, position, {220.0f, 60.0f});
      auto* h = node->gameObject()->AddComponent<ButtonHighlight>();
      h->text = ViewTemplate::AddText("Text", node->transform(), "", Vector2::zero(), {220.0f, 40.0f});
      // Highlights start hidden; the two made below share one position.
      node->gameObject()->SetActive(false);
      return h;
    };
    view.PurchaseUpgradeButtonHighlight = highlight("PurchaseUpgradeButtonHighlight", {420.0f, 140.0f});
    view.ClaimUpgradeButtonHighlight = highlight("ClaimUpgradeButtonHighlight", {420.0f, 140.0f});

    const Vector2 card{200.0f, 180.0f};
    view.upgradeScrollView = AircraftItem::AddCardStrip("Strip", t, card);

    AircraftItem* cardTemplate = AircraftItem::AddCard("Card", t, Vector2::zero(), card);
    // The template card lies outside the strip and stays inactive, so it is not shown as a part.
    // AddCard passes it on whenever the strip needs another card.
    cardTemplate->gameObject()->SetActive(false);
    view.cardTemplate = cardTemplate;
  });
}

}  // namespace cv
