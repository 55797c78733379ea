/*
 * Runs the shelf inside the built hangar scene, from cache changes to visors, models, countdowns
 * and clicks. A test changes a cache through HoldBoxes or Deliver, and the shelf reacts on Inject
 * or, once it observes, on Notify. Clicks are made at projected screen points, so camera,
 * raycaster and colliders all take part, and the camera must first be moved before the shelf.
 */
#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "shell/text/format_utils.h"
#include "hangar/scene/hangar_scene.h"
#include "hangar/scene/testing/hangar_scene_fixture.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using State = LootboxSlot::State;

class LootboxShelfTest : public HangarSceneTest {
 protected:
  LootboxSlot* Slot(int i) const { return shelf->slots[static_cast<std::size_t>(i)].Get(); }
  // Reads the state back from the active plate. Empty is also the answer when no plate is active,
  // so VisorsShown is needed to tell the two apart.
  static State Visor(const LootboxSlot* slot) {
    if (slot->unlockLabel->activeSelf()) return State::Locked;
    if (slot->timeRemainingLabel->activeSelf()) return State::PendingDelivery;
    if (slot->openLabel->activeSelf()) return State::Unlocked;
    return State::Empty;
  }
  static int VisorsShown(const LootboxSlot* slot) {
    return slot->emptyLabel->activeSelf() + slot->unlockLabel->activeSelf() + slot->timeRemainingLabel->activeSelf() +
           slot->openLabel->activeSelf();
  }
  // The model's template name, "" without one.
  static std::string Model(const LootboxSlot* slot) {
    return slot->currentBoxModel ? slot->currentBoxModel->name() : std::string();
  }
  // Changes the deliveries cache alone. The shelf shows the result at its next lootbox update or
  // Inject.
  void Deliver(const std::string& boxId, bool claimable, TimeSpan remaining = TimeSpan::FromHours(1)) {
    caches.PendingDeliveries->Update([&](PendingDeliveriesValues& v) {
      MetagamePendingDelivery d;
      d.ItemType = "lootbox";
      d.ItemId = boxId;
      d.CreatedAt = kNow;
      d.ReadyAt = kNow + remaining;
      d.IsClaimable = claimable;
      v.PendingDeliveries[boxId] = d;
    });
  }
  void Inject() { hangar->Inject(caches.Collection(), catalogue.get()); }
  // Puts the camera before the shelf, where the lootbox inventory screen has it.
  void LookAtTheShelf() {
    // The second that follows gives the camera time to arrive; until then slots would project to
    // the wrong screen points.
    focus->ChangeFocusToLootboxInventory();
    Seconds(1);
  }
  Vector2 SlotOnScreen(int i) const { return ScreenPointOf(Slot(i)->transform()->position()); }
};

// One box per case: box0 has no delivery and is locked, box1 has 90 minutes left and is pending,
// box2 is claimable and is unlocked. The two slots left over are empty.
TEST_F(LootboxShelfTest, SlotsShowTheHeldBoxesWithVisorsByDeliveryState) {
  HoldBoxes({&LootboxQuality::Gold, &LootboxQuality::Silver, &LootboxQuality::Bronze});
  Deliver("box1", false, TimeSpan::FromMinutes(90));
  Deliver("box2", true);
  Inject();
  const State expected[] = {State::Locked, State::PendingDelivery, State::Unlocked, State::Empty, State::Empty};
  const char* models[] = {"HangarLootboxGold", "HangarLootboxSilver", "HangarLootboxBronze", "", ""};
  for (int i = 0; i < HangarScene::SlotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Visor(Slot(i)), expected[i]);
    EXPECT_EQ(VisorsShown(Slot(i)), 1);
    // A prefix test, so an instance may carry more than the template's name. An empty string is a
    // prefix of any name, hence the separate check for emptiness on the next line.
    EXPECT_EQ(Model(Slot(i)).rfind(models[i], 0), 0u) << Model(Slot(i));
    EXPECT_EQ(Model(Slot(i)).empty(), *models[i] == '\0');
  }
  EXPECT_EQ(Slot(1)->currentQuality, &LootboxQuality::Silver);
  EXPECT_EQ(Slot(1)->currentBoxModel->transform()->parent(), Slot(1)->boxPosition.Get());
  ASSERT_TRUE(Slot(1)->DeliveryTimeRemaining);
  EXPECT_EQ(Slot(1)->DeliveryTimeRemaining(), TimeSpan::FromMinutes(90));
  // A locked box has nothing to count down, so its callback stays unset.
  EXPECT_FALSE(Slot(0)->DeliveryTimeRemaining);
  EXPECT_EQ(Slot(3)->currentQuality, nullptr);
}

