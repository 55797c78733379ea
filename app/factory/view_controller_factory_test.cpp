// The screen factory: its table of operations, makers replacing stand-ins,
// the stand-ins with behaviour of their own and the system popups.
#include "app/factory/view_controller_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/factory/stand_in_screens.h"
#include "app/model/in_memory_caches.h"
#include "app/model/in_memory_chat_client.h"
#include "shell/settings/env_player_prefs.h"
#include "app/testing/recording_requestors.h"
#include "app/testing/screen_test_fixture.h"
#include "app/testing/scripted_metagame_client.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "app/testing/counting_app_delegate.h"

namespace cv {
namespace {
using testing::CountingAppDelegate;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class FactoryTest : public ScreenTest {
 protected:
  // Order matters: the templates are registered before the factory is built, because the
  // constructor arguments are themselves looked up by template name.
  void SetUp() override {
    ScreenTest::SetUp();
    // EnvPlayerPrefs is reached through static calls, so the test's own store is put behind it. A
    // value a test writes to prefs is then what a screen reads.
    EnvPlayerPrefs::SetStore(prefs);
    RegisterRatingViewTemplate();
    RegisterRankUpViewTemplate();
    ViewControllerFactory::RegisterStandInTemplates();
    // The bundle covers the names the factory itself lists. The loading, popup and quick message
    // views are passed one by one beside it, and the app delegate comes in here rather than
    // through Inject.
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()), catalogues,
        Templates::Get<LoadingView>("LoadingView"), Templates::Get<GenericPopupView>("GenericPopupView"),
        Templates::Get<View>("QuickMessageView"), &app);
    // Inject is separate from construction and may be called again on the same factory; the hangar
    // restart test does so to swap the client for null.
    factory->Inject(client, nullptr, caches.Collection(), requestors.Collection(), &configs, chat);
  }
  // Undoes SetUp in reverse. The factory goes first and one frame runs while the prefs store is
  // still in place, so nothing in either step meets a null store. The store is static and would
  // otherwise carry over into the next test.
  void TearDown() override {
    factory.reset();
    Frames(1);
    EnvPlayerPrefs::SetStore(nullptr);
    ScreenTest::TearDown();
  }

  // Shared, so that EnvPlayerPrefs and the test work on the same store. GoogleTest builds a new
  // fixture object for each test, so it starts out empty.
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  FlagCollection flags;
  LeagueCollection leagues;
  ClanBadgeCollection badges;
  // Designated initializers must follow the order in which the struct declares its members.
  // Catalogues not named here keep their defaults. The pointers refer to the three members above,
  // which therefore have to stay alive as long as the factory.
  FactoryCatalogues catalogues{.flags = &flags, .leagues = &leagues, .badges = &badges};
  CountingAppDelegate app;
  std::shared_ptr<ScriptedMetagameClient> client = std::make_shared<ScriptedMetagameClient>();
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  InMemoryCacheCollection caches;
  RecordingRequestorCollection requestors;
  MetagameConfigCollection configs;
  // Declared last, so it is destroyed before the members it points to even if TearDown has not
  // reset it.
  std::unique_ptr<ViewControllerFactory> factory;
};

// Keeps the recorded order and any duplicates, since the table below compares whole lists: the
// attachable clan info screen, for one, records "factory" twice.
std::vector<std::string> Names(const StandInViewController& vc) {
  std::vector<std::string> names;
  for (const auto& a : vc.arguments()) names.push_back(a.name);
  return names;
}

