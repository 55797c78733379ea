// Every screen the client's factory makes (its stand-ins aside), presented
// on the packaged string files: no label may show a key that has no English
// text, and, drawn offscreen, none may draw the placeholder of missing art.
// The client boots as the game does, on its local stand-ins, so the
// localisation manager is the one the boot scene starts.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <regex>

#include "shell/core/frame_thread_dispatcher.h"
#include "app/factory/view_controller_factory.h"
#include "app/session/app_delegate.h"
#include "app/session/game_initializer.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "shell/text/localization.h"
#include "app/ui/view.h"
#include "app/ui/view_controller.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/files/files.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"
#include "platform/ui/canvas.h"
#include "platform/text/culture.h"
#include "platform/tween/tween.h"
#include "platform/ui/text.h"
#include "services/localization/localization_manager.h"
#include "tools/boot_composition.h"

namespace cv {
namespace {

// Forwards to the manager and keeps every key the English table lacks.
class MissingKeys final : public ILocalization {
 public:
  std::string GetLocalizedStringWithPreprocessing(std::string_view key, LocalizationPreprocess preprocess,
                                                  std::span<const FormatArg> args) override {
    LocalizationManager* manager = LocalizationManager::Instance();
    if (!manager) return std::string(key);
    const LocalizationTable* english = manager->GetCurrentLanguageStrings();
    std::string text = manager->GetLocalizedStringWithPreprocessing(key, preprocess, args);
    // A text already localised that a view looks up again (the guide's info
    // popup does, and shows it unchanged) is no missing key.
    if (!english || (!english->contains(key) && !IsEnglishText(*english, key))) {
      missing.emplace(key);
      shownForMissing.emplace(text);
    }
    return text;
  }
  // An English text as is, or with its "{N}" arguments filled in.
  static bool IsEnglishText(const LocalizationTable& english, std::string_view text) {
    for (const auto& [key, value] : english) {
      if (value == text) return true;
      if (value.find('{') == std::string::npos) continue;
      std::string pattern;
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '{') {
          const std::size_t close = value.find('}', i);
          if (close != std::string::npos) {
            pattern += ".*";
            i = close;
            continue;
          }
        }
        if (std::string("\\^$.|?*+()[]{}").find(value[i]) != std::string::npos) pattern += '\\';
        pattern += value[i];
      }
      if (std::regex_match(std::string(text), std::regex(pattern))) return true;
    }
    return false;
  }
  std::set<std::string, std::less<>> missing;
  // What those lookups answered (the key, in whatever casing was asked).
  std::set<std::string, std::less<>> shownForMissing;
};

class LocalizedScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousAssets = Files::AssetsPath();
    Files::SetAssetsPath(CORVANTIS_PACKAGED_ASSETS);
    EnvPlayerPrefs::SetStore(prefs);
    EnvPlayerPrefs::SetFinishedOfflineTutorial(true);
    Screen::SetResolution(1280, 720);
    FrameThreadDispatcher::Initialize();
    BootComposition::RegisterScenesAndTemplates();
    SceneManager::RegisterScene("Boot", [this](Scene& scene) {
      boot = scene.CreateGameObject("AppDelegate");
      app = &composition.AddAppDelegate(*boot);
    });
  }
  void TearDown() override {
    if (boot) DestroyImmediate(boot);
    runtime.Step(1.0 / 60);
    DOTween::KillAll();
    LocalizationService::Install(nullptr);
    EnvPlayerPrefs::SetStore(nullptr);
    Templates::UnregisterAll();
    Files::SetAssetsPath(previousAssets);
  }

  bool Pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runtime.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) runtime.Step(1.0 / 60);
  }

  // The labels now shown that hold what a lookup of a key the English table
  // lacks answered, in any casing, alone or inside a longer text.
  std::vector<std::string> KeysOnLabels(const MissingKeys& keys) const {
    std::vector<std::string> shown;
    for (Text* label : FindObjectsOfType<Text>()) {
      const std::string text = ToUpper(label->text(), "");
      for (const std::string& answer : keys.shownForMissing) {
        if (answer.empty() || text.find(ToUpper(answer, "")) == std::string::npos) continue;
        shown.push_back(label->gameObject()->name() + ": " + label->text());
        break;
      }
    }
    return shown;
  }

  std::filesystem::path previousAssets;
  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  Runtime runtime;
  Physics physics;
  BootComposition composition;
  GameObject* boot = nullptr;
  AppDelegate* app = nullptr;
};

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
