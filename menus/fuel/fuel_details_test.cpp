// The fuel popup driven through the event system: its two layouts, the tank
// fills, the refill price at the player's tier and the refill's outcomes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "app/model/metagame_config_collection.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "menus/fuel/fuel_details_view_controller.h"
#include "menus/fuel/fuel_screens.h"
#include "menus/fuel/testing/scripted_energy_requestor.h"
#include "metagame/data/economy_data.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// The framework's loading overlay and generic popup.
class PopupFactory final : public IBasicViewControllerFactory {
 public:
  std::shared_ptr<IChatViewController> CreateChatViewController() override { return nullptr; }
  std::shared_ptr<ILoadingViewController> CreateLoadingViewController() override {
    return std::make_shared<LoadingViewController>(Templates::Get<LoadingView>("LoadingView"));
  }
  std::shared_ptr<IGenericPopupViewController> CreateGenericPopupViewController() override {
    return std::make_shared<GenericPopupViewController>(Templates::Get<GenericPopupView>("GenericPopupView"));
  }
  std::shared_ptr<IQuickMessageViewController> CreateQuickMessage() override { return nullptr; }
};

// Views are instantiated from templates, hence the "(Clone)" suffix in the paths.
constexpr const char* kView = "FuelDetailsView(Clone)";
std::string Path(const std::string& rest) { return std::string(kView) + "/" + rest; }
// False means either hidden or absent. Activity is checked through the whole hierarchy, so a child
// of a switched-off layout counts as hidden too.
bool Shown(const std::string& rest) {
  GameObject* node = UiDriver::Find(Path(rest));
  return node && node->activeInHierarchy();
}

class FuelDetailsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Time stands still at this instant until a test calls Set, which makes the countdown
    // repeatable.
    clock = std::make_unique<FixedTrustedClock>(DateTime(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc));
    RegisterFuelViewTemplates();
    LocalizationService::Install(localization);
    // Keys without an entry come back as themselves, which is why other tests compare a message
    // with its key.
    localization->Set("fuelRefillNow", "Refill {0}");
    EnergyConfig energy;
    energy.MaxCharges = 10;
    energy.ChargesPerMatch = 2;
    energy.RefillPurchaseId = "fuel_refill";
    configs.energyData.Load(energy);
    PurchasableItems items;
    Product refill;
    refill.Price.Hard = 20;
    refill.Price.IncreasePerTier = 5;
    items.DirectPurchases.Add("fuel_refill", refill);
    purchasables.Load(items);
    configs.purchasableData.Set(&purchasables);
    // A tier above the first makes the tiered price differ from the base price, so showing the
    // untiered one would fail the test.
    caches.Player->Update([](auto& v) { v.Tier = 3; });
    requestors.Energy = energy_;
  }
  void TearDown() override {
    // The screen is released while the clock and the base fixture still exist.
    screen.reset();
    clock.reset();
    ScreenTest::TearDown();
  }
  // The pending work is run here so that cache observers have been told before the test goes on.
  // NextFreeChargeAt is left alone, so a test may set it first.
  void SetCharges(int charges) {
    caches.Energy->Update([charges](auto& v) {
      v.Charges = charges;
      v.MaxCharges = 10;
    });
    mainThread.RunPending();
  }
  void Open() {
    screen = Make();
    wireframe.PresentViewController(screen);
    // Long enough for the presentation to finish before the test reads or taps anything.
    Seconds(0.6);
  }
  // The popup presented over another fuel popup as the root; returns the root.
  std::shared_ptr<FuelDetailsViewController> OpenOverAnother() {
    // An accepted or dismissed popup needs a presenter to close it, and the root lets a test watch
    // that happen. Both views have the same name, so the upper one is found under the root with
    // the view name twice in the path.
    auto root = Make();
    wireframe.PresentViewController(root);
    screen = Make();
    root->PresentViewController(screen);
    Seconds(0.6);
    return root;
  }
  std::shared_ptr<FuelDetailsViewController> Make() {
    return std::make_shared<FuelDetailsViewController>(Templates::Get<FuelDetailsView>("FuelDetailsView"), &factory,
                                                       caches.Collection(), requestors, &configs);
  }
  FuelTankView* Tank(const std::string& path) { return UiDriver::Find(Path(path))->GetComponent<FuelTankView>(); }
  float Fill(const std::string& path, const char* image) {
    FuelTankView* tank = Tank(path);
    // Any name other than "fill" selects the blinking image.
    const Ref<Image>& ref = std::string(image) == "fill" ? tank->fuelFillImage : tank->fuelBlinkingFillImage;
    return ref->fillAmount();
  }

  void ExpectNoPlainBoxes(const std::string& state);

  std::unique_ptr<FixedTrustedClock> clock;
  ManualMainThread mainThread;
  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  MetagameConfigCollection configs;
  PurchasableData purchasables;
  InMemoryCacheCollection caches;
  std::shared_ptr<ScriptedEnergyRequestor> energy_ = std::make_shared<ScriptedEnergyRequestor>();
  MetagameRequestorCollection requestors;
  PopupFactory factory;
  // Declared after factory because members are initialised in declaration order and the wireframe
  // is built from it.
  SceneWireframe wireframe{factory};
  std::shared_ptr<FuelDetailsViewController> screen;
};