// Six boxes for five slots: the silver one at index 4 takes the last slot and the diamond one at
// index 5 appears nowhere.
TEST_F(LootboxShelfTest, BoxesBeyondTheSlotsAreNotShown) {
  Inject();
  HoldBoxes({&LootboxQuality::Bronze, &LootboxQuality::Bronze, &LootboxQuality::Bronze, &LootboxQuality::Bronze,
             &LootboxQuality::Silver, &LootboxQuality::Diamond});
  Notify();
  EXPECT_EQ(Slot(4)->currentQuality, &LootboxQuality::Silver);
  for (int i = 0; i < HangarScene::SlotCount; ++i) EXPECT_NE(Slot(i)->currentQuality, &LootboxQuality::Diamond);
}

TEST_F(LootboxShelfTest, ModelsAreKeptWhileTheQualityStaysAndMadeAgainWhenABoxReturns) {
  Inject();
  HoldBoxes({&LootboxQuality::Gold, &LootboxQuality::Silver});
  Notify();
  GameObject* gold = Slot(0)->currentBoxModel.Get();
  GameObject* silver = Slot(1)->currentBoxModel.Get();
  ASSERT_TRUE(gold && silver);

  // Other boxes of the same qualities: nothing is made again.
  caches.Lootbox->Update([](LootboxValues& v) {
    // The ids are new but the qualities are the same, which shows that a model is kept by quality
    // and not by box.
    v.lootboxes = {{"other0", &LootboxQuality::Gold}, {"other1", &LootboxQuality::Silver}};
  });
  Notify();
  EXPECT_EQ(Slot(0)->currentBoxModel.Get(), gold);
  EXPECT_EQ(Slot(1)->currentBoxModel.Get(), silver);

  // Opened: the slot empties; a box of the same quality later gets a model again.
  HoldBoxes({});
  Notify();
  // Gives the removed model a frame to be destroyed before the slot is checked.
  Frames(1);
  EXPECT_FALSE(Slot(0)->currentBoxModel);
  EXPECT_EQ(Visor(Slot(0)), State::Empty);
  HoldBoxes({&LootboxQuality::Gold});
  Notify();
  ASSERT_TRUE(Slot(0)->currentBoxModel);
  // The old model is gone by now; its address is merely compared, not followed.
  EXPECT_NE(Slot(0)->currentBoxModel.Get(), gold);
  EXPECT_EQ(Slot(0)->currentQuality, &LootboxQuality::Gold);
}

// Covers two separate conditions: the visor waits for a lootbox change although the delivery is
// already cached, and the text waits for the close-up although the visor already shows the
// countdown plate.
TEST_F(LootboxShelfTest, AnUnlockingBoxSwitchesVisorOnTheNextLootboxChangeAndCountsDownOnlyInCloseUp) {
  HoldBoxes({&LootboxQuality::Gold});
  Inject();
  EXPECT_EQ(Visor(Slot(0)), State::Locked);
  Deliver("box0", false, TimeSpan::FromMinutes(30));
  Notify();
  EXPECT_EQ(Visor(Slot(0)), State::Locked);  // the shelf follows the lootbox cache
  HoldBoxes({&LootboxQuality::Gold});
  Notify();
  EXPECT_EQ(Visor(Slot(0)), State::PendingDelivery);

  shelf->SetupOverview();
  Seconds(1);
  EXPECT_EQ(Slot(0)->timeRemainingText->text(), "");
  shelf->SetupCloseUp();
  Seconds(1);
  EXPECT_EQ(Slot(0)->timeRemainingText->text(), FormatUtils::TimeSpanShort(TimeSpan::FromMinutes(30)));
  // The remaining time follows the clock: 30 minutes less the 10 that have passed leave 20.
  clock->Set(kNow + TimeSpan::FromMinutes(10));
  Seconds(1);
  EXPECT_EQ(Slot(0)->timeRemainingText->text(), FormatUtils::TimeSpanShort(TimeSpan::FromMinutes(20)));
}

TEST_F(LootboxShelfTest, ABoxTheCatalogueDoesNotKnowShowsItsVisorWithoutAModelAndOneError) {
  Inject();
  HoldBoxes({&LootboxQuality::Gold});
  Notify();
  // Drops earlier output, so that the count below covers just the unknown box.
  console->Clear();
  HoldBoxes({&LootboxQuality::Tutorial});
  Notify();
  // The same unknown quality comes a second time; the slot must not report it again.
  HoldBoxes({&LootboxQuality::Tutorial});
  Notify();
  EXPECT_EQ(Visor(Slot(0)), State::Locked);
  EXPECT_FALSE(Slot(0)->currentBoxModel);
  int errors = 0;
  // Each matching line adds one, as true converts to 1.
  for (const auto& line : console->Lines()) errors += line.text.find("[LootboxSlot] No lootbox Tutorial") != std::string::npos;
  EXPECT_EQ(errors, 1);
  // A known quality again brings its model back.
  HoldBoxes({&LootboxQuality::Gold});
  Notify();
  EXPECT_TRUE(Slot(0)->currentBoxModel);
}

