// Every screen the client's factory makes (its stand-ins aside), presented
// on the packaged string files: no label may show a key that has no English
// text, and, drawn offscreen, none may draw the placeholder of missing art.
// The client boots as the game does, on its local stand-ins, so the
// localisation manager is the one the boot scene starts.
#include "tools/testing/booted_screens_fixture.h"

namespace cv {
namespace {

TEST_F(LocalizedScreensTest, EveryBuiltScreenShowsEnglishTextsForItsKeys) {
  SceneManager::LoadScene("Boot");
  // Over the manager the boot scene installed, before the boot component starts.
  auto keys = std::make_shared<MissingKeys>();
  LocalizationService::Install(keys);
  ASSERT_TRUE(Pump([this] {
    GameInitializer* session = app->gameInitializer();
    return session && session->State() == SessionState::Running;
  }));
  LocalizationManager* manager = LocalizationManager::Instance();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(Pump([manager] { return !manager->GetCurrentLanguageStrings()->empty(); }));
  EXPECT_EQ(manager->GetLocalizedString("mainMenu"), "Main menu");
  // The boot's own first screens were made once the strings had loaded: none
  // shows what a lookup before then answered (its key).
  Frames(10);
  EXPECT_TRUE(KeysOnLabels(*keys).empty()) << ::testing::PrintToString(KeysOnLabels(*keys));
  // Lookups made while the strings were still loading found no table, not a
  // missing key: only the screens' lookups from here on count.
  keys->missing.clear();
  keys->shownForMissing.clear();

  ViewControllerFactory& factory = *app->GetViewControllerFactory();
  SceneWireframe& wireframe = *app->gameInitializer()->wireframe();
  const std::vector<std::pair<const char*, std::function<ViewControllerPtr()>>> screens{
      {"Hangar", [&] { return factory.CreateHangarViewController(); }},
      {"Battle", [&] { return factory.CreateBattleViewController(); }},
      {"Matchmaking", [&] { return factory.CreateMatchmakingViewController(); }},
      {"LootboxInventory", [&] { return factory.CreateLootboxInventoryViewController(); }},
      {"LootboxPopup", [&] { return factory.CreateLootboxPopupViewController(); }},
      {"Store", [&] { return factory.CreateStoreViewController(); }},
      {"AircraftStore", [&] { return factory.CreateAircraftStoreViewController(); }},
      {"UpgradeStore", [&] { return factory.CreateUpgradeStoreViewController(); }},
      {"Inventory", [&] { return factory.CreateInventoryViewController(); }},
      {"FuelDetails", [&] { return factory.CreateFuelDetailsViewController(); }},
      {"Customization", [&] { return factory.CreateCustomizationViewController(); }},
      {"PlayerProfile", [&] { return factory.CreatePlayerProfileViewController("p-1"); }},
      {"Settings", [&] { return factory.CreateSettingsViewController(); }},
      {"ChangeName", [&] { return factory.CreateChangeNameViewController(); }},
      {"ChangeFlag", [&] { return factory.CreateChangeFlagViewController(); }},
      {"Leaderboard", [&] { return factory.CreateLeaderboardViewController(LeaderboardType{}); }},
      {"Ranks", [&] { return factory.CreateRanksViewController(); }},
      {"LeagueProgression", [&] { return factory.CreateLeagueProgressionViewController(); }},
      {"LeagueChange", [&] { return factory.CreateLeagueChangeViewController(); }},
      {"Quests", [&] { return factory.CreateQuestsViewController(); }},
      {"JoinClan", [&] { return factory.CreateJoinClanViewController(); }},
      {"SearchClan", [&] { return factory.CreateSearchClanViewController(); }},
      {"PlayerClan", [&] { return factory.CreatePlayerClanViewController(); }},
      {"CreateClan", [&] { return factory.CreateCreateClanViewController(); }},
      {"ClanWars", [&] { return factory.CreateClanWarsViewController(); }},
      {"ClanWarsRewards", [&] { return factory.CreateClanWarsRewardsViewController(); }},
      {"ShipProgression", [&] { return factory.CreateShipProgressionViewController(); }},
      {"Timer", [&] { return factory.CreateTimerViewController(6); }},
      {"MatchEnd", [&] { return factory.CreateMatchEndViewController(); }},
      {"ScoreTable", [&] { return factory.CreateScoreTableViewController(); }},
      {"Respawn", [&] { return factory.CreateRespawnViewController(); }},
      {"Ping", [&] { return factory.CreatePingViewController(); }},
      {"FullMap", [&] { return factory.CreateFullMapViewController(); }},
      // The tutorial's screen sets up the jet and steps of its scene.
      {"Tutorial",
       [&] {
         SceneManager::LoadScene(AppDelegate::kTutorialScene, LoadSceneMode::Additive);
         return factory.CreateTutorialViewController();
       }},
      {"TutorialEnd", [&] { return factory.CreateTutorialEndViewController(); }},
      {"Rating", [&] { return factory.CreateRatingViewController(); }},
      {"RankUp", [&] { return factory.CreateRankUpViewController(); }},
  };
  std::vector<std::string> shown;
  int presented = 0;
  // Each screen drawn as a player sees it; a sprite without art would draw
  // the magenta check.
  auto drawer = draw::OffscreenDrawer::Create(1280, 720);
  ASSERT_NE(drawer, nullptr);
  // Each missing name with the first screen that drew it.
  std::vector<std::string> missingArt;
  std::set<std::string> missingSeen;
  const auto draw = [&](const std::string& name) {
    drawer->Draw();
    draw::SaveUnderBuild(drawer->Capture(), "screen_" + name + ".png");
    for (const std::string& art : drawer->drawer().missingArt())
      if (missingSeen.insert(art).second) missingArt.push_back(name + " > " + art);
  };
  for (const auto& [name, make] : screens) {
    auto screen = std::dynamic_pointer_cast<ViewController>(make());
    if (!screen || std::dynamic_pointer_cast<StandInViewController>(screen)) continue;
    wireframe.PresentViewController(screen);
    Frames(30);
    ++presented;
    for (const std::string& label : KeysOnLabels(*keys)) shown.push_back(std::string(name) + " > " + label);
    draw(name);
  }
  // The system popups, over the hub.
  wireframe.PresentViewController(std::dynamic_pointer_cast<ViewController>(factory.CreateHangarViewController()));
  Frames(10);
  const std::vector<std::pair<const char*, std::function<std::shared_ptr<IGenericPopupViewController>()>>> popups{
      {"NetworkFail", [&] { return factory.CreateNetworkFailPopup([] {}); }},
      {"Disconnected", [&] { return factory.CreateDisconnectedPopup([] {}); }},
      {"DisconnectedFromMatch", [&] { return factory.CreateDisconnectedFromMatchPopup([] {}); }},
      {"Maintenance", [&] { return factory.CreateMaintenancePopup([] {}); }},
      {"ForceUpdate", [&] { return factory.CreateForceUpdatePopup([] {}); }},
      {"ServerError", [&] { return factory.CreateServerErrorPopup([] {}); }},
      {"ConfirmPurchase", [&] { return factory.CreateConfirmPurchasePopup("F1", "soft", 100, [] {}, [] {}); }},
      {"NotEnoughCurrency", [&] { return factory.CreateNotEnoughCurrencyPopup("hard", 5, [] {}, [] {}); }},
  };
  for (const auto& [name, make] : popups) {
    auto popup = std::dynamic_pointer_cast<ViewController>(make());
    if (!popup) continue;
    auto hub = std::dynamic_pointer_cast<ViewController>(wireframe.CurrentViewController());
    ASSERT_NE(hub, nullptr);
    // A new player's hub opens the guide's popups first.
    hub->DismissPresentedViewController();
    Frames(2);
    hub->PresentViewController(popup);
    Frames(30);
    ++presented;
    for (const std::string& label : KeysOnLabels(*keys)) shown.push_back(std::string(name) + " > " + label);
    draw(name);
    hub->DismissPresentedViewController();
    Frames(30);
  }
  // A full-screen screen over the hub (the settings, the profile) hides it
  // while it is shown, so no title or button of the hub shows through.
  {
    auto hub = std::dynamic_pointer_cast<ViewController>(wireframe.CurrentViewController());
    ASSERT_NE(hub, nullptr);
    hub->DismissPresentedViewController();
    Frames(2);
    Canvas* hubCanvas = hub->View()->gameObject()->GetComponentInChildren<Canvas>(true);
    ASSERT_NE(hubCanvas, nullptr);
    for (const auto& [name, make] : std::vector<std::pair<const char*, std::function<ViewControllerPtr()>>>{
             {"SettingsOverHub", [&] { return factory.CreateSettingsViewController(); }},
             {"ProfileOverHub", [&] { return factory.CreatePlayerProfileViewController("p-1"); }}}) {
      hub->PresentViewController(make());
      Frames(30);
      EXPECT_FALSE(hubCanvas->enabled()) << name;
      draw(name);
      hub->DismissPresentedViewController();
      Frames(30);
      EXPECT_TRUE(hubCanvas->enabled()) << name;
    }
  }
  // The chat overlay over the hub: on the local stand-ins its chat is not
  // connected, so it shows the unavailable panel.
  wireframe.PresentChatView();
  Frames(40);
  EXPECT_NE(std::dynamic_pointer_cast<ViewController>(wireframe.ChatViewController()), nullptr);
  ++presented;
  for (const std::string& label : KeysOnLabels(*keys)) shown.push_back("Chat > " + label);
  EXPECT_GT(presented, 10);
  std::string missing;
  for (const auto& key : keys->missing) missing += " " + key;
  EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown) << "\nkeys without English:" << missing;
  EXPECT_TRUE(missingArt.empty()) << "drawn without art: " << ::testing::PrintToString(missingArt);
}

}  // namespace
}  // namespace cv