TEST_F(FuelDetailsTest, AFullTankShowsNoCountdown) {
  localization->Set("fullFuelNotification", "Your tank is full.");
  SetCharges(10);
  Open();
  EXPECT_TRUE(Shown("Panel/FullTank"));
  EXPECT_FALSE(Shown("Panel/NonFullTank"));
  EXPECT_FALSE(Shown("Panel/NonFullTank/TimeUntilFreeFuel"));
  // All 10 of 10 charges fill the tank, which leaves no next charge to blink.
  EXPECT_FLOAT_EQ(Fill("Panel/FullTank/Tank", "fill"), 1.0f);
  EXPECT_FLOAT_EQ(Fill("Panel/FullTank/Tank", "blinking"), 0.0f);
  // It says the tank is full, and offers no refill.
  ASSERT_TRUE(Shown("Panel/FullTank/Message"));
  EXPECT_EQ(UiDriver::Find(Path("Panel/FullTank/Message"))->GetComponent<Text>()->text(), "Your tank is full.");
  EXPECT_FALSE(Shown("Panel/NonFullTank/BuyRefillButton"));
  ExpectNoPlainBoxes("a full tank");
}

// Every drawn light image of the popup has its art: a sprite-less image draws
// as a box of its colour, which is a plain white box unless it was made dark.
void FuelDetailsTest::ExpectNoPlainBoxes(const std::string& state) {
  for (Image* image : UiDriver::Find(Path("Panel"))->GetComponentsInChildren<Image>()) {
    // Hidden and fully transparent images cannot be seen, and a filled image with an amount of 0
    // draws nothing, so neither needs art.
    if (!image->gameObject()->activeInHierarchy() || image->color().a == 0.0f) continue;
    if (image->type == Image::Type::Filled && image->fillAmount() == 0.0f) continue;
    const Color c = image->color();
    // Light means that all three channels reach 0.5. White, with a minimum of 1, is checked; a
    // dark (0.1, 0.14, 0.22), with a minimum of 0.1, may go without a sprite.
    if (image->sprite() == nullptr && std::min({c.r, c.g, c.b}) < 0.5f) continue;
    EXPECT_NE(image->sprite(), nullptr) << state << ": " << image->gameObject()->name() << " is a plain box";
  }
}

