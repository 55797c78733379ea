// The top bar's base controller, through small derived screens and the event system.
#include "app/ui/topbar/top_bar_view_controller.h"

#include <gtest/gtest.h>

#include "app/factory/stand_in_screens.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "shell/settings/env_player_prefs.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/recording_requestors.h"
#include "app/testing/screen_test_fixture.h"
#include "app/testing/scripted_metagame_client.h"
#include "shell/text/format_utils.h"
#include "app/ui/templates/view_template.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/graphic.h"
#include "app/testing/counting_app_delegate.h"

namespace cv {
namespace {
using testing::CountingAppDelegate;

// Adds nothing to TopBarView; a type of its own lets the tests register a template holding just
// the bar.
class TestTopBarView : public TopBarView {};

// Counts what reaches its handlers, then does what the base does.
class TestScreen : public TopBarViewControllerImplementation<TestTopBarView> {
 public:
  using TopBarViewControllerImplementation::TopBarViewControllerImplementation;
  // Rises for either currency button and for the store request that follows a confirmed popup,
  // since these share one handler.
  int currencyClicks = 0;
  // Counts the calls, including those where the base presents nothing because a child is already
  // open.
  int leagueChanges = 0;
  using TopBarViewControllerImplementation::HandleNotEnoughCurrency;
  using TopBarViewControllerImplementation::SetupView;

 protected:
  void HandleCurrencyClick() override {
    ++currencyClicks;
    TopBarViewControllerImplementation::HandleCurrencyClick();
  }
  void HandleLeagueChanged() override {
    ++leagueChanges;
    TopBarViewControllerImplementation::HandleLeagueChanged();
  }
};

// The screens that are a button's own target.
class TestProfileScreen final : public TestScreen {
 public:
  using TestScreen::TestScreen;

 protected:
  void HandleNameClick() override {}
};
class TestStoreScreen final : public TestScreen {
 public:
  using TestScreen::TestScreen;

 protected:
  // Still counts the click but stops short of the base, so no store opens on top of the store.
  void HandleCurrencyClick() override { ++currencyClicks; }
};
class TestRanksScreen final : public TestScreen {
 public:
  using TestScreen::TestScreen;

 protected:
  void HandleRanksClick() override {}
};

// Wires a real factory and wireframe to in-memory caches and scripted clients, so a test changes a
// cache value, calls Deliver and reads the widgets. SetUp leaves a known player behind, and the
// expected texts and fills in the tests follow from those values.
class TopBarTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    EnvPlayerPrefs::SetStore(prefs);
    LocalizationService::Install(localization);
    // Reduces the message to two of its arguments with a bar between them, so one comparison
    // checks both the currency colour and the missing amount.
    localization->Set("notEnoughCurrencyMessage", "{1}|{2}");
    // Mixed case on purpose: the bar must show it in capitals, which proves that the title went
    // through localization and its preprocessing.
    localization->Set("testTitle", "Hangar bay");
    // The templates must be registered before the factory is built, because its constructor
    // arguments look them up by name.
    ViewControllerFactory::RegisterStandInTemplates();
    RegisterViewTemplate<TestTopBarView>("TestTopBarView", [](GameObject& root, TestTopBarView& view) {
      view.topBar = AddTopBar("TopBar", root.transform());
    });
    // Two whole periods and five seconds after the league schedule's start at 1,000,000, so the
    // third period is running. It ends at 1,000,000 + 3 * 604,800 - 1 = 2,814,399, the refresh
    // time the first test expects.
    clock = std::make_unique<FixedTrustedClock>(DateTime::FromUnixTimeSeconds(1'000'000 + 604'800 * 2 + 5));
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()), catalogues,
        Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"),
        Templates::Get<View>("QuickMessageView"), &app);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    // The wireframe is built from the factory and the factory needs the wireframe, so the factory
    // receives it here, in a second step. Screens can be created only after this call.
    factory->Inject(client, wireframe.get(), caches.Collection(), requestors.Collection(), &configs, chat);

