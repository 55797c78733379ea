// The loadout strip and the consumables inventory, driven by taps through
// the event system over a real consumables cache.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/settings/env_player_prefs.h"
#include "shell/text/localization.h"
#include "app/testing/loading_only_factory.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "menus/inventory/inventory_view_controller.h"
#include "menus/inventory/testing/inventory_fixture.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// The name of the view instance in the scene, which the path helpers below put in front of each
// node path.
constexpr const char* kView = "InventoryView(Clone)";

std::string Path(const std::string& rest) { return std::string(kView) + "/" + rest; }
GameObject* Node(const std::string& rest) { return UiDriver::Find(Path(rest)); }
// A missing node counts as not shown, so a false result cannot tell a hidden node from a misspelt
// path.
bool Shown(const std::string& rest) {
  GameObject* node = Node(rest);
  return node && node->activeInHierarchy();
}
// Unlike Shown, this needs the node and its Text to exist; a wrong path crashes the test.
std::string TextOf(const std::string& rest) { return Node(rest)->GetComponent<Text>()->text(); }

class LoadoutStripTest : public InventoryFixture {};

// An amount of -1 means unlimited and reads "∞". Zero reads "0" and still fills the slot, as only
// SetAllEmpty brings back the empty look. The prefix goes in front of the number, so "x" and 12
// give "x12".
TEST_F(LoadoutStripTest, AmountsReadInfinityForUnlimitedAndKeepTheirPrefix) {
  auto* strip = LoadoutView::AddLoadout("Strip", nullptr, {0, 0}, {360, 140});
  strip->gameObject()->SetActive(true);
  const Consumable& fast = *catalogue.GetById("missile_fast");
  struct Case {
    int amount;
    std::string prefix, expected;
  };
  for (const Case& c : {Case{-1, "", "∞"}, Case{0, "", "0"}, Case{12, "x", "x12"}}) {
    strip->Slots()[0]->SetConsumable(fast, c.amount, c.prefix);
    EXPECT_EQ(strip->Slots()[0]->amountText->text(), c.expected) << c.amount;
    EXPECT_TRUE(strip->Slots()[0]->groupSelected->activeSelf());
    EXPECT_FALSE(strip->Slots()[0]->groupEmpty->activeSelf());
  }
  strip->SetAllEmpty();
  EXPECT_TRUE(strip->Slots()[0]->groupEmpty->activeSelf());
}

TEST_F(LoadoutStripTest, SelectingOutsideTheStripDimsEverySlotAndSelectsNone) {
  auto* strip = LoadoutView::AddLoadout("Strip", nullptr, {0, 0}, {360, 140});
  strip->gameObject()->SetActive(true);
  // Selecting slot 1 first gives the next call something to undo: an opaque slot with its remove
  // button showing.
  strip->SelectItem(1);
  EXPECT_FLOAT_EQ(strip->Slots()[1]->Alpha(), 1.0f);
  EXPECT_TRUE(strip->Slots()[1]->removeButton->gameObject()->activeSelf());
  // Index 3 matches no slot, so each one ends at alpha 0.25 without remove button or selection
  // mark.
  strip->SelectItem(3);
  for (const auto& slot : strip->Slots()) {
    EXPECT_FLOAT_EQ(slot->Alpha(), 0.25f);
    EXPECT_FALSE(slot->removeButton->gameObject()->activeSelf());
    EXPECT_FALSE(slot->selectedFeedbackImage->gameObject()->activeSelf());
  }
}

// The remove button lies inside the slot, so one tap could also count as a click on the slot.
// ElementsAre accepts exactly one event, "remove2", and so fails on an extra click as well as on a
// wrong index.
TEST_F(InventoryFixture, ARemoveTapOnSlotTwoRaisesOnlyItsRemoveEvent) {
  Own({{"missile_fast", 3}, {"missile_strong", 3}, {"missile_tracking", 3}});
  Equip({"missile_fast", "missile_strong", "missile_tracking"}, {}, {});
  LoadingOnlyFactory factory;
  SceneWireframe wireframe(factory);
  auto screen = std::make_shared<InventoryViewController>(Templates::Get<InventoryView>("InventoryView"), Caches(),
                                                          &configs, MetagameRequestorCollection{}, &catalogue);
  // Puts slot 2 in focus before the popup opens, since a slot shows its remove button while it is
  // selected.
  screen->ShowMissiles(2);
  wireframe.PresentViewController(screen);
  Seconds(0.6);
  LoadoutView* strip = screen->TView()->MissilesLoadout();
  std::vector<std::string> raised;
  // The listeners are added once the popup is open, so only events from the tap below are
  // recorded.
  strip->OnSlotClicked.Add([&](int i) { raised.push_back("click" + std::to_string(i)); });
  strip->OnSlotRemoveClicked.Add([&](int i) { raised.push_back("remove" + std::to_string(i)); });
  ASSERT_TRUE(UiDriver::Click(Path("MissilesLoadout/Slot2/RemoveButton")));
  EXPECT_THAT(raised, ::testing::ElementsAre("remove2"));
}