TEST_F(FactoryTest, EveryOperationCopiesItsTemplateAndHandsItsStandInTheCollaboratorsInOrder) {
  using Op = std::function<ViewControllerPtr(ViewControllerFactory&)>;
  struct Case {
    const char* operation;
    const char* templateName;
    Op make;
    std::vector<std::string> arguments;
  };
  // Arguments such as nullptr, "p-7" or 12 merely satisfy the signatures, as this test looks at
  // names and not at values. The gameplay and tutorial rows share the GameplayView template but
  // expect different arguments. The chat operation returns a chat interface rather than a
  // ViewControllerPtr, so its row casts to fit the common Make type.
  const std::vector<Case> cases = {
      {"CreateHangarViewController", "HangarView", [](auto& f) { return f.CreateHangarViewController(); },
       {"client", "chat", "app", "wireframe", "factory", "caches", "configs", "requestors", "leagues", "lootboxes",
        "flags", "decals", "paintJobs", "badges", "hangar"}},
      {"CreateBattleViewController", "BattleView", [](auto& f) { return f.CreateBattleViewController(); },
       {"wireframe", "factory", "caches", "configs", "consumables", "match"}},
      {"CreateMatchmakingViewController", "MatchmakingView", [](auto& f) { return f.CreateMatchmakingViewController(); },
       {"wireframe", "factory", "caches", "requestors", "match"}},
      {"CreateLootboxInventoryViewController", "LootboxInventoryView",
       [](auto& f) { return f.CreateLootboxInventoryViewController(); },
       {"wireframe", "factory", "hangar", "caches", "requestors", "configs", "lootboxes", "flags", "leagues"}},
      {"CreateLootboxPopupViewController", "LootboxPopupView", [](auto& f) { return f.CreateLootboxPopupViewController(); },
       {"lootboxes", "caches", "requestors", "configs", "factory"}},
      {"CreateLootboxOpeningViewController", "LootboxOpeningView",
       [](auto& f) { return f.CreateLootboxOpeningViewController(nullptr); }, {"consumables", "boxModel"}},
      {"CreateStoreViewController", "StoreView", [](auto& f) { return f.CreateStoreViewController(); },
       {"wireframe", "factory", "caches", "configs", "flags", "consumables", "lootboxes", "leagues", "requestors"}},
      {"CreateAircraftStoreViewController", "AircraftStoreView",
       [](auto& f) { return f.CreateAircraftStoreViewController(); },
       {"wireframe", "factory", "configs", "caches", "flags", "leagues", "decals", "paintJobs", "aircraft",
        "requestors", "hangar"}},
      {"CreateUpgradeStoreViewController", "UpgradeStoreView", [](auto& f) { return f.CreateUpgradeStoreViewController(); },
       {"factory", "configs", "caches", "flags", "leagues", "hangar", "requestors", "app", "wireframe"}},
      {"CreateInventoryViewController", "InventoryView", [](auto& f) { return f.CreateInventoryViewController(); },
       {"caches", "configs", "requestors", "consumables"}},
      {"CreateFuelDetailsViewController", "FuelDetailsView", [](auto& f) { return f.CreateFuelDetailsViewController(); },
       {"factory", "caches", "requestors", "configs"}},
      {"CreateCustomizationViewController", "CustomizationView",
       [](auto& f) { return f.CreateCustomizationViewController(); },
       {"wireframe", "factory", "configs", "caches", "flags", "decals", "paintJobs", "leagues", "requestors", "hangar"}},
      {"CreatePlayerProfileViewController", "PlayerProfileView",
       [](auto& f) { return f.CreatePlayerProfileViewController("p-7"); },
       {"playerId", "wireframe", "factory", "caches", "configs", "flags", "aircraft", "requestors", "leagues", "badges",
        "paintJobs", "decals"}},
      {"CreateSettingsViewController", "SettingsView", [](auto& f) { return f.CreateSettingsViewController(); },
       {"wireframe", "factory", "requestors", "caches", "configs", "flags", "leagues", "app"}},
      {"CreateChangeNameViewController", "ChangeNameView", [](auto& f) { return f.CreateChangeNameViewController(); },
       {"caches", "requestors", "configs", "app", "factory"}},
      {"CreateChangeFlagViewController", "ChangeFlagView", [](auto& f) { return f.CreateChangeFlagViewController(); },
       {"caches", "requestors", "flags"}},
      {"CreateLeaderboardViewController", "LeaderboardView",
       [](auto& f) { return f.CreateLeaderboardViewController(LeaderboardType::League); },
       {"wireframe", "factory", "caches", "configs", "flags", "leagues", "initialTab"}},
      {"CreateRanksViewController", "RanksView", [](auto& f) { return f.CreateRanksViewController(); },
       {"wireframe", "factory", "caches", "configs", "flags", "leagues"}},
      {"CreateLeagueProgressionViewController", "LeagueProgressionView",
       [](auto& f) { return f.CreateLeagueProgressionViewController(); }, {"caches", "configs", "leagues"}},
      {"CreateLeagueChangeViewController", "LeagueChangeView", [](auto& f) { return f.CreateLeagueChangeViewController(); },
       {"caches", "leagues", "lootboxes"}},
      {"CreateQuestsViewController", "QuestsView", [](auto& f) { return f.CreateQuestsViewController(); },
       {"factory", "wireframe", "caches", "configs", "flags", "lootboxes", "requestors", "leagues"}},
      {"CreateJoinClanViewController", "JoinClanView", [](auto& f) { return f.CreateJoinClanViewController(); },
       {"wireframe", "factory", "caches", "configs", "flags", "leagues"}},
      {"CreateSearchClanViewController", "SearchClanView", [](auto& f) { return f.CreateSearchClanViewController(); },
       {"wireframe", "factory", "caches", "configs", "flags", "leagues"}},
      {"CreatePlayerClanViewController", "PlayerClanView", [](auto& f) { return f.CreatePlayerClanViewController(); },
       {"wireframe", "factory", "caches", "configs", "flags", "leagues"}},
      {"CreateClanViewController", "ClanView", [](auto& f) { return f.CreateClanViewController(nullptr); },
       {"wireframe", "factory", "caches", "configs", "flags", "clan", "leagues"}},
      {"CreateCreateClanViewController", "CreateClanView", [](auto& f) { return f.CreateCreateClanViewController(); },
       {"wireframe", "factory", "configs", "caches", "flags", "requestors", "badges", "leagues"}},
      {"CreateClanBadgeCreationViewController", "ClanBadgeCreationView",
       [](auto& f) { return f.CreateClanBadgeCreationViewController(nullptr); }, {"badges", "clanBadge"}},
      {"CreateAttachableClanInfoViewController", "AttachableClanInfoView",
       [](auto& f) { return f.CreateAttachableClanInfoViewController(); },
       {"factory", "caches", "configs", "badges", "flags", "requestors", "factory", "wireframe"}},
      {"CreateAttachableSearchClanViewController", "AttachableSearchClanView",
       [](auto& f) { return f.CreateAttachableSearchClanViewController(); },
       {"factory", "configs", "caches", "requestors", "badges"}},
      {"CreateClanWarsViewController", "ClanWarsView", [](auto& f) { return f.CreateClanWarsViewController(); },
       {"wireframe", "factory", "caches", "requestors", "configs", "flags", "leagues", "badges", "lootboxes"}},
      {"CreateClanWarsRewardsViewController", "ClanWarsRewardsView",
       [](auto& f) { return f.CreateClanWarsRewardsViewController(); }, {"caches", "configs", "badges", "lootboxes"}},
      {"CreateAttachableClanWarsHistoryViewController", "AttachableClanWarsHistoryView",
       [](auto& f) { return f.CreateAttachableClanWarsHistoryViewController(); },
       {"factory", "badges", "caches", "configs"}},
      {"CreateChatViewController", "ChatView",
       [](auto& f) { return std::dynamic_pointer_cast<ViewController>(f.CreateChatViewController()); },
       {"caches", "chat", "flags", "configs", "factory", "app"}},
      {"CreateGameplayViewController", "GameplayView", [](auto& f) { return f.CreateGameplayViewController(); },
       {"wireframe", "factory", "caches", "requestors", "configs", "aircraft", "consumables", "flags", "lootboxes",
        "leagues", "decals", "paintJobs", "match"}},
      {"CreateShipProgressionViewController", "ShipProgressionView",
       [](auto& f) { return f.CreateShipProgressionViewController(); }, {}},
      {"CreateDeathLogViewController", "DeathLogView", [](auto& f) { return f.CreateDeathLogViewController(nullptr); },
       {"teamComponent"}},
      {"CreateTimerViewController", "TimerView", [](auto& f) { return f.CreateTimerViewController(12); },
       {"totalMatchPlayers"}},
      {"CreateMatchEndViewController", "MatchEndView", [](auto& f) { return f.CreateMatchEndViewController(); },
       {"factory"}},
      {"CreateScoreTableViewController", "ScoreTableView", [](auto& f) { return f.CreateScoreTableViewController(); }, {}},
      {"CreateRespawnViewController", "RespawnView", [](auto& f) { return f.CreateRespawnViewController(); }, {}},
      {"CreatePingViewController", "PingView", [](auto& f) { return f.CreatePingViewController(); }, {}},
      {"CreateDebugViewController", "DebugView", [](auto& f) { return f.CreateDebugViewController(); }, {}},
      {"CreateFullMapViewController", "FullMapView", [](auto& f) { return f.CreateFullMapViewController(); }, {}},
      {"CreateTutorialViewController", "GameplayView", [](auto& f) { return f.CreateTutorialViewController(); },
       {"wireframe", "app", "factory", "caches", "requestors", "configs", "aircraft", "consumables"}},
      {"CreateTutorialOverlayViewController", "TutorialOverlayView",
       [](auto& f) { return f.CreateTutorialOverlayViewController(); }, {}},
      {"CreateTutorialEndViewController", "TutorialEndView", [](auto& f) { return f.CreateTutorialEndViewController(); },
       {}},
      {"CreateTutorialObjectiveViewController", "TutorialObjectiveView",
       [](auto& f) { return f.CreateTutorialObjectiveViewController(); }, {}},
      {"CreateTutorialSpeedWarningViewController", "TutorialSpeedWarningView",
       [](auto& f) { return f.CreateTutorialSpeedWarningViewController(); }, {}},
      {"CreateTutorialMoveUpIndicatorViewController", "TutorialMoveUpIndicatorView",
       [](auto& f) { return f.CreateTutorialMoveUpIndicatorViewController(); }, {}},
      {"CreateTutorialSkipButtonViewController", "TutorialSkipButtonView",
       [](auto& f) { return f.CreateTutorialSkipButtonViewController(); }, {}},
      {"CreateFadeScreenViewController", "FadeScreenView", [](auto& f) { return f.CreateFadeScreenViewController(); },
       {}},
      {"CreateOnboardingInfoViewController", "OnboardingInfoView",
       [](auto& f) { return f.CreateOnboardingInfoViewController("Hi", {"a", "b"}, 0.5f); },
       {"title", "messages", "delay"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Made twice so that the two results can be compared: both the controllers and their views
    // must be distinct objects, which rules out a cached screen.
    ViewControllerPtr first = c.make(*factory);
    ViewControllerPtr second = c.make(*factory);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second) << "every call makes a new screen";
    auto* standIn = dynamic_cast<StandInViewController*>(first.get());
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->operation(), c.operation);
    ASSERT_NE(first->View(), nullptr);
    // The suffix tells a copy from the template itself: the hangar row expects
    // "HangarView(Clone)", and a plain "HangarView" would mean the template had been handed out.
    EXPECT_EQ(first->View()->gameObject()->name(), std::string(c.templateName) + "(Clone)");
    EXPECT_NE(first->View(), second->View());
    // The view stays inactive until the screen is presented, so a caller can create a screen ahead
    // of time without it showing.
    EXPECT_FALSE(first->View()->gameObject()->activeSelf()) << "returned unpresented";
    EXPECT_THAT(Names(*standIn), ElementsAreArray(c.arguments));
    // Walks the whole list instead of looking up one name, so where "factory" is recorded twice
    // both entries are checked.
    for (const auto& a : standIn->arguments())
      if (a.name == "factory") {
        // any_cast needs the exact stored type and throws std::bad_any_cast otherwise, so this
        // also pins the argument as a non-const factory pointer.
        EXPECT_EQ(std::any_cast<ViewControllerFactory*>(a.value), factory.get());
      }
    first->Destroy();
    second->Destroy();
  }
}