// The clicks fall at 0, 50 and 150 ms. The second is within 100 ms of the first and is dropped,
// while the third counts, so the total goes from 1 to 2.
TEST_F(LootboxShelfTest, TwoClicksOnTheShelfWithin100MsRaiseClickedOnce) {
  LookAtTheShelf();
  shelf->SetupOverview();
  int clicks = 0;
  shelf->Clicked().Add([&] { ++clicks; });
  const Vector2 at = SlotOnScreen(2);
  ClickAt(at);
  Frames(1, 0.05);
  ClickAt(at);
  EXPECT_EQ(clicks, 1);
  Frames(2, 0.05);
  // 150 ms after the first click the shelf takes clicks again.
  ClickAt(at);
  EXPECT_EQ(clicks, 2);
}

// The same screen point is clicked in both modes, so the change of receiver comes from Setup and
// not from where the click lands.
TEST_F(LootboxShelfTest, InCloseUpASlotClickRaisesSlotClickedAndTheShelfNoLongerTakesTheRay) {
  LookAtTheShelf();
  int shelfClicks = 0;
  std::vector<int> slotClicks;
  shelf->Clicked().Add([&] { ++shelfClicks; });
  shelf->SlotClicked.Add([&](int i) { slotClicks.push_back(i); });
  // In the overview the shelf's collider meets the ray first.
  shelf->SetupOverview();
  ClickAt(SlotOnScreen(1));
  EXPECT_EQ(shelfClicks, 1);
  EXPECT_TRUE(slotClicks.empty());

  shelf->SetupCloseUp();
  // Disabling the click handler has to take the physics collider away too, or the shelf would
  // still stop the ray.
  EXPECT_FALSE(shelf->clickHandler->collider->collider());
  ClickAt(SlotOnScreen(1));
  EXPECT_EQ(slotClicks, std::vector<int>{1});
  EXPECT_EQ(shelfClicks, 1);
  // A pause well beyond 100 ms keeps the limit on repeated clicks out of this check.
  Seconds(0.25);
  ClickAt(SlotOnScreen(3));
  EXPECT_EQ(slotClicks, (std::vector<int>{1, 3}));
}

// Follows the path used by the menus: the factory is given the caches first, and
// Refresh3DControllers then finds the controller and injects them. The filled slot proves that
// they reached the shelf.
TEST_F(LootboxShelfTest, TheScreenFactoryFindsTheHangarAndHandsItTheCaches) {
  HoldBoxes({&LootboxQuality::Diamond});
  FactoryCatalogues catalogues;
  catalogues.lootboxes = catalogue.get();
  ViewControllerFactory factory(ViewBundle{}, catalogues, nullptr, nullptr, nullptr, nullptr);
  factory.Inject(nullptr, nullptr, caches.Collection(), {}, nullptr, nullptr);
  factory.Refresh3DControllers();
  EXPECT_EQ(factory.hangarController(), static_cast<IHangarController*>(hangar));
  EXPECT_EQ(Slot(0)->currentQuality, &LootboxQuality::Diamond);
  // The lights the inventory screen switches are found on first use.
  hangar->hangarComponent = nullptr;
  // With the wired reference cleared, this has to find the light holder by searching the scene.
  ASSERT_NE(hangar->Hangar3D(), nullptr);
  EXPECT_TRUE(hangar->Hangar3D()->MainLights->activeSelf());
  EXPECT_FALSE(hangar->Hangar3D()->LootboxLights->activeSelf());
}

// Observers are counted after Inject, so the shelf's own is included and exactly one must
// disappear.
TEST_F(LootboxShelfTest, ADestroyedShelfStopsObservingAndLetsGoOfItsSlots) {
  Inject();
  const std::size_t observers = caches.Lootbox->ObserverCount();
  // The single subscriber is the one the shelf added in Start.
  EXPECT_EQ(Slot(0)->Clicked().Count(), 1u);
  // Destroys at once, so that OnDestroy has run before the next line. The slots are children of
  // this object and go with it.
  DestroyImmediate(shelf->gameObject());
  EXPECT_EQ(caches.Lootbox->ObserverCount(), observers - 1);
}

}  // namespace
}  // namespace cv