class InventoryTest : public InventoryFixture {
 protected:
  // Opens the popup with the given slot of one category in focus. The counter is attached before
  // the Show call, so that first focus is counted too and tests start with `updates` at 1.
  void Open(ConsumableType type, int index) {
    screen = std::make_shared<InventoryViewController>(Templates::Get<InventoryView>("InventoryView"), Caches(),
                                                       &configs, MetagameRequestorCollection{}, &catalogue);
    screen->OnUpdateView.Add([this] { ++updates; });
    if (type == ConsumableType::Missile) screen->ShowMissiles(index);
    if (type == ConsumableType::Countermeasure) screen->ShowCountermeasures(index);
    if (type == ConsumableType::Enhancement) screen->ShowEnhancements(index);
    wireframe.PresentViewController(screen);
    Seconds(0.6);
  }
  // Grid cells are named after the consumable's id. The lookup does not check for null, so the id
  // must be in the category on show.
  LoadoutSlotView* Cell(const std::string& id) { return Node("Grid/" + id)->GetComponent<LoadoutSlotView>(); }
  LoadoutSlotView* StripSlot(const std::string& strip, int i) {
    return Node(strip + "/Slot" + std::to_string(i))->GetComponent<LoadoutSlotView>();
  }
  bool Marked(LoadoutSlotView* slot) { return slot->selectedFeedbackImage->gameObject()->activeSelf(); }

  // Must be declared before the wireframe, which is built from it; members are initialised in
  // order of declaration.
  LoadingOnlyFactory factory;
  SceneWireframe wireframe{factory};
  std::shared_ptr<InventoryViewController> screen;
  int updates = 0;
};

// One missile is equipped, so slot 2 is empty and the focus falls back to slot 0. The grid still
// has four cells with only one missile owned, which shows that it is not limited to owned items.
TEST_F(InventoryTest, AnEmptySlotFocusesSlotZeroAndTheItemInFocusChangesNothing) {
  Own({{"missile_strong", 2}});
  Equip({"missile_strong"}, {}, {});
  localization->Set("missiles", "Missiles");
  Open(ConsumableType::Missile, 2);
  EXPECT_EQ(screen->SelectedItemId(), "missile_strong");
  EXPECT_EQ(screen->SelectedLoadoutIndex(), 0);
  EXPECT_EQ(updates, 1);
  // The localized text is "Missiles"; the view puts it in upper case.
  EXPECT_EQ(TextOf("InventoryTitle"), "MISSILES");
  EXPECT_EQ(screen->InventorySlots().size(), 4u);

  ASSERT_TRUE(UiDriver::Click(Path("MissilesLoadout/Slot0/SelectButton")));
  EXPECT_EQ(updates, 1) << "the slot of the item in focus";

  // An empty category puts its first consumable in focus.
  ASSERT_TRUE(UiDriver::Click(Path("EnhancementsLoadout/Slot1/SelectButton")));
  EXPECT_EQ(screen->SelectedItemId(), "enh_attack");
  EXPECT_EQ(screen->CurrentSelectionConsumableType(), ConsumableType::Enhancement);
  EXPECT_EQ(updates, 2);
  // The old cells are looked up a frame later, so the test does not demand that they vanish within
  // the tap itself.
  Frames(1);
  EXPECT_EQ(Node("Grid/missile_fast"), nullptr) << "the old grid is gone";
  // The strip of the category in focus is opaque and the one just left is dimmed.
  EXPECT_FLOAT_EQ(screen->TView()->MissilesLoadout()->canvasGroup->alpha(), 0.25f);
  EXPECT_FLOAT_EQ(screen->TView()->EnhancementsLoadout()->canvasGroup->alpha(), 1.0f);
}