// Complements the table, which compares names: here the values behind a sample of them are
// checked, both call arguments such as the player id and collaborators from the fixture.
TEST_F(FactoryTest, StandInsKeepTheValuesTheyWereGiven) {
  auto profile = std::dynamic_pointer_cast<StandInViewController>(factory->CreatePlayerProfileViewController("p-7"));
  // Arguments are kept in std::any, which remembers the exact type. That is why the types are
  // spelled out in full in this test: std::string for a literal, std::int32_t for a count, and
  // interface pointers rather than the concrete test classes.
  EXPECT_EQ(profile->Argument<std::string>("playerId"), "p-7");
  EXPECT_EQ(profile->Argument<FlagCollection*>("flags"), &flags);
  // Compares the player cache inside the collection and not the collection's address, so the check
  // holds whether or not the factory keeps a collection of its own.
  EXPECT_EQ(profile->Argument<const MetagameCacheCollection*>("caches")->Player, caches.Player);
  auto board = std::dynamic_pointer_cast<StandInViewController>(
      factory->CreateLeaderboardViewController(LeaderboardType::Regional));
  // Regional differs from the League value used in the table, so the tab has to come from the
  // call.
  EXPECT_EQ(board->Argument<LeaderboardType>("initialTab"), LeaderboardType::Regional);
  auto timer = std::dynamic_pointer_cast<StandInViewController>(factory->CreateTimerViewController(12));
  EXPECT_EQ(timer->Argument<std::int32_t>("totalMatchPlayers"), 12);
  auto hangar = std::dynamic_pointer_cast<StandInViewController>(factory->CreateHangarViewController());
  EXPECT_EQ(hangar->Argument<IMetagameClient*>("client"), client.get());
  EXPECT_EQ(hangar->Argument<IChatClient*>("chat"), chat.get());
  EXPECT_EQ(hangar->Argument<IAppDelegate*>("app"), &app);
  EXPECT_EQ(hangar->Argument<MetagameConfigCollection*>("configs"), &configs);
  // The raw pointers in this list are safe to use because the four shared pointers above live
  // until the end of the test.
  for (auto* vc : {profile.get(), board.get(), timer.get(), hangar.get()}) vc->Destroy();
}