TEST_F(FuelDetailsTest, ThePlayersTankShowsItsChargesAndTheNextOne) {
  struct Case {
    int charges;
    float fill, blinking;
  };
  // The blinking image reaches one charge further than the fill: 3 of 10 gives 0.3 and (3 + 1) /
  // 10 = 0.4. The case of 9 covers the top edge, where the next charge completes the tank at 1.0.
  for (const Case& c : {Case{3, 0.3f, 0.4f}, Case{9, 0.9f, 1.0f}}) {
    SetCharges(c.charges);
    Open();
    EXPECT_TRUE(Shown("Panel/NonFullTank"));
    EXPECT_FLOAT_EQ(Fill("Panel/NonFullTank/PlayerTank", "fill"), c.fill) << c.charges;
    EXPECT_FLOAT_EQ(Fill("Panel/NonFullTank/PlayerTank", "blinking"), c.blinking) << c.charges;
    ExpectNoPlainBoxes("a tank of " + std::to_string(c.charges));
    // Takes this popup away before the next case, so that the fixed path finds the new one.
    wireframe.PresentViewController(nullptr);
    Frames(1);
  }
}

TEST_F(FuelDetailsTest, TheCountdownFollowsTheTrustedClockEveryFrame) {
  localization->Set("fuelNextSlotRefill", "next in {0}");
  const DateTime start(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);
  // Set before SetCharges, whose pending run then delivers both changes before the popup opens.
  caches.Energy->Update([&start](auto& v) { v.NextFreeChargeAt = start.AddMinutes(10); });
  SetCharges(3);
  Open();
  auto text = [this] { return UiDriver::Find(Path("Panel/NonFullTank/TimeUntilFreeFuel"))->GetComponent<Text>()->text(); };
  const std::string before = text();
  // Checks the prefix alone, leaving the format of the time itself open.
  EXPECT_EQ(before.rfind("next in ", 0), 0u) << before;
  // Ten minutes left become six without any cache update, so only a redraw from the clock can
  // change the text.
  clock->Set(start.AddMinutes(4));
  Frames(1);
  EXPECT_NE(text(), before) << "redrawn on the next frame, with no cache change";
}

TEST_F(FuelDetailsTest, TheOfferShowsTheTieredPriceTheRequestorCharges) {
  SetCharges(3);
  Open();
  // A base of 20 plus 5 for each of the two tiers above the first gives 20 + 2 * 5 = 30 at tier 3.
  EXPECT_EQ(screen->RefillPrice(), 30);
  const std::string amount = UiDriver::Find(Path("Panel/NonFullTank/BuyRefillButton/Amount"))
                                 ->GetComponent<Text>()->text();
  // The leading space rules out a longer number that merely ends in 30, such as 130.
  EXPECT_NE(amount.find(" 30"), std::string::npos) << amount;
  EXPECT_EQ(amount.rfind("Refill ", 0), 0u) << amount;
}

TEST_F(FuelDetailsTest, ARefillProductMissingFromTheCatalogueHidesTheOffer) {
  // Works on a copy of the loaded settings, so only the product id differs when it is loaded
  // again, before the popup opens.
  EnergyConfig energy = configs.energyData.RemoteConfig();
  energy.RefillPurchaseId = "no_such_product";
  configs.energyData.Load(energy);
  SetCharges(3);
  Open();
  EXPECT_TRUE(Shown("Panel/NonFullTank"));
  EXPECT_FALSE(Shown("Panel/NonFullTank/BuyRefillButton"));
  EXPECT_TRUE(console->Contains("[FuelDetailsViewController] No refill product no_such_product"));
}