TEST_F(InventoryTest, AnItemOwnedZeroTimesIsDimmedAndCannotBeSelected) {
  Own({{"missile_fast", 0}, {"missile_strong", 5}});
  Open(ConsumableType::Missile, 0);
  EXPECT_FLOAT_EQ(Cell("missile_fast")->Alpha(), 0.25f);
  EXPECT_FLOAT_EQ(Cell("missile_strong")->Alpha(), 1.0f);
  EXPECT_FALSE(Shown("SelectButton"));
  // Brings the select button up first, so the next tap has to hide it; otherwise the last checks
  // could pass on a button that was hidden all along.
  ASSERT_TRUE(UiDriver::Click(Path("Grid/missile_strong/SelectButton")));
  EXPECT_TRUE(Shown("SelectButton"));
  ASSERT_TRUE(UiDriver::Click(Path("Grid/missile_fast/SelectButton")));
  EXPECT_FALSE(Shown("SelectButton"));
  EXPECT_FALSE(Shown("SelectedButton"));
}

// Owning 12 shows the two amounts apart: after the opening focus the strip and the details read 4,
// while the grid cell reads 12. A tap on the cell then changes the details to 12.
TEST_F(InventoryTest, AmountsAreCappedAfterAFocusAndUncappedAfterAGridTap) {
  localization->Set("amountInInventory", "owned {0}");
  Own({{"missile_fast", 12}});
  Equip({"missile_fast"}, {}, {});
  Open(ConsumableType::Missile, 0);
  RunPosted();
  EXPECT_EQ(StripSlot("MissilesLoadout", 0)->amountText->text(), "4");
  EXPECT_EQ(TextOf("ItemAmount"), "owned 4");
  EXPECT_EQ(Cell("missile_fast")->amountText->text(), "12");
  ASSERT_TRUE(UiDriver::Click(Path("Grid/missile_fast/SelectButton")));
  EXPECT_EQ(TextOf("ItemAmount"), "owned 12");
  EXPECT_TRUE(Shown("SelectedButton")) << "equipped, room left";
  EXPECT_FALSE(Marked(StripSlot("MissilesLoadout", 1))) << "an equipped item marks no strip slot";
}

// Three enhancements fill the loadout. The fourth is owned once, so the missing select button
// comes from the lack of room and not from an amount of zero.
TEST_F(InventoryTest, AFullCategoryOffersNeitherSelectNorASlotMark) {
  Own({{"enh_attack", 1}, {"enh_defense", 1}, {"enh_heal", 1}, {"enh_speed", 1}});
  Equip({}, {}, {"enh_attack", "enh_defense", "enh_heal"});
  Open(ConsumableType::Enhancement, 0);
  ASSERT_TRUE(UiDriver::Click(Path("Grid/enh_speed/SelectButton")));
  EXPECT_FALSE(Shown("SelectButton"));
  EXPECT_FALSE(Shown("SelectedButton"));
  // Slot 0 keeps the focus mark; no slot is marked for the newcomer.
  EXPECT_FALSE(Marked(StripSlot("EnhancementsLoadout", 1)));
  EXPECT_FALSE(Marked(StripSlot("EnhancementsLoadout", 2)));
  EXPECT_TRUE(Marked(Cell("enh_speed")));
  // An equipped one in a full loadout: no selected button either.
  ASSERT_TRUE(UiDriver::Click(Path("Grid/enh_heal/SelectButton")));
  EXPECT_FALSE(Shown("SelectedButton"));
}