TEST_F(FactoryTest, ARegisteredMakerReplacesItsStandIn) {
  std::vector<std::string> seen;
  // Captures seen by reference while the maker stays registered until TearDown resets the factory,
  // so the operation must not be called once this body has returned. Other tests are unaffected,
  // as they build their own factory.
  factory->Makers().PlayerProfile = [&](ViewControllerFactory& f, const std::string& playerId) -> std::shared_ptr<ViewController> {
    seen.push_back(playerId);
    return std::make_shared<EmptyViewController<StandInView>>(f.Template<StandInView>("maker", "PlayerProfileView"));
  };
  auto vc = factory->CreatePlayerProfileViewController("p-9");
  EXPECT_EQ(dynamic_cast<StandInViewController*>(vc.get()), nullptr);
  // Exactly one entry: the maker ran once for the one call, with the id passed through unchanged.
  EXPECT_THAT(seen, ElementsAre("p-9"));
  vc->Destroy();
}

// A template that cannot be found yields a null screen and a log line, not an exception, so
// callers can meet null when the bundle is incomplete.
TEST_F(FactoryTest, AMissingTemplateIsLoggedAndMakesNothing) {
  // Built with an empty bundle and never injected, so reporting a missing template must work
  // before any collaborators have been supplied.
  ViewControllerFactory bare(ViewBundle{}, catalogues, nullptr, nullptr, nullptr, &app);
  EXPECT_EQ(bare.CreateRanksViewController(), nullptr);
  // The log line names both the operation and the template, which leads straight to the entry the
  // bundle lacks.
  EXPECT_TRUE(console->Contains("[ViewControllerFactory] CreateRanksViewController: the view bundle has no template RanksView"));
  EXPECT_EQ(bare.CreateRatingViewController(), nullptr);
  EXPECT_TRUE(console->Contains("CreateRatingViewController: the view bundle has no template RatingView"));
}