    leagues.leagues = {LeagueData{"gold", nullptr, "league_gold"}};
    leagues.Initialize();
    std::vector<Rank> ranks(3);
    for (int i = 0; i < 3; ++i) ranks[static_cast<std::size_t>(i)].Id = "r" + std::to_string(i + 1);
    // The second rank starts at 100 XP and the third at 300. A player with 160 XP has therefore
    // covered 60 of the 200 between them.
    ranks[1].XpNeeded = 100;
    ranks[2].XpNeeded = 300;
    configs.rankData.Load(ranks);
    configs.leaguesData.Load({LeagueSchedule{1'000'000, 604'800}});
    caches.Player->Update([this](PlayerValues& v) {
      v.PlayerId = "p-1";
      v.Name = "Maverick";
      v.HardCurrency = 1234567;
      v.SoftCurrency = 0;
      v.XP = 160;
      // Points into the loaded ladder and not at a local copy, so the ranks must be loaded before
      // the player is filled in.
      v.Rank = &configs.rankData.Ranks()[1];
      v.League.TierId = "gold";
      v.League.Division = 2;
    });
    caches.Energy->Update([](EnergyValues& v) {
      v.Charges = 7;
      v.MaxCharges = 10;
    });
    caches.Clan->Update([](ClanValues& v) { v.Tag = "ACE"; });
    // Flushes the notifications of the updates above while no screen is subscribed, so a test's
    // counters start from a quiet state.
    Deliver();
  }
  void TearDown() override {
    // The screen goes first because it keeps plain pointers to the wireframe and the factory. The
    // wireframe follows, since it was built on the factory, and one frame runs while the clock,
    // preferences and localization are still in place.
    if (screen) screen->Destroy();
    screen.reset();
    wireframe.reset();
    factory.reset();
    Frames(1);
    clock.reset();
    // These are process-wide, so they are cleared to keep one test's store and texts out of the
    // next.
    EnvPlayerPrefs::SetStore(nullptr);
    LocalizationService::Install(nullptr);
    ScreenTest::TearDown();
  }

  template <typename S = TestScreen>
  std::shared_ptr<S> Make() {
    // The screen is built but not presented, and the fixture's screen field is untouched. Tests
    // use this for screens they present as children.
    return std::make_shared<S>(Templates::Get<TestTopBarView>("TestTopBarView"), "testTitle", *wireframe, *factory,
                               caches.Collection(), configs, flags, leagues);
  }
  // Presents the screen as the root screen and lets it settle.
  template <typename S = TestScreen>
  std::shared_ptr<S> Show() {
    auto s = Make<S>();
    wireframe->PresentViewController(s);
    Frames(2);
    // Bar, ChildOperation and TearDown work on this field, so they follow the screen shown last.
    screen = s;
    return s;
  }
  TopBar* Bar() const { return screen->TView()->TopBar(); }
  bool Click(const char* button) { return UiDriver::Click((std::string("TopBar/") + button).c_str()); }
  // Takes the button as a pointer to member, so a table can name buttons before any bar exists.
  bool Click(TopBar* bar, Ref<Button> TopBar::*button) { return UiDriver::Click((bar->*button)->gameObject()); }
  std::string ChildOperation() const {
    auto* child = dynamic_cast<StandInViewController*>(screen->PresentedViewController());
    return child ? child->operation() : "";
  }

  // Delivers the cache notifications posted so far, then runs a frame.
  void Deliver() {
    mainThread.RunPending();
    Frames(1);
  }

  ManualMainThread mainThread;
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
  std::unique_ptr<FixedTrustedClock> clock;
  FlagCollection flags;
  LeagueCollection leagues;
  ClanBadgeCollection badges;
  // Holds addresses of the three collections declared just above, which are therefore destroyed
  // after it.
  FactoryCatalogues catalogues{.flags = &flags, .leagues = &leagues, .badges = &badges};
  CountingAppDelegate app;
  std::shared_ptr<ScriptedMetagameClient> client = std::make_shared<ScriptedMetagameClient>();
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  InMemoryCacheCollection caches;
  RecordingRequestorCollection requestors;
  MetagameConfigCollection configs;
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
  std::shared_ptr<TestScreen> screen;
};

TEST_F(TopBarTest, FillsTheBarFromTheCaches) {
  Show();
  TopBar* bar = Bar();
  EXPECT_EQ(bar->viewTitleText->text(), "HANGAR BAY");
  EXPECT_EQ(bar->hardCurrency->text(), FormatUtils::FormatInteger(std::int64_t{1234567}));
  EXPECT_EQ(bar->hardCurrency->text(), "1,234,567");
  EXPECT_EQ(bar->softCurrency->text(), "0");
  // (160 - 100) / (300 - 100)
  EXPECT_FLOAT_EQ(bar->playerRankView->xpFill->transform()->localScale().x, 0.3f);
  EXPECT_EQ(bar->playerLeagueView->leagueNameText->text(), "league_gold II");
  // The last second of the running period, one before the next period begins.
  EXPECT_EQ(bar->playerLeagueView->refreshesAt, DateTime::FromUnixTimeSeconds(1'000'000 + 604'800 * 3 - 1));
  // Fuel 7 of 10: the ten-charge art, 0.7 full, no blinking or glow.
  FuelTankView* tank = bar->fuelTankView;
  EXPECT_EQ(tank->fuelFillImage->sprite(), tank->fullTenChargesSprite);
  EXPECT_FLOAT_EQ(tank->fuelFillImage->fillAmount(), 0.7f);
  EXPECT_FLOAT_EQ(tank->fuelBlinkingFillImage->fillAmount(), 0.0f);
  EXPECT_FLOAT_EQ(tank->fuelGlowFillImage->fillAmount(), 0.0f);

  // A change of the player cache refreshes the whole bar; of the energy cache, the tank.
  caches.Player->Update([this](PlayerValues& v) {
    v.SoftCurrency = 9876;
    v.XP = 5000;
    // With no rank above it the fill stays at its default of 1, however far 5000 XP lies beyond
    // the rank's own 300.
    v.Rank = &configs.rankData.Ranks()[2];  // the highest rank
  });
  caches.Energy->Update([](EnergyValues& v) { v.Charges = 10; });
  Deliver();
  EXPECT_EQ(bar->softCurrency->text(), "9,876");
  EXPECT_FLOAT_EQ(bar->playerRankView->xpFill->transform()->localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(tank->fuelFillImage->fillAmount(), 1.0f);
}

TEST_F(TopBarTest, TwoRanksAtOneXpFillTheBarInsteadOfDividingByZero) {
  std::vector<Rank> ranks(2);
  ranks[0].Id = "r1";
  ranks[1].Id = "r2";
  ranks[0].XpNeeded = 100;
  ranks[1].XpNeeded = 100;
  configs.rankData.Load(ranks);
  // The player must be given a rank from the newly loaded ladder, because the pointer set in SetUp
  // came from the earlier one.
  caches.Player->Update([this](PlayerValues& v) {
    v.XP = 100;
    v.Rank = &configs.rankData.Ranks()[0];
  });
  Show();
  // A next rank exists, but 100 is not greater than 100, so the division is skipped and the fill
  // keeps its default of 1.
  EXPECT_FLOAT_EQ(Bar()->playerRankView->xpFill->transform()->localScale().x, 1.0f);
}

TEST_F(TopBarTest, PresentedAgainAfterADismissalItHoldsOneSubscriptionOfEach) {
  auto s = Show();
  TopBar* bar = Bar();
  // One for each of the bar's eleven buttons.
  EXPECT_EQ(bar->SubscriberCount(), 11u);
  // The counts are taken while the screen is presented and compared by difference, so other
  // observers of the caches do not matter.
  std::size_t playerObservers = caches.Player->ObserverCount();
  std::size_t energyObservers = caches.Energy->ObserverCount();

  // Called directly and not through the wireframe, so the same controller and view can be
  // presented again below.
  s->DismissImplementation();
  EXPECT_EQ(bar->SubscriberCount(), 0u);
  EXPECT_EQ(caches.Player->ObserverCount(), playerObservers - 1);
  EXPECT_EQ(caches.Energy->ObserverCount(), energyObservers - 1);
  // Dismissed: a cache change or a raised bar event reaches nothing of it.
  caches.Player->Update([](PlayerValues& v) { v.SoftCurrency = 55; });
  Deliver();
  EXPECT_EQ(bar->softCurrency->text(), "0");
  // Raises the event itself, which shows that the handler is gone and not merely that the button
  // cannot be clicked.
  bar->OnHardCurrencyButtonClicked.Raise();
  EXPECT_EQ(s->currencyClicks, 0);

  s->PresentImplementation(false);
  Frames(2);
  EXPECT_EQ(bar->SubscriberCount(), 11u);
  // The change made while dismissed appears because presenting fills the bar afresh from the
  // cache.
  EXPECT_EQ(bar->softCurrency->text(), "55");
  EXPECT_TRUE(Click(bar, &TopBar::softCurrencyButton));
  // A subscription left over from the first presentation would make this 2.
  EXPECT_EQ(s->currencyClicks, 1);
  EXPECT_EQ(ChildOperation(), "CreateStoreViewController");
}

TEST_F(TopBarTest, ButtonsOpenTheirScreensAsChildren) {
  struct Case {
    Ref<Button> TopBar::*button;
    const char* operation;
  };
  for (Case c : {Case{&TopBar::settingsButton, "CreateSettingsViewController"},
                 Case{&TopBar::changeNameButton, "CreatePlayerProfileViewController"},
                 Case{&TopBar::changeFlagButton, "CreateChangeFlagViewController"},
                 Case{&TopBar::rankingButton, "CreateLeaderboardViewController"},
                 Case{&TopBar::hardCurrencyButton, "CreateStoreViewController"},
                 Case{&TopBar::fuelButton, "CreateFuelDetailsViewController"},
                 Case{&TopBar::ranksButton, "CreateRanksViewController"},
                 Case{&TopBar::leagueButton, "CreateLeaderboardViewController"}}) {
    SCOPED_TRACE(c.operation);
    // Only the first pass needs to show the screen; later passes reuse it.
    if (!screen) Show();
    ASSERT_TRUE(Click(Bar(), c.button));
    EXPECT_EQ(ChildOperation(), c.operation);
    // A screen holds one child at a time, so this one must go before the next button is tried.
    screen->DismissPresentedViewController();
    Frames(2);
  }
  // The profile opened is the player's own.
  ASSERT_TRUE(Click(Bar(), &TopBar::changeNameButton));
  auto* profile = dynamic_cast<StandInViewController*>(screen->PresentedViewController());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->Argument<std::string>("playerId"), "p-1");
  screen->DismissPresentedViewController();
  Frames(2);

  // Back: the hangar replaces this root screen.
  ASSERT_TRUE(Click(Bar(), &TopBar::backButton));
  Frames(2);
  auto* root = dynamic_cast<StandInViewController*>(wireframe->CurrentViewController().get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->operation(), "CreateHangarViewController");
  // The hangar has taken this screen's place, so the fixture lets go of it and TearDown does not
  // destroy it again.
  screen.reset();
}

TEST_F(TopBarTest, ScreensThatAreAButtonsTargetIgnoreIt) {
  struct Case {
    // A function and not a screen, because each row creates a different type and must do so only
    // when its turn comes.
    std::function<std::shared_ptr<TestScreen>()> show;
    Ref<Button> TopBar::*button;
  };
  for (Case c : {Case{[this] { return Show<TestProfileScreen>(); }, &TopBar::changeNameButton},
                 Case{[this] { return Show<TestStoreScreen>(); }, &TopBar::softCurrencyButton},
                 Case{[this] { return Show<TestRanksScreen>(); }, &TopBar::ranksButton}}) {
    auto s = c.show();
    // The click has to land, otherwise the missing child below would prove nothing about the
    // handler.
    ASSERT_TRUE(Click(Bar(), c.button));
    Frames(1);
    EXPECT_FALSE(s->IsPresentingViewController());
  }
}

TEST_F(TopBarTest, NotEnoughCurrencyAsksForTheMissingAmountAndOpensTheStoreOnceThePopupHasGone) {
  auto s = Show();
  caches.Player->Update([](PlayerValues& v) { v.HardCurrency = 30; });
  Deliver();
  PurchaseInfo price;
  price.Hard = 50;
  s->HandleNotEnoughCurrency(price);
  auto* popup = dynamic_cast<GenericPopupViewController*>(s->PresentedViewController());
  ASSERT_NE(popup, nullptr);
  GenericPopupView* view = popup->TView();
  EXPECT_EQ(view->messageText->text(), "#67D3FF|20");  // hard, 50 - 30
  Frames(8);
  ASSERT_TRUE(UiDriver::Click(view->rightButtonComponent->gameObject()));
  // The store waits for the popup to go, then opens once: no refused second child.
  for (int i = 0; i < 40 && ChildOperation().empty(); ++i) Frames(1);
  // The loop stops after 40 frames, so a store that does not open fails here instead of hanging
  // the test. While the popup is the child, ChildOperation is empty and the loop keeps waiting.
  EXPECT_EQ(ChildOperation(), "CreateStoreViewController");
  EXPECT_EQ(s->currencyClicks, 1);
  // This is logged when a screen is asked to present a second child, which would happen if the
  // store did not wait.
  EXPECT_FALSE(console->Contains("without dismissing presented view controller"));
}

TEST_F(TopBarTest, APendingLeagueResultWaitsForAScreenWithoutAChild) {
  auto s = Show();
  ASSERT_TRUE(Click(Bar(), &TopBar::settingsButton));
  caches.Player->Update([](PlayerValues& v) { v.LeagueChanged = true; });
  Deliver();
  // The handler did run; it presented nothing because the settings screen holds the child's place.
  EXPECT_EQ(s->leagueChanges, 1);
  EXPECT_EQ(ChildOperation(), "CreateSettingsViewController");
  s->DismissPresentedViewController();
  Frames(2);
  // Dismissing the child does not by itself bring up the result. The flag stays set in the cache
  // until something makes the screen look again.
  EXPECT_EQ(ChildOperation(), "");
  // An unrelated player change is enough: it runs SetupView again, which finds LeagueChanged still
  // true and now no child in the way.
  caches.Player->Update([](PlayerValues& v) { v.SoftCurrency = 1; });
  Deliver();
  EXPECT_EQ(ChildOperation(), "CreateLeagueChangeViewController");
}

// A screen with the header fills the screen: over another one it hides that
// one until it goes, and restores only what it hid itself; a popup hides
// nothing.
TEST_F(TopBarTest, AFullScreenScreenHidesTheScreensBelowUntilItGoes) {
  auto root = Show();
  // Looks at the canvas and not at the object's active state, since hiding a screen works on its
  // canvases.
  auto shown = [](const std::shared_ptr<TestScreen>& s) {
    return s->View()->gameObject()->GetComponentInChildren<Canvas>(true)->enabled();
  };
  // Made without Show, so the fixture's screen remains the root, and Bar and TearDown keep acting
  // on that one.
  auto middle = Make();
  root->PresentViewController(middle);
  Frames(2);
  EXPECT_FALSE(shown(root));
  EXPECT_TRUE(shown(middle));
  auto top = Make();
  middle->PresentViewController(top);
  Frames(2);
  EXPECT_FALSE(shown(root));
  EXPECT_FALSE(shown(middle));
  EXPECT_TRUE(shown(top));

  middle->DismissPresentedViewController();
  Frames(2);
  EXPECT_TRUE(shown(middle));
  // The root was already hidden when the top screen came, so the top screen had not recorded it
  // and does not bring it back.
  EXPECT_FALSE(shown(root)) << "the middle screen still covers the root";
  root->DismissPresentedViewController();
  Frames(2);
  EXPECT_TRUE(shown(root));

  // A popup lies over the screen, which stays drawn beneath it.
  ASSERT_TRUE(Click(Bar(), &TopBar::fuelButton));
  EXPECT_EQ(ChildOperation(), "CreateFuelDetailsViewController");
  EXPECT_TRUE(shown(root));
  root->DismissPresentedViewController();
  Frames(2);
}

TEST_F(TopBarTest, ChatOpensTheOverlayAndItsJoinClanOpensOverTheDeepestScreen) {
  auto s = Show();
  ASSERT_TRUE(Click(Bar(), &TopBar::chatButton));
  auto chatVc = wireframe->ChatViewController();
  ASSERT_NE(chatVc, nullptr);
  // Opening the settings with the chat up shows that the overlay does not take the screen's place
  // for a child.
  ASSERT_TRUE(Click(Bar(), &TopBar::settingsButton));
  chatVc->OnJoinClanClicked().Raise();
  auto* settings = s->PresentedViewController();
  ASSERT_NE(settings, nullptr);
  // Looked up under the settings and not under the first screen, which already has a child and
  // could not present another.
  auto* join = dynamic_cast<StandInViewController*>(settings->PresentedViewController());
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->operation(), "CreateJoinClanViewController");
}

TEST_F(TopBarTest, TheBackButtonHighlightShowsItsArrowOnlyWithAText) {
  Show();
  ButtonHighlight* highlight = Bar()->BackButtonHighlight;
  highlight->SetActive(true);
  highlight->Setup("Tap to go back");
  EXPECT_TRUE(highlight->gameObject()->activeInHierarchy());
  EXPECT_EQ(highlight->text->text(), "Tap to go back");
  EXPECT_TRUE(highlight->arrow->activeSelf());
  // An empty text hides the caption and the arrow together, while the highlight object itself is
  // not switched off by this call.
  highlight->Setup("");
  EXPECT_FALSE(highlight->text->gameObject()->activeSelf());
  EXPECT_FALSE(highlight->arrow->activeSelf());
  // One space: the arrow with a blank caption.
  highlight->Setup(" ");
  EXPECT_TRUE(highlight->text->gameObject()->activeSelf());
  EXPECT_TRUE(highlight->arrow->activeSelf());
  highlight->SetActive(false);
  EXPECT_FALSE(highlight->gameObject()->activeInHierarchy());
}

}  // namespace
}  // namespace cv
