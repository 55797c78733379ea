/*
 * Builds the list of steps that plays the hangar's economy through its screens, from opening a
 * lootbox to claiming the free item. Building it presses nothing: a press carries a function that
 * gets the front view controller and returns the node to tap, or null while that node is not
 * showing. EconomyRound reads the session's caches once to choose the steps, and their order
 * matters: the part upgrade comes before another aircraft is equipped, and the fuel refill may
 * move behind the second match. DragIntoView scrolls a strip with pointer events of its own.
 */
#include "tools/economy_round.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "app/model/metagame_requestors.h"
#include "app/session/game_initializer.h"
#include "app/ui/view.h"
#include "app/ui/view_controller.h"
#include "app/ui/popups/generic_popup.h"
#include "clans/form/create_clan_view_controller.h"
#include "clans/info/attachable_clan_info_view.h"
#include "clans/screens/clan_screen_controllers.h"
#include "hangar/menu/hangar_view.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hangar/scene/camera_focus_manager.h"
#include "hangar/scene/hangar_controller.h"
#include "hangar/scene/lootbox_inventory.h"
#include "hangar/scene/lootbox_slot.h"
#include "menus/customisation/customization_view_controller.h"
#include "menus/store/store_cells.h"
#include "menus/store/store_view.h"
#include "menus/store/store_view_controller.h"
#include "menus/upgrades/upgrade_store_view_controller.h"
#include "metagame/requestors/metagame_quests_requestor.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/text/format.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace cv {