TEST_F(FactoryTest, TheEarlierOfTwoTemplatesOfOneNameIsUsed) {
  ViewBundle bundle = ViewBundle::FromTemplates({"RanksView"});
  GameObject* other = GameObject::Create("RanksView");
  // Appended after the entry from FromTemplates, so views[0] and views[1] now both answer to
  // "RanksView" and the lookup has to choose.
  bundle.views.push_back(other->AddComponent<StandInView>());
  EXPECT_EQ(bundle.GetByName("RanksView"), bundle.views[0]);
  // Names match by exact case; a differently cased name finds nothing and gives null.
  EXPECT_EQ(bundle.GetByName("ranksview"), nullptr);
}

// Covers the two ways of lacking a connection, a client that is disconnected and no client at all.
// Both must end in an app restart when the hangar is presented.
TEST_F(FactoryTest, TheHangarStandInRestartsWithoutAConnectedClient) {
  client->SetConnected(false);
  auto hangar = factory->CreateHangarViewController();
  hangar->PresentImplementation(false);
  // The counter belongs to the fixture and is never reset, so it reads 1 after the first hangar
  // and 2 after the second.
  EXPECT_EQ(app.restarts, 1);
  hangar->Destroy();

  // The client is now null, so the hangar has to test the pointer before asking whether it is
  // connected. A new hangar is made afterwards to pick up the changed collaborators.
  factory->Inject(nullptr, nullptr, caches.Collection(), requestors.Collection(), &configs, chat);
  hangar = factory->CreateHangarViewController();
  hangar->PresentImplementation(false);
  EXPECT_EQ(app.restarts, 2);
  // The restart takes the place of whatever the hangar would otherwise put on top of itself.
  EXPECT_FALSE(hangar->IsPresentingViewController());
  hangar->Destroy();
}

// Between the two presentations only the win count changes, from 4 to 5, with the last battle
// marked as won throughout. At 4 nothing is presented; at 5 the rating popup is.
TEST_F(FactoryTest, TheHangarStandInPresentsTheRatingPopupWhenItsRuleHolds) {
  prefs->SetInt("wonLastBattle", 1);
  caches.Player->Update([](PlayerValues& v) { v.Wins = 4; });
  auto hangar = factory->CreateHangarViewController();
  hangar->PresentImplementation(false);
  EXPECT_FALSE(hangar->IsPresentingViewController());
  // Dismissed so that the same hangar can be presented again, which is when the rule is evaluated
  // anew.
  hangar->DismissImplementation();
  caches.Player->Update([](PlayerValues& v) { v.Wins = 5; });
  hangar->PresentImplementation(false);
  ASSERT_TRUE(hangar->IsPresentingViewController());
  // Being in a presenting state does not tell which screen is up, so the presented controller's
  // type is checked too.
  EXPECT_NE(dynamic_cast<RatingViewController*>(dynamic_cast<ViewController*>(hangar.get())->PresentedViewController()),
            nullptr);
  // The client has not been disconnected here, so neither presentation may take the restart path
  // of the previous test.
  EXPECT_EQ(app.restarts, 0);
  hangar->Destroy();
}

TEST_F(FactoryTest, TheTutorialStandInEndsByMarkingItFinishedThenRestarting) {
  auto tutorial = std::dynamic_pointer_cast<TutorialStandInViewController>(factory->CreateTutorialViewController());
  ASSERT_NE(tutorial, nullptr);
  EXPECT_FALSE(EnvPlayerPrefs::FinishedOfflineTutorial());
  tutorial->EndTutorial();
  EXPECT_TRUE(EnvPlayerPrefs::FinishedOfflineTutorial());
  EXPECT_EQ(app.restarts, 1);
  tutorial->Destroy();
}

TEST_F(FactoryTest, TheChatStandInIsAChatOverlay) {
  auto chatVc = factory->CreateChatViewController();
  ASSERT_NE(chatVc, nullptr);
  // Goes to 1 with the first Raise and must still be 1 after the second, which comes after the
  // dismissal.
  int joins = 0;
  chatVc->OnJoinClanClicked().Add([&] { ++joins; });
  chatVc->Show();
  EXPECT_EQ(dynamic_cast<ChatStandInViewController*>(chatVc.get())->shown, 1);
  chatVc->OnJoinClanClicked().Raise();
  EXPECT_EQ(joins, 1);
  chatVc->PresentImplementation(false);
  chatVc->DismissImplementation();  // closing the overlay drops every subscriber
  chatVc->OnJoinClanClicked().Raise();
  EXPECT_EQ(joins, 1);
  chatVc->Destroy();
}