TEST_F(InventoryTest, AGridTapAndSelectFillTheNextSlotAndTheSettingsStore) {
  Own({{"flare", 3}, {"chaff", 7}});
  Equip({}, {"flare"}, {});
  Open(ConsumableType::Countermeasure, 0);
  ASSERT_TRUE(UiDriver::Click(Path("Grid/chaff/SelectButton")));
  // Flare holds slot 0, so slot 1 is marked before anything is equipped.
  EXPECT_TRUE(Marked(StripSlot("CountermeasuresLoadout", 1))) << "the slot it would go into";
  ASSERT_TRUE(Shown("SelectButton"));
  ASSERT_TRUE(UiDriver::Click(Path("SelectButton")));
  // The new id goes after the existing one, and the cache and the stored settings must agree on
  // that order.
  EXPECT_EQ(consumables->CountermeasureLoadout(), (Ids{"flare", "chaff"}));
  EXPECT_EQ(EnvPlayerPrefs::ConsumableLoadouts()->Countermeasures, (Ids{"flare", "chaff"}));
  EXPECT_FALSE(Shown("SelectButton"));
  EXPECT_TRUE(Shown("SelectedButton"));
  RunPosted();
  // Seven are owned but the strip reads 5, as it shows the capped amount.
  EXPECT_EQ(StripSlot("CountermeasuresLoadout", 1)->amountText->text(), "5");
  EXPECT_TRUE(StripSlot("CountermeasuresLoadout", 1)->groupSelected->activeSelf());
}

// Removing an item leaves no gap: missile_strong moves from slot 1 to slot 0, which then reads its
// amount of 3, and slot 1 turns empty.
TEST_F(InventoryTest, RemovingSlotZeroOfTwoMovesTheSecondUp) {
  Own({{"missile_fast", 2}, {"missile_strong", 3}});
  Equip({"missile_fast", "missile_strong"}, {}, {});
  Open(ConsumableType::Missile, 0);
  ASSERT_TRUE(UiDriver::Click(Path("MissilesLoadout/Slot0/RemoveButton")));
  RunPosted();
  EXPECT_EQ(consumables->MissileLoadout(), (Ids{"missile_strong"}));
  EXPECT_EQ(StripSlot("MissilesLoadout", 0)->amountText->text(), "3");
  EXPECT_TRUE(StripSlot("MissilesLoadout", 1)->groupEmpty->activeSelf());
}

TEST_F(InventoryTest, ACategoryWithoutConsumablesShowsAnEmptyGridAndNoDetails) {
  std::erase_if(catalogue.consumables, [](const Consumable& c) { return c.type == ConsumableType::Countermeasure; });
  // Run again because the erase above changed the list of consumables directly.
  catalogue.Initialize();
  Own({{"missile_fast", 2}});
  // Starting on missiles fills the grid first, so the switch to the empty category has old cells
  // to clear.
  Open(ConsumableType::Missile, 0);
  ASSERT_TRUE(UiDriver::Click(Path("CountermeasuresLoadout/Slot0/SelectButton")));
  Frames(1);
  EXPECT_TRUE(screen->InventorySlots().empty());
  EXPECT_EQ(Node("Grid/missile_fast"), nullptr);
  EXPECT_EQ(TextOf("ItemTitle"), "");
  EXPECT_FALSE(Shown("SelectButton"));
  EXPECT_FALSE(Shown("SelectedButton"));
}

TEST_F(InventoryTest, CloseDismissesThePopupAndItsSubscriptions) {
  Own({{"missile_fast", 2}});
  // The parent is a second inventory popup, which stays open while the one above it closes.
  auto parent = std::make_shared<InventoryViewController>(Templates::Get<InventoryView>("InventoryView"), Caches(),
                                                          &configs, MetagameRequestorCollection{}, &catalogue);
  wireframe.PresentViewController(parent);
  screen = std::make_shared<InventoryViewController>(Templates::Get<InventoryView>("InventoryView"), Caches(),
                                                     &configs, MetagameRequestorCollection{}, &catalogue);
  screen->ShowMissiles(0);
  int dismissed = 0;
  screen->AfterDismiss.Add([&] { ++dismissed; });
  parent->PresentViewController(screen);
  Seconds(0.6);
  // Counted with both popups open, so a drop of exactly one shows that the closed popup
  // unsubscribed and its parent did not.
  const std::size_t observers = consumables->ObserverCount();
  // Path already adds the view's name, so it appears twice here: the child's view sits under the
  // parent's. A plain "BackButton" would name the parent's own button.
  ASSERT_TRUE(UiDriver::Click(Path("InventoryView(Clone)/BackButton")));
  Seconds(0.6);
  EXPECT_EQ(dismissed, 1);
  EXPECT_FALSE(parent->IsPresentingViewController());
  EXPECT_EQ(consumables->ObserverCount(), observers - 1);
}

}  // namespace
}  // namespace cv