namespace {

// The aircraft the round buys: the data set's second, for the soft the
// run's accounts start with.
constexpr const char* kRoundAircraft = "aircraft_b";
// The experience of the rank from which a clan may be founded (the data
// set's Clans.CreateClan.MinRankIndex: its second rank).
constexpr std::int64_t kClanRankXp = 500;
// The decal and the paint job it buys and applies.
constexpr const char* kRoundDecal = "decal_wings";
// Both ids also serve as node names in the strips of the customisation screen, so they must match
// the data set's spelling exactly.
constexpr const char* kRoundPaintJob = "pattern_stripes";
// The region of the picker whose first flag the round picks.
constexpr const char* kRoundRegion = "Europe";

// Accepts null, so the finders can hand on a failed lookup unchecked. A node that is active itself
// but sits under an inactive parent does not count as showing.
bool Showing(GameObject* node) { return node && node->activeInHierarchy(); }

// The button is given as a pointer to a member of HangarView, so one function serves all the hub's
// plain buttons. Each link of the chain may be missing, and each miss gives null: another screen
// in front, no view yet, an unset button or a hidden one.
GameObject* HubNode(ViewController* top, Ref<Button> HangarView::*button) {
  auto* hub = dynamic_cast<HangarViewController*>(top);
  HangarView* view = hub ? hub->TView() : nullptr;
  Button* pressed = view ? (view->*button).Get() : nullptr;
  return pressed && Showing(pressed->gameObject()) ? pressed->gameObject() : nullptr;
}

// Only the member pointer is captured. The button itself is looked up when the press is tried,
// since the hub's view may not exist while the list is built.
EconomyPress OnHub(const std::string& what, Ref<Button> HangarView::*button) {
  return {what, [button](ViewController* top) { return HubNode(top, button); }, {}};
}

// The screen and path are captured by value because the press outlives this call; together they
// are also its label. A non-empty type is the text for an input field, as in the step that changes
// the name.
EconomyPress At(const std::string& screen, const std::string& path, std::string type = {}) {
  return {screen + " " + path, [screen, path](ViewController* top) { return NodeOn(top, screen, path); },
          std::move(type)};
}

// Works on its own copy of the press and returns it, so a call can be wrapped in place within a
// list of presses.
EconomyPress Optional(EconomyPress press) {
  press.optional = true;
  return press;
}

// A purchase's confirmation, asked only above the data set's price.
EconomyPress Confirm() {
  // The popup is a screen of its own in front of the others, so it is found by the controller's
  // name. A purchase below the asking price never shows it, which is why the press is optional.
  EconomyPress press = At("GenericPopupViewController", "Panel/TwoButtons/RightButton");
  press.optional = true;
  return press;
}

// The upgrade screen's button once it offers `state` (buy, skip, claim).
EconomyPress UpgradeButton(UpgradePurchaseButton::PurchaseState state, const std::string& what) {
  // One button serves all the states of an upgrade, so being visible is not enough. The press
  // finds nothing until the state matches: "skip" stays null while the button still offers
  // UPGRADEABLE, which keeps it from landing on the earlier offer.
  return {"UpgradeStoreViewController " + what, [state](ViewController* top) -> GameObject* {
            auto* screen = dynamic_cast<UpgradeStoreViewController*>(top);
            UpgradeStoreView* view = screen ? screen->TView() : nullptr;
            UpgradePurchaseButton* button = view ? view->upgradePurchaseButton.Get() : nullptr;
            if (!button || button->state != state || !button->button.Get()) return nullptr;
            return Showing(button->button->gameObject()) ? button->button->gameObject() : nullptr;
          },
          {}};
}

// The customisation screen's button once it offers `state` (0 buy, 1 apply).
EconomyPress ActionButton(int state, const std::string& what) {
  // The same guard as for the upgrade button, with the state as a plain number: after a purchase,
  // the press for 1 finds nothing while the button still says 0.
  return {"CustomizationViewController " + what, [state](ViewController* top) -> GameObject* {
            auto* screen = dynamic_cast<CustomizationViewController*>(top);
            CustomizationView* view = screen ? screen->TView() : nullptr;
            CustomizationActionButton* button = view ? view->actionButton.Get() : nullptr;
            if (!button || button->state != state || !button->button.Get()) return nullptr;
            return Showing(button->button->gameObject()) ? button->button->gameObject() : nullptr;
          },
          {}};
}

// The first chest on the hangar's shelf, tapped where the camera shows it.
EconomyPress ShelfChest() {
  // The chest stands in the scene and is no node of the interface, so this press has no finder and
  // works out a screen position instead. The function returns false and leaves the position alone
  // while the inventory is not in front or the shelf or camera is missing.
  EconomyPress press;
  press.what = "LootboxInventoryViewController a chest on the shelf";
  press.repeats = true;
  press.point = [](ViewController* top, Vector2& at) {
    if (!top || top->ToString() != "LootboxInventoryViewController") return false;
    auto* hangar = FindObjectOfType<HangarController>();
    LootboxInventory* shelf = hangar ? hangar->LootboxInventory.Get() : nullptr;
    CameraFocusManager* focus = hangar ? hangar->CameraFocusManager.Get() : nullptr;
    Camera* camera = focus ? focus->cameraObject.Get() : nullptr;
    if (!shelf || !camera) return false;
    // The cache's first chest stands in the first slot.
    LootboxSlot* slot = shelf->slots.empty() ? nullptr : shelf->slots.front().Get();
    if (!slot) return false;
    // The projected point also has a depth; a tap needs only x and y.
    at = camera->WorldToScreenPoint(slot->transform()->position()).xy();
    return true;
  };
  return press;
}

// A finished quest's claim on the quests screen.
EconomyPress QuestClaim() {
  // Takes the first item, in list order, whose claim button is showing. While no quest can be
  // claimed it returns null, so the press can be tried again after the score has changed.
  return {"QuestsViewController a quest's claim", [](ViewController* top) -> GameObject* {
            GameObject* items = NodeOn(top, "QuestsViewController", "QuestScroller/Items");
            if (!items) return nullptr;
            for (int i = 0; i < items->transform()->childCount(); ++i) {
              Transform* claim = items->transform()->GetChild(i)->Find("ClaimButton");
              if (claim && Showing(claim->gameObject())) return claim->gameObject();
            }
            return nullptr;
          },
          {}};
}

// A button of the front screen's view: `pick` finds it there.
template <typename Controller, typename Pick>
EconomyPress Typed(const std::string& what, Pick pick, std::string type = {}) {
  // For screens whose controls are reached through fields of the view and not through node paths.
  // The controller type doubles as the test for the front screen, and `pick` is called only with
  // an existing view. It may return null, and what it returns must convert to Component*.
  return {what, [pick](ViewController* top) -> GameObject* {
            auto* screen = dynamic_cast<Controller*>(top);
            auto* view = screen ? screen->TView() : nullptr;
            if (!view) return nullptr;
            Component* node = pick(*view);
            return node && Showing(node->gameObject()) ? node->gameObject() : nullptr;
          },
          std::move(type)};
}

// The clan screen's leave, on its info tab, and the confirmation the tab presents.
EconomyPress ClanLeave() {
  // The leave button belongs to a view nested in the clan screen, so it is searched for among the
  // children; without that view the press finds nothing.
  return Typed<PlayerClanViewController>("PlayerClanViewController the info tab's leave", [](PlayerClanView& view) {
    auto* info = view.gameObject()->GetComponentInChildren<AttachableClanInfoView>();
    return info ? static_cast<Component*>(info->clanLeaveButton.Get()) : nullptr;
  });
}
EconomyPress ClanLeaveConfirm() {
  // This popup is part of the clan screen's own tree and the clan controller stays in front, so
  // Confirm(), which looks for the popup's own controller, would not find it.
  return Typed<PlayerClanViewController>("PlayerClanViewController the leave's confirmation", [](PlayerClanView& view) {
    auto* popup = view.gameObject()->GetComponentInChildren<GenericPopupView>();
    return popup ? static_cast<Component*>(popup->rightButtonComponent.Get()) : nullptr;
  });
}

// The store's free item's button, dragged into the strip's view before it is pressed.
EconomyPress FreeItem() {
  // The cell is found by its product id with find, which unlike the index operator adds no empty
  // entry when the store has no such cell.
  EconomyPress press{"StoreViewController free item", [](ViewController* top) -> GameObject* {
                       auto* store = dynamic_cast<StoreViewController*>(top);
                       StoreView* view = store ? store->TView() : nullptr;
                       if (!view) return nullptr;
                       const auto it = view->cells.find(FreeItemCell::FreeItemProductId);
                       StoreCell* cell = it == view->cells.end() ? nullptr : it->second.Get();
                       Button* button = cell ? cell->purchaseButton.Get() : nullptr;
                       return button && Showing(button->gameObject()) ? button->gameObject() : nullptr;
                     },
                     {}};
  // The button can be active and still lie outside the visible part of the strip, where a tap
  // would miss it.
  press.reach = DragIntoView;
  return press;
}

// A rectangle's corners on the screen: its least and its greatest point.
std::pair<Vector2, Vector2> OnScreen(RectTransform& rect) {
  // Corners 0 and 2 are opposite ones. Taking the smaller and larger value on each axis keeps the
  // pair ordered even if the projection flips an axis: (300, 80) and (100, 40) become (100, 40)
  // and (300, 80).
  const auto corners = rect.GetWorldCorners();
  Canvas* canvas = rect.gameObject()->GetComponentInParent<Canvas>();
  Camera* camera = canvas ? canvas->eventCamera() : nullptr;
  const Vector2 a = RectTransformUtility::WorldToScreenPoint(camera, corners[0]);
  const Vector2 b = RectTransformUtility::WorldToScreenPoint(camera, corners[2]);
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// A name the backend takes (letters and digits) that is the player's own.
std::string RoundName(const std::string& playerId) {
  // Keeps letters as well as digits and drops the rest, then takes at most the last eight.
  // "player-1234567890" gives "Ace34567890"; a shorter id is used whole, and an empty one gives
  // just "Ace".
  std::string digits;
  for (char c : playerId)
    if (std::isalnum(static_cast<unsigned char>(c))) digits.push_back(c);
  if (digits.size() > 8) digits = digits.substr(digits.size() - 8);
  return "Ace" + digits;
}

}  // namespace

// Makes at most one stroke per call. True means that nothing is left to do, false that a stroke
// was made and the caller has to call again, so that the new position is measured afresh.
bool DragIntoView(GameObject* node) {
  auto* rect = node ? node->GetComponent<RectTransform>() : nullptr;
  ScrollRect* strip = node ? node->GetComponentInParent<ScrollRect>() : nullptr;
  RectTransform* viewport = strip ? strip->viewRect() : nullptr;
  EventSystem* events = EventSystem::current();
  // Without a strip, a rectangle or an event system there is nothing to drag, and false would make
  // the caller wait for a move that cannot come.
  if (!rect || !viewport || !events) return true;
  // The corners are read from the laid-out tree, so pending layout is settled first; otherwise the
  // distance would be measured from old positions.
  Canvas::ForceUpdateCanvases();
  const auto [low, high] = OnScreen(*rect);
  const auto [viewLow, viewHigh] = OnScreen(*viewport);
  const Vector2 size = high - low, viewSize = viewHigh - viewLow;
  const Vector2 centre = (low + high) * 0.5f, viewCentre = (viewLow + viewHigh) * 0.5f;
  // Whole inside along each axis the strip scrolls (centred when larger than the view).
  Vector2 move{0.0f, 0.0f};
  const bool scrolls[2] = {strip->horizontal, strip->vertical};
  for (int axis = 0; axis < 2; ++axis) {
    if (!scrolls[axis]) continue;
    // The slack is how far the centres may lie apart with the node still whole inside. A node of
    // 100 in a view of 400 has 150 to each side; a node of 500 has none and must be centred.
    const float slack = std::max(viewSize[axis] - size[axis], 0.0f) * 0.5f;
    const float off = centre[axis] - viewCentre[axis];
    // The extra half pixel absorbs rounding, which could otherwise ask for tiny strokes without
    // end.
    if (std::fabs(off) <= slack + 0.5f) continue;
    // A finger's stroke stays inside the view: a far node takes several.
    const float reach = viewSize[axis] * 0.4f;
    // The finger moves against the offset. In a view of 400 one stroke reaches 160, so a node 300
    // too far right is pulled by -160. If the strip follows exactly, it is then 140 off, within a
    // slack of 150, and the next call returns true.
    move[axis] = std::clamp(-off, -reach, reach);
  }
  if (move.x == 0.0f && move.y == 0.0f) return true;
  // Pressed, moved in small steps past the drag threshold, lifted: the
  // strip follows the finger; a stroke within one frame leaves no speed.
  constexpr int kSteps = 8;
  // The stroke is laid evenly around the view's centre: a move of -160 starts 80 to one side and
  // ends 80 to the other, well within a view of 400.
  const Vector2 from = viewCentre - move * 0.5f;
  events->PointerDown(from);
  // The last step is the whole move, so the finger lifts exactly where it last was. A stroke of
  // -160 goes in steps of -20.
  for (int i = 1; i <= kSteps; ++i) events->PointerMove(from + move * (static_cast<float>(i) / kSteps));
  events->PointerUp(from + move);
  return false;
}

// The screen is matched by the controller's ToString, so a node of the same path on another screen
// is never returned. An empty path means the view's root, and a node that exists but is hidden
// gives null like a missing one.
GameObject* NodeOn(ViewController* top, const std::string& screen, const std::string& path) {
  if (!top || top->ToString() != screen) return nullptr;
  View* view = top->View();
  if (!view) return nullptr;
  Transform* node = path.empty() ? view->transform() : view->transform()->Find(path);
  return node && Showing(node->gameObject()) ? node->gameObject() : nullptr;
}

// The caches decide here which steps are listed, but what the steps do later is looked up anew:
// their functions capture plain values only and get the session or the front controller as an
// argument. The list therefore stays usable when the caches change during the round.
std::vector<EconomyStep> EconomyRound(GameInitializer& session, bool secondMatch) {
  const MetagameCacheCollection& caches = session.cacheCollection();
  std::vector<EconomyStep> steps;

  if (caches.Lootbox && !caches.Lootbox->lootboxes().empty())
    steps.push_back({"open the won lootbox",
                     {{"the hub's lootbox button",
                       [](ViewController* top) -> GameObject* {
                         // The lootbox button sits inside a widget of its own and is no plain
                         // button field of the view, so OnHub cannot reach it.
                         auto* hub = dynamic_cast<HangarViewController*>(top);
                         HangarView* view = hub ? hub->TView() : nullptr;
                         LootboxInventoryButton* box = view ? view->LootboxButton() : nullptr;
                         GameObject* node = box && box->button.Get() ? box->button->gameObject() : nullptr;
                         return Showing(node) ? node : nullptr;
                       },
                       {}},
                      ShelfChest(),
                      At("LootboxPopupViewController", "Panel/LockedArea/UnlockButton"),
                      At("LootboxPopupViewController", "Panel/PendingDeliveryArea/SpeedUpButton"), Confirm(),
                      [] {
                        // A lambda called on the spot, so that the flag can be set on the press
                        // inside the braces of the list.
                        EconomyPress ceremony = At("LootboxOpeningViewController", "ScreenButton");
                        ceremony.repeats = true;
                        return ceremony;
                      }(),
                      At("LootboxInventoryViewController", "TopBar/BackButton")}});
  // The equipped aircraft's first part, before another aircraft is equipped
  // (the bought one has no upgrades yet).
  using State = UpgradePurchaseButton::PurchaseState;
  // The presses follow the button's states in order: UPGRADEABLE, UPGRADING, CLAIMABLE. Both
  // starting and skipping may ask for a confirmation.
  steps.push_back({"start a part upgrade and skip it",
                   {OnHub("the hub's upgrade button", &HangarView::upgradeButton),
                    UpgradeButton(State::UPGRADEABLE, "upgrade"), Confirm(), UpgradeButton(State::UPGRADING, "skip"),
                    Confirm(), Optional(UpgradeButton(State::CLAIMABLE, "claim")),
                    At("UpgradeStoreViewController", "TopBar/BackButton")}});
  // The decal strip is used before any tab is pressed, so the screen has to open on the decals.
  // The paint job tab must come before its strip, because a node under a hidden parent is not
  // found. Buying and applying use the same button, told apart by its state.
  steps.push_back({"buy and apply a decal and a paint job",
                   {OnHub("the hub's decals button", &HangarView::decalsButton),
                    At("CustomizationViewController", std::string("DecalStrip/Content/") + kRoundDecal + "/Button"),
                    ActionButton(0, "buy the decal"), Confirm(), ActionButton(1, "apply the decal"),
                    At("CustomizationViewController", "PaintJobsTab/Button"),
                    At("CustomizationViewController", std::string("PaintJobStrip/Content/") + kRoundPaintJob + "/Button"),
                    ActionButton(0, "buy the paint job"), Confirm(),
                    // A paint job bought is put on at once; else applied here.
                    Optional(ActionButton(1, "apply the paint job")),
                    At("CustomizationViewController", "TopBar/BackButton")}});
  {
    // The conditional makes a temporary list on either branch, and the const reference keeps it
    // alive to the end of this block.
    const auto& owned = caches.Aircrafts ? caches.Aircrafts->OwnedAircrafts() : std::vector<MetagameAircraft>{};
    const bool has = std::any_of(owned.begin(), owned.end(),
                                 [](const MetagameAircraft& a) { return a.AircraftId == kRoundAircraft; });
    // With no aircraft cache the list is empty, so the aircraft counts as not owned and the step
    // stays in. An aircraft already owned would offer no purchase, hence no step at all.
    if (!has)
      steps.push_back({"buy and equip an aircraft",
                       {OnHub("the hub's aircraft button", &HangarView::aircraftButton),
                        At("AircraftStoreViewController", std::string("Strip/Content/") + kRoundAircraft + "/Button"),
                        At("AircraftStoreViewController", "PurchaseButton"), Confirm(),
                        At("AircraftStoreViewController", "EquipButton"),
                        At("AircraftStoreViewController", "TopBar/BackButton")}});
  }
  // The match took its fuel: the tank has room for a refill. A rank it
  // reached fills the tank; then the refill waits for the second match's
  // charge, if there is one.
  EconomyStep fuel{"buy a fuel refill",
                   {At("HangarViewController", "TopBar/FuelButton"),
                    At("FuelDetailsViewController", "Panel/NonFullTank/BuyRefillButton")}};
  // An empty string means that there is something to refill, any other text is the reason why not.
  // It reads the charges when it is called and not when the list is built: 3 of 5 gives an empty
  // string, 5 of 5 gives "the tank is full (5 of 5): nothing to refill".
  fuel.nothingToDo = [](GameInitializer& session) -> std::string {
    const auto& energy = session.cacheCollection().Energy;
    if (!energy) return "the session has no fuel";
    if (energy->Charges() < energy->MaxCharges()) return {};
    return Format("the tank is full ({0} of {1}): nothing to refill", energy->Charges(), energy->MaxCharges());
  };
  // A missing fuel cache counts as a full tank. That leaves three cases: room in the tank puts the
  // refill here, a full tank with a second match puts it behind that match, and a full tank
  // without one keeps it here, marked with the reason it is left out.
  const bool fullTank = !caches.Energy || caches.Energy->Charges() >= caches.Energy->MaxCharges();
  const bool fuelAfterMatch = fullTank && secondMatch;
  // With one match only, a rank reached leaves nothing to refill here; the
  // round's other devices still buy theirs.
  if (fullTank && !secondMatch) fuel.leftOut = "the tank is full: a rank reached in the match filled it";
  // Pushed as a copy, since `fuel` is still written to further down.
  if (!fuelAfterMatch) steps.push_back(fuel);
  if (caches.Player)
    steps.push_back({"change the name",
                     {At("HangarViewController", "TopBar/ChangeNameButton"),
                      At("PlayerProfileViewController", "Main/EditName"),
                      At("ChangeNameViewController", "Panel/Input", RoundName(caches.Player->PlayerId())),
                      At("ChangeNameViewController", "Panel/SubmitButton"),
                      At("PlayerProfileViewController", "TopBar/BackButton")}});
  // The region is chosen first because the flag press takes whatever comes first in the list the
  // picker then shows.
  steps.push_back({"change the flag",
                   {At("HangarViewController", "TopBar/ChangeFlagButton"),
                    At("ChangeFlagViewController", std::string("Panel/Regions/") + kRoundRegion),
                    {"ChangeFlagViewController the region's first flag",
                     [](ViewController* top) -> GameObject* {
                       // Walks the content's children in order and skips those without a visible
                       // button, so the flag need not be known by name.
                       GameObject* content = NodeOn(top, "ChangeFlagViewController", "Panel/Flags/Scroll/Content");
                       if (!content) return nullptr;
                       for (int i = 0; i < content->transform()->childCount(); ++i) {
                         Transform* flag = content->transform()->GetChild(i)->Find("Button");
                         if (flag && Showing(flag->gameObject())) return flag->gameObject();
                       }
                       return nullptr;
                     },
                     {}}}});
  // A quest finished by the backend's developer option, then claimed.
  {
    // Keeps the first unclaimed quest in the cache's order; once an id is set, the later ones no
    // longer replace it.
    std::string quest;
    if (caches.Quests)
      for (const MetagameQuest& q : caches.Quests->quests())
        if (!q.IsClaimed && quest.empty()) quest = q.Id;
    if (quest.empty()) {
      // The step stays in the list without presses and carries its reason, so the round still
      // accounts for the quest.
      steps.push_back({"claim a finished quest", {}});
      steps.back().unplayable = "the player has no open quest";
    } else {
      // The quest can only have been found through the cache, so the cache needs no second null
      // check here. The goal is at least 1: a target of 25 stays 25, a target of 0 becomes 1.
      std::int32_t goal = 1;
      for (const MetagameQuest& q : caches.Quests->quests())
        if (q.Id == quest) goal = std::max(q.TargetScore, 1);
      EconomyStep claim{"claim a finished quest",
                        {{"the hub's quests widget", [](ViewController* top) -> GameObject* {
                            auto* hub = dynamic_cast<HangarViewController*>(top);
                            HangarView* view = hub ? hub->TView() : nullptr;
                            QuestsWidget* widget = view ? view->QuestsWidgetView() : nullptr;
                            if (!widget) return nullptr;
                            // The widget's own node stands in when it has no child called
                            // MainButton.
                            Transform* main = widget->transform()->Find("MainButton");
                            GameObject* node = main ? main->gameObject() : widget->gameObject();
                            return Showing(node) ? node : nullptr;
                          },
                          {}},
                         QuestClaim(), At("QuestsViewController", "TopBar/BackButton")},
                        [quest, goal](GameInitializer& session) {
                          // The score can be set only on the concrete MetagameQuestsRequestor, so
                          // the shared pointer is cast. With any other requestor the cast gives
                          // null and the score stays as it was.
                          const auto& requestors = session.requestorCollection();
                          auto quests = requestors ? std::dynamic_pointer_cast<MetagameQuestsRequestor>(requestors->Quests)
                                                   : nullptr;
                          // No callbacks are passed, so the outcome is not awaited here; it shows
                          // when the quest's claim button appears.
                          if (quests) quests->SetQuestScore(quest, goal, nullptr, nullptr);
                        }};
      steps.push_back(std::move(claim));
    }
  }
  // The rank a clan asks for, given by the backend's developer option, then
  // a clan of the player's own, and out of it again.
  if (caches.Player) {
    // Clan name and tag are cut from the player's round name: "Ace34567890" gives "Wing34567890"
    // and "C90". The round name always has its three leading letters, so both cuts stay within the
    // string even for an empty player id.
    const std::string id = RoundName(caches.Player->PlayerId());
    EconomyStep clan{
        "found a clan and leave it",
        {{"the hub's clan button",
          [](ViewController* top) -> GameObject* {
            // As with the lootbox, the button belongs to a widget of the hub, and either may be
            // missing.
            auto* hub = dynamic_cast<HangarViewController*>(top);
            HangarView* view = hub ? hub->TView() : nullptr;
            ClanWidgetView* widget = view ? view->ClanButton() : nullptr;
            GameObject* node = widget && widget->button.Get() ? widget->button->gameObject() : nullptr;
            return Showing(node) ? node : nullptr;
          },
          {}},
         Typed<JoinClanViewController>("JoinClanViewController create",
                                       [](JoinClanView& view) { return view.createButton.Get(); }),
         Typed<CreateClanViewController>("CreateClanViewController the name",
                                         [](CreateClanView& view) { return view.nameInput.Get(); }, "Wing" + id.substr(3)),
         Typed<CreateClanViewController>("CreateClanViewController the tag",
                                         [](CreateClanView& view) { return view.tagInput.Get(); }, "C" + id.substr(id.size() - 2)),
         Typed<CreateClanViewController>("CreateClanViewController create",
                                         [](CreateClanView& view) { return view.createButton.Get(); }),
         Confirm(), ClanLeave(), ClanLeaveConfirm()},
        [](GameInitializer& session) {
          // A player who already has 500 experience or more is left alone. The caches and
          // requestors come from the session given at the call, and each is checked because it may
          // be absent.
          const auto& player = session.cacheCollection().Player;
          const auto& requestors = session.requestorCollection();
          // The second rank's experience (the data set's clans open there).
          if (player && requestors && requestors->Player && player->XP() < kClanRankXp)
            requestors->Player->ChangeXP(kClanRankXp, nullptr, nullptr);
        }};
    steps.push_back(std::move(clan));
  }
  // Buys nothing: it shows that the board opens from the hub and that its back button leads out
  // again.
  steps.push_back({"open the leaderboards",
                   {At("HangarViewController", "TopBar/RankingButton"),
                    At("LeaderboardViewController", "TopBar/BackButton")}});
  // The free item's press may first drag the strip, so the store has to be in front before it is
  // tried.
  steps.push_back({"claim the free item",
                   {OnHub("the hub's store button", &HangarView::storeButton), FreeItem(),
                    At("StoreViewController", "TopBar/BackButton")}});
  if (secondMatch) {
    // The wait for a match and a whole convoy: far longer than a step of presses.
    EconomyStep match{kSecondMatchStep, {}};
    // This step has no presses; the flag marks it as a match, and it sets a limit of its own.
    match.match = true;
    match.limit = 420.0f;
    steps.push_back(std::move(match));
  }
  // A rank reached in the second match fills the tank again.
  fuel.leftOutWhenNothingToDo = fuelAfterMatch;
  // The refill goes behind the match that is to take a charge. Its check is asked at that point,
  // and if the tank is full again the step is left out instead of failing. This is the last use of
  // `fuel`, so it can be moved.
  if (fuelAfterMatch) steps.push_back(std::move(fuel));
  return steps;
}

}  // namespace cv