// Both a component, so that it can sit on an object in the scene, and a hangar controller, so that
// the factory can recognise it. It records what it is injected with.
struct FakeHangar final : Component, IHangarController {
  void Inject(const MetagameCacheCollection& c, LootboxCollection* l) override {
    player = c.Player;
    lootboxes = l;
    ++injects;
  }
  std::shared_ptr<IMetagamePlayerCache> player;
  // A non-null marker that is never dereferenced. With nullptr as the start value, the test could
  // not tell an injected null from an Inject that never wrote the field.
  LootboxCollection* lootboxes = reinterpret_cast<LootboxCollection*>(1);
  // Counts calls, so that a second injection in one refresh would show up.
  int injects = 0;
};

// The controller is looked up on request: without one in the scene a refresh leaves null, and one
// added later is found by the next refresh.
TEST_F(FactoryTest, Refresh3DControllersFindsTheHangarControllerOfTheLoadedScenes) {
  factory->Refresh3DControllers();
  EXPECT_EQ(factory->hangarController(), nullptr);
  auto* hangar = GameObject::Create("HangarController")->AddComponent<FakeHangar>();
  factory->Refresh3DControllers();
  EXPECT_EQ(factory->hangarController(), hangar);
  EXPECT_EQ(hangar->injects, 1);
  EXPECT_EQ(hangar->player, caches.Player);
  // The fixture supplies no lootbox collection, so null is the expected value; it replaces the
  // marker the field started with.
  EXPECT_EQ(hangar->lootboxes, nullptr);
  // Created after the refresh, so the store screen is handed the controller that was just found.
  auto shop = std::dynamic_pointer_cast<StandInViewController>(factory->CreateAircraftStoreViewController());
  EXPECT_EQ(shop->Argument<IHangarController*>("hangar"), hangar);
  shop->Destroy();
}

// System popups.
class SystemPopupTest : public FactoryTest {
 protected:
  // Installs the table after the base SetUp and before any popup is created, since popup texts are
  // resolved during creation.
  void SetUp() override {
    FactoryTest::SetUp();
    LocalizationService::Install(localization);
  }
  // Requires a popup backed by GenericPopupViewController, because the cast result is used without
  // a check. The returned view is borrowed, so read it before the popup is destroyed.
  GenericPopupView* ViewOf(const std::shared_ptr<IGenericPopupViewController>& popup) {
    return dynamic_cast<GenericPopupViewController*>(popup.get())->TView();
  }
  // Shared with the service, so entries set through this member after installation are visible to
  // it. Pointing the member at a new table has no effect on the service until that table is
  // installed as well.
  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
};