TEST_F(FuelDetailsTest, ARefusedRefillExplainsWhyAndKeepsThePopup) {
  struct Case {
    const char* code;
    const char* text;
  };
  // One code has a message of its own; the other stands for the codes that fall back to the
  // general text.
  for (const Case& c : {Case{"CV-CURR-000", "notEnoughDiamonds"}, Case{"CV-500", "unexpectedErrorMessage"}}) {
    SetCharges(3);
    Open();
    energy_->code = c.code;
    ASSERT_TRUE(UiDriver::Click(Path("Panel/NonFullTank/BuyRefillButton")));
    // No frame passes between the tap and this check, so the scripted refusal has to be answered
    // within the click.
    ASSERT_TRUE(screen->IsPresentingViewController()) << c.code;
    EXPECT_EQ(UiDriver::Find(Path("GenericPopupView(Clone)/Panel/Message"))->GetComponent<Text>()->text(), c.text);
    // The message popup gets time to finish appearing before its button is tapped, and then to
    // finish closing.
    Seconds(0.6);
    ASSERT_TRUE(UiDriver::Click(Path("GenericPopupView(Clone)/Panel/OneButton/Button")));
    Seconds(0.6);
    EXPECT_FALSE(screen->IsPresentingViewController());
    EXPECT_TRUE(Shown("Panel/NonFullTank")) << "the fuel popup stays";
    wireframe.PresentViewController(nullptr);
    Frames(1);
  }
}

TEST_F(FuelDetailsTest, TheRefillButtonIsBlockedWhileItsRequestRuns) {
  SetCharges(3);
  Open();
  // The requestor keeps its answer back until Answer is called, which holds the request open for
  // the taps below.
  energy_->hold = true;
  energy_->code = "CV-500";
  const std::string buy = Path("Panel/NonFullTank/BuyRefillButton");
  ASSERT_TRUE(UiDriver::Click(buy));
  UiDriver::Click(buy);
  // Called directly, past the button, so the screen's own guard is tested as well as the disabled
  // button.
  screen->HandleBuyRefill();
  EXPECT_EQ(energy_->calls, 1) << "a second tap would pay twice";
  EXPECT_FALSE(screen->TView()->buyRefillButton->interactable());
  energy_->Answer();
  EXPECT_TRUE(screen->TView()->buyRefillButton->interactable()) << "the refusal unblocks it";
  // The refusal's message lies over the fuel popup and has to be closed before the refill button
  // can be tapped again.
  Seconds(0.6);
  ASSERT_TRUE(UiDriver::Click(Path("GenericPopupView(Clone)/Panel/OneButton/Button")));
  Seconds(0.6);
  energy_->code = "";
  ASSERT_TRUE(UiDriver::Click(buy));
  // Going from 1 to 2 shows that a refusal leaves no block behind and that a new request really
  // starts.
  EXPECT_EQ(energy_->calls, 2);
  energy_->Answer();
  EXPECT_TRUE(screen->TView()->buyRefillButton->interactable());
}

TEST_F(FuelDetailsTest, AnAcceptedRefillClosesThePopupWithItsFade) {
  SetCharges(3);
  auto root = OpenOverAnother();
  ASSERT_TRUE(UiDriver::Click(Path("FuelDetailsView(Clone)/Panel/NonFullTank/BuyRefillButton")));
  EXPECT_EQ(energy_->calls, 1);
  // The root still counts as presenting right after the acceptance; the flag clears only once the
  // fade has run.
  EXPECT_TRUE(root->IsPresentingViewController()) << "still fading out";
  Seconds(0.6);
  EXPECT_FALSE(root->IsPresentingViewController());
}

TEST_F(FuelDetailsTest, ASetupQueuedBeforeTheDismissalDrawsNothing) {
  SetCharges(3);
  auto root = OpenOverAnother();
  caches.Energy->Update([](auto& v) { v.Charges = 10; });
  mainThread.RunPending();  // the observer queues the setup
  // Dismissed between the two runs, so the setup is already queued and meets a dismissed popup
  // when it is run below.
  root->DismissViewController(screen.get());
  mainThread.RunPending();
  // The layout for 3 charges is still in place. Had the queued setup drawn, 10 charges would have
  // switched to the full tank.
  EXPECT_FALSE(screen->TView()->fullTankView->activeSelf());
  EXPECT_TRUE(screen->TView()->nonFullTankView->activeSelf());
}

}  // namespace
}  // namespace cv