// Checks which keys a popup asks for and in what order, then how the texts reach the view. The
// purchase result popup is left to a test of its own because its message comes from the caller and
// not from a key.
TEST_F(SystemPopupTest, TextsResolveInOrderWithTitleAndLabelsUpperCased) {
  using Make = std::function<std::shared_ptr<IGenericPopupViewController>(ViewControllerFactory&)>;
  struct Case {
    const char* what;
    Make make;
    std::vector<std::string> keys;  // title, message, then the button labels
    bool closeable;
  };
  auto none = [] {};
  // For popups with two buttons the left label comes before the right one, so "cancel" precedes
  // "confirm" or "store". The forced update is the one row that cannot be closed.
  const std::vector<Case> cases = {
      {"network fail", [&](auto& f) { return f.CreateNetworkFailPopup(none); },
       {"failedToConnectTitle", "failedToConnectMessage", "tryAgain"}, true},
      {"disconnected", [&](auto& f) { return f.CreateDisconnectedPopup(none); },
       {"disconnectedTitle", "disconnectedMessage", "reconnect"}, true},
      {"disconnected from match", [&](auto& f) { return f.CreateDisconnectedFromMatchPopup(none); },
       {"disconnectedTitle", "disconnectedMessage2", "ok"}, true},
      {"maintenance", [&](auto& f) { return f.CreateMaintenancePopup(none); },
       {"maintenanceTitle", "maintenanceMessage", "tryAgain"}, true},
      {"forced update", [&](auto& f) { return f.CreateForceUpdatePopup(none); },
       {"forceUpdateTitle", "forceUpdateMessage", "update"}, false},
      {"server error", [&](auto& f) { return f.CreateServerErrorPopup(none); },
       {"serverErrorTitle", "serverErrorMessage", "tryAgain"}, true},
      {"confirm purchase", [&](auto& f) { return f.CreateConfirmPurchasePopup("Jet", "hard", 5, none, none); },
       {"confirmPurchaseTitle", "confirmPurchaseMessage", "cancel", "confirm"}, true},
      {"not enough currency", [&](auto& f) { return f.CreateNotEnoughCurrencyPopup("soft", 5, none, none); },
       {"notEnoughCurrencyTitle", "notEnoughCurrencyMessage", "cancel", "store"}, true},
      {"leave clan", [&](auto& f) { return f.CreateConfirmLeaveClanPopup("Aces", none, none); },
       {"confirmLeaveClanTitle", "confirmLeaveClanMessage", "cancel", "confirm"}, true},
      {"kick member", [&](auto& f) { return f.CreateConfirmKickMemberPopup("Bob", none, none); },
       {"confirmKickMemberTitle", "confirmKickMemberMessage", "cancel", "confirm"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table logs the requested keys, so each row gets a new one; otherwise the list would
    // still hold the keys of earlier rows. It must then be installed again to replace the previous
    // table.
    localization = std::make_shared<TableLocalization>();
    // The added "!" shows that a text came from the table and is not the bare key: "tryAgain"
    // becomes "tryAgain!".
    for (const auto& key : c.keys) localization->Set(key, key + "!");
    LocalizationService::Install(localization);
    auto popup = c.make(*factory);
    EXPECT_THAT(localization->RequestedKeys(), ElementsAreArray(c.keys));
    GenericPopupView* view = ViewOf(popup);
    // Builds the expected title from the key: "failedToConnectTitle" becomes
    // "FAILEDTOCONNECTTITLE", and the "!" added below has no upper case form.
    std::string upperTitle = c.keys[0];
    // std::toupper is undefined for negative values other than EOF, and plain char may be signed,
    // hence the cast to unsigned char first.
    for (char& ch : upperTitle) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(view->titleText->text(), upperTitle + "!");
    // Compares just as many characters as the key has, which is enough to show that the message
    // was not upper-cased.
    EXPECT_EQ(view->messageText->text().substr(0, c.keys[1].size()), c.keys[1]) << "the message keeps its case";
    EXPECT_EQ(view->isCloseable(), c.closeable);
    popup->Destroy();
  }
}

// Presented and clicked: each button runs its own action in its own colour,
// and the close button runs the close action.
TEST_F(SystemPopupTest, ButtonsAndCloseRunTheirActionsInTheirColours) {
  using Actions = std::function<void()>;
  using Make = std::function<std::shared_ptr<IGenericPopupViewController>(ViewControllerFactory&, Actions, Actions)>;
  using enum GenericPopupButtonColor;
  struct Case {
    const char* what;
    Make make;  // given the "confirm" and the "decline" action
    std::vector<GenericPopupButtonColor> colours;  // the one button, or left and right
    std::vector<std::string> ran;  // what each button runs, then the close button ("" for nothing)
  };
  // With one button the two entries of ran are the button and the close button, and both confirm.
  // The forced update has a single entry since it cannot be closed. With two buttons the order is
  // left, right, close, so closing counts as declining. The purchase result popup takes no
  // actions, hence its two empty strings.
  const std::vector<Case> cases = {
      {"network fail", [](auto& f, Actions a, Actions) { return f.CreateNetworkFailPopup(a); }, {Yellow},
       {"confirm", "confirm"}},
      {"disconnected", [](auto& f, Actions a, Actions) { return f.CreateDisconnectedPopup(a); }, {Yellow},
       {"confirm", "confirm"}},
      {"disconnected from match", [](auto& f, Actions a, Actions) { return f.CreateDisconnectedFromMatchPopup(a); },
       {Yellow}, {"confirm", "confirm"}},
      {"maintenance", [](auto& f, Actions a, Actions) { return f.CreateMaintenancePopup(a); }, {Yellow},
       {"confirm", "confirm"}},
      {"forced update", [](auto& f, Actions a, Actions) { return f.CreateForceUpdatePopup(a); }, {Green}, {"confirm"}},
      {"server error", [](auto& f, Actions a, Actions) { return f.CreateServerErrorPopup(a); }, {Yellow},
       {"confirm", "confirm"}},
      {"purchase result", [](auto& f, Actions, Actions) { return f.CreatePurchaseResultPopup("done"); }, {Yellow},
       {"", ""}},
      {"confirm purchase",
       [](auto& f, Actions a, Actions d) { return f.CreateConfirmPurchasePopup("Jet", "soft", 5, a, d); },
       {White, Green}, {"decline", "confirm", "decline"}},
      {"not enough currency", [](auto& f, Actions a, Actions d) { return f.CreateNotEnoughCurrencyPopup("hard", 5, a, d); },
       {White, Yellow}, {"decline", "confirm", "decline"}},
      {"leave clan", [](auto& f, Actions a, Actions d) { return f.CreateConfirmLeaveClanPopup("Aces", a, d); },
       {White, Red}, {"decline", "confirm", "decline"}},
      {"kick member", [](auto& f, Actions a, Actions d) { return f.CreateConfirmKickMemberPopup("Bob", a, d); },
       {White, Red}, {"decline", "confirm", "decline"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each control is clicked on a popup of its own, so an earlier click cannot affect a later
    // one: network fail is built twice, confirm purchase three times and the forced update once.
    for (std::size_t control = 0; control < c.ran.size(); ++control) {
      std::vector<std::string> ran;
      // Both lambdas hold a reference to ran, which lives for one pass of the loop; the popup is
      // destroyed at the end of the same pass.
      auto popup = c.make(*factory, [&] { ran.push_back("confirm"); }, [&] { ran.push_back("decline"); });
      popup->PresentImplementation(false);
      // Gives the presented popup time to settle before its buttons are looked at and clicked.
      Seconds(0.6);
      GenericPopupView* view = ViewOf(popup);
      std::vector<Button*> buttons;
      // The number of colours decides the layout: one means the single centre component is in use,
      // two mean the left and right ones, in that order.
      if (c.colours.size() == 1) buttons = {view->oneButtonComponent.Get()};
      else buttons = {view->leftButtonComponent.Get(), view->rightButtonComponent.Get()};
      // The enum value is used as an index into the view's sprites, so the order of the enum and
      // the order of that array must agree.
      for (std::size_t b = 0; b < buttons.size(); ++b)
        EXPECT_EQ(buttons[b]->GetComponent<Image>()->sprite(), view->buttonColors[static_cast<std::size_t>(c.colours[b])])
            << "button " << b;
      // Indices past the buttons stand for the close button. With two buttons, controls 0 and 1
      // are left and right and 2 is close, which matches the order of ran.
      GameObject* target = control < buttons.size() ? buttons[control]->gameObject() : view->closeButton->gameObject();
      ASSERT_TRUE(UiDriver::Click(target)) << "control " << control;
      // An empty string turns into an empty list, not a list holding an empty string. Comparing
      // whole lists also catches an action that runs twice or one that runs alongside the wrong
      // button.
      const std::vector<std::string> expected =
          c.ran[control].empty() ? std::vector<std::string>{} : std::vector<std::string>{c.ran[control]};
      EXPECT_EQ(ran, expected) << "control " << control;
      popup->Destroy();
      // Lets a frame pass after the destruction, before the next popup is built and clicked.
      Frames(1);
    }
  }
}

// The caller's message is shown as given, lower case included, while the title and label come from
// the table and are upper-cased: "Store" becomes "STORE" and "ok" becomes "OK".
TEST_F(SystemPopupTest, PurchaseResultShowsTheCallersTextUnderStore) {
  localization->Set("store", "Store");
  localization->Set("ok", "ok");
  auto popup = factory->CreatePurchaseResultPopup("thanks, pilot");
  GenericPopupView* view = ViewOf(popup);
  EXPECT_EQ(view->titleText->text(), "STORE");
  EXPECT_EQ(view->messageText->text(), "thanks, pilot");
  EXPECT_EQ(view->oneButtonText->text(), "OK");
  EXPECT_TRUE(view->isCloseable());
  popup->Destroy();
}

// The currency name is matched exactly: "Hard" and the unknown "gems" both get the same colour as
// "soft".
TEST_F(SystemPopupTest, CurrencyColourIsBlueOnlyForHard) {
  // The templates keep just the two placeholders of interest, the colour at {1} and the amount at
  // {2}. For "soft" and 20 the message becomes "#EBC732|20".
  localization->Set("confirmPurchaseMessage", "{1}|{2}");
  localization->Set("notEnoughCurrencyMessage", "{1}|{2}");
  struct Case {
    std::string currency;
    const char* colour;
  } cases[] = {{"hard", "#67D3FF"}, {"soft", "#EBC732"}, {"Hard", "#EBC732"}, {"gems", "#EBC732"}};
  for (const Case& c : cases) {
    auto confirm = factory->CreateConfirmPurchasePopup("Jet", c.currency, 1500, [] {}, [] {});
    // The expected amount goes through the same formatter as the popup's, so the test does not
    // depend on how thousands are written. The explicit std::int64_t fixes the argument type of
    // that call.
    EXPECT_EQ(ViewOf(confirm)->messageText->text(), std::string(c.colour) + "|" + FormatUtils::FormatInteger(std::int64_t{1500}))
        << c.currency;
    // The second popup must apply the same colour rule; 20 is short enough to be written out
    // literally.
    auto notEnough = factory->CreateNotEnoughCurrencyPopup(c.currency, 20, [] {}, [] {});
    EXPECT_EQ(ViewOf(notEnough)->messageText->text(), std::string(c.colour) + "|20") << c.currency;
    confirm->Destroy();
    notEnough->Destroy();
  }
}

// The icon text is expected exactly as GetIconMesh returns it, followed by a space and the
// upper-cased label. Upper-casing therefore applies to the label alone and must come before the
// two are joined.
TEST_F(SystemPopupTest, NotEnoughCurrencyLabelsItsStoreButtonWithTheIcon) {
  localization->Set("store", "store");
  auto popup = factory->CreateNotEnoughCurrencyPopup("soft", 5, [] {}, [] {});
  EXPECT_EQ(ViewOf(popup)->rightButtonText->text(), TextUtils::GetIconMesh("icon-store") + " STORE");
  popup->Destroy();
}

}  // namespace
}  // namespace cv
