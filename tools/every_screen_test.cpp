// Every screen the factory makes, as a player meets it, at the two screen
// sizes the game is laid out for: each hub and top-bar entry over the hub,
// each popup with its longest message, the match's HUD pieces, the end
// screen and its rewards page. Each is drawn into build/screenshots/screens/
// and checked from what the drawing drew (the labels' boxes and glyphs, the
// art it found, what showed): no text is a localisation key, no art is
// missing, every label fits its box and the screen, no two texts overlap, a
// popup shows a message, and a full-screen screen shows nothing of the one
// below.
#include <cctype>
#include <fstream>
#include <sstream>

#include "app/ui/popups/generic_popup.h"
#include "firstrun/onboarding/onboarding_controller.h"
#include "combat/match/device_match_scene.h"
#include "app/ui/popups/rank_up_popup.h"
#include "hangar/battle/battle_view_controller.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hud/gameplay_view.h"
#include "hud/screens/match_end_view.h"
#include "hud/screens/match_view_controller.h"
#include "hud/screens/respawn_view.h"
#include "hud/screens/timer_view.h"
#include "platform/testing/ui_driver.h"
#include "platform/files/json.h"
#include "platform/scene/transform.h"
#include "shell/config/remote_config.h"
#include "platform/ui/selectable.h"
#include "tools/testing/booted_screens_fixture.h"

namespace cv {
namespace {

enum class Shown {
  FullScreen,  // hides the screen it goes over
  Popup,       // over the screen below, with a message
  Overlay,     // a piece over the screen below (the match's HUD pieces)
};

// Where the game opens a screen.
enum class Opened {
  AsRoot,   // replacing the hub (the hub's own entries)
  OverHub,  // over the hub (the top bar's entries, the system popups)
  OverFrom, // over the screen `from` makes
};

struct ScreenCase {
  std::string name;
  Shown shown;
  Opened opened;
  std::function<ViewControllerPtr()> make;
  std::function<ViewControllerPtr()> from = {};
  // Puts the shown screen into the state it is drawn in, as its caller would.
  std::function<void(ViewController&)> prepare = {};
};

// A single word in lower camel case or with an underscore, as the string
// files' keys are written ("mainMenu", "rankAbbreviation_cdt").
bool LooksLikeKey(const std::string& text) {
  if (text.empty() || !std::islower(static_cast<unsigned char>(text[0]))) return false;
  bool inner = false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    if (std::isupper(static_cast<unsigned char>(c)) || c == '_') inner = true;
  }
  return inner;
}

std::string Trim(std::string text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t i = 0;
  while (i < text.size() && blank(static_cast<unsigned char>(text[i]))) ++i;
  return text.substr(i);
}

std::string Path(const GameObject* node) {
  std::string path = node ? node->name() : "";
  for (Transform* t = node ? node->transform()->parent() : nullptr; t && t->parent(); t = t->parent())
    path = t->gameObject()->name() + "/" + path;
  return path;
}

std::string Box(const Rect& r) {
  std::ostringstream out;
  out << "(" << static_cast<int>(r.xMin()) << "," << static_cast<int>(r.yMin()) << ")-(" << static_cast<int>(r.xMax())
      << "," << static_cast<int>(r.yMax()) << ")";
  return out.str();
}

Rect Bounds(const std::vector<Rect>& rects) {
  Rect all = rects.front();
  for (const Rect& r : rects)
    all = Rect::MinMaxRect(std::min(all.xMin(), r.xMin()), std::min(all.yMin(), r.yMin()), std::max(all.xMax(), r.xMax()),
                           std::max(all.yMax(), r.yMax()));
  return all;
}

float Overlap(const Rect& a, const Rect& b) {
  const float w = std::min(a.xMax(), b.xMax()) - std::max(a.xMin(), b.xMin());
  const float h = std::min(a.yMax(), b.yMax()) - std::max(a.yMin(), b.yMin());
  return w > 0 && h > 0 ? w * h : 0.0f;
}

class EveryScreenTest : public LocalizedScreensTest {
 protected:
  // What the last frame showed that breaks a rule, one line each.
  struct Findings {
    std::vector<std::string> keys, art, fit, overlap, message, through;
  };

  // Draws the frame, keeps its picture, and checks it: `shown` is the screen
  // on top, `own` says whether its labels are its own.
  void Check(const std::string& name, Shown kind, ViewController& top) {
    drawer->Draw();
    draw::SaveUnderBuild(drawer->Capture(), "screens/" + size + "/" + name + ".png");
    const std::string where = size + " " + name + ": ";
    const int width = drawer->width(), height = drawer->height();
    const Transform* own = top.View() ? top.View()->transform() : nullptr;
    const LocalizationTable* english = LocalizationManager::Instance()->GetCurrentLanguageStrings();

    std::vector<const draw::DrawnLabel*> mine;
    for (const draw::DrawnLabel& drawn : drawer->drawer().drawnLabels()) {
      // Clipped away by a mask (a list scrolled past it), or wholly off the
      // screen (a marker of what the camera does not see): not shown.
      if (drawn.ink.empty()) continue;
      const Rect ink = Bounds(drawn.ink);
      if (ink.xMax() <= 0 || ink.yMax() <= 0 || ink.xMin() >= width || ink.yMin() >= height) continue;
      const std::string text = Trim(RichText::Strip(drawn.label->text()));
      const std::string label = Path(drawn.label->gameObject()) + " \"" + text + "\"";
      const bool isOwn = own && drawn.label->transform()->IsChildOf(own);
      if (!isOwn) {
        if (kind == Shown::FullScreen && !Covered(ink, drawn.order)) found.through.push_back(where + label);
        continue;
      }
      // Under a picture of its own screen drawn over it: not shown either.
      if (Covered(ink, drawn.order)) continue;
      mine.push_back(&drawn);
      // A key shown as it stands, one the English table has, or what a
      // lookup of a key it lacks answered.
      bool key = LooksLikeKey(text);
      if (auto it = english->find(text); it != english->end() && it->second != text) key = true;
      for (const std::string& answer : keys->shownForMissing)
        if (!answer.empty() && ToUpper(text, "").find(ToUpper(answer, "")) != std::string::npos) key = true;
      if (key) found.keys.push_back(where + label);
      if (!drawn.fits)
        found.fit.push_back(where + label + " in its box " + Box(drawn.box) + ", drawn at " + Box(ink));
      else if (ink.xMin() < -1 || ink.yMin() < -1 || ink.xMax() > width + 1 || ink.yMax() > height + 1)
        found.fit.push_back(where + label + " off the screen at " + Box(ink));
    }
    for (std::size_t i = 0; i < mine.size(); ++i)
      for (std::size_t j = i + 1; j < mine.size(); ++j) {
        if (Overlap(Bounds(mine[i]->ink), Bounds(mine[j]->ink)) <= 0) continue;
        float shared = 0;
        for (const Rect& a : mine[i]->ink)
          for (const Rect& b : mine[j]->ink) shared += Overlap(a, b);
        // Antialiased edges of neighbours touch; glyphs over glyphs do not.
        if (shared < 12.0f) continue;
        found.overlap.push_back(where + Path(mine[i]->label->gameObject()) + " \"" + RichText::Strip(mine[i]->label->text()) +
                                "\" and " + Path(mine[j]->label->gameObject()) + " \"" +
                                RichText::Strip(mine[j]->label->text()) + "\"");
      }
    if (kind == Shown::Popup) {
      // The generic popup's message, or any text of a popup of its own
      // besides its buttons' captions.
      bool message = false;
      auto* generic = top.View() ? top.View()->GetComponent<GenericPopupView>() : nullptr;
      for (const draw::DrawnLabel* drawn : mine) {
        if (Trim(RichText::Strip(drawn->label->text())).empty()) continue;
        if (generic ? drawn->label == generic->messageText.Get()
                    : drawn->label->gameObject()->GetComponentInParent<Selectable>() == nullptr)
          message = true;
      }
      if (!message) found.message.push_back(where + "no message shown");
    }
    for (const std::string& art : drawer->drawer().missingArt())
      if (artSeen.insert(art).second) found.art.push_back(where + art);
  }

  // Whether a picture drawn after `order` hides all of `ink`.
  bool Covered(const Rect& ink, int order) const {
    for (const draw::DrawnPanel& panel : drawer->drawer().drawnPanels())
      if (panel.order > order && panel.box.xMin() <= ink.xMin() + 1 && panel.box.yMin() <= ink.yMin() + 1 &&
          panel.box.xMax() >= ink.xMax() - 1 && panel.box.yMax() >= ink.yMax() - 1)
        return true;
    return false;
  }

  // Shows each case where the game opens it (as the root screen, or over the
  // screen it is opened from) and checks it.
  void Walk(const std::vector<ScreenCase>& cases) {
    SceneWireframe& wireframe = *app->gameInitializer()->wireframe();
    ViewControllerFactory& factory = *app->GetViewControllerFactory();
    for (const ScreenCase& screen : cases) {
      std::shared_ptr<ViewController> below;
      if (screen.opened != Opened::AsRoot) {
        below = std::dynamic_pointer_cast<ViewController>(screen.opened == Opened::OverHub
                                                              ? factory.CreateHangarViewController()
                                                              : screen.from());
        ASSERT_NE(below, nullptr) << screen.name;
        wireframe.PresentViewController(below);
        Frames(30);
        // What the screen below opens of its own (the rating popup) goes first.
        below->DismissPresentedViewController();
        Frames(2);
      }
      auto made = std::dynamic_pointer_cast<ViewController>(screen.make());
      if (!made || std::dynamic_pointer_cast<StandInViewController>(made)) {
        found.message.push_back(size + " " + screen.name + ": the factory made no screen");
        continue;
      }
      if (below)
        below->PresentViewController(made);
      else
        wireframe.PresentViewController(made);
      Frames(30);
      if (screen.prepare) {
        screen.prepare(*made);
        Frames(30);
      }
      Check(screen.name, screen.shown, *made);
      if (!below) continue;
      below->DismissPresentedViewController();
      Frames(30);
      Canvas* belowCanvas = below->View() ? below->View()->gameObject()->GetComponent<Canvas>() : nullptr;
      if (belowCanvas && !belowCanvas->enabled())
        found.through.push_back(size + " " + screen.name + ": leaves the screen below hidden once closed");
    }
  }

  // Whatever was found, also when the walk stopped half way.
  void TearDown() override {
    Report("texts that are keys", found.keys);
    Report("pictures drawn without art", found.art);
    Report("labels that do not fit", found.fit);
    Report("texts over texts", found.overlap);
    Report("popups without a message or screens not made", found.message);
    Report("texts of the screen below shown through", found.through);
    LocalizedScreensTest::TearDown();
  }
  static void Report(const char* rule, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    ADD_FAILURE() << lines.size() << " " << rule << ":" << all;
  }

  std::unique_ptr<draw::OffscreenDrawer> drawer;
  std::shared_ptr<MissingKeys> keys = std::make_shared<MissingKeys>();
  std::string size;
  Findings found;
  std::set<std::string> artSeen;
};

TEST_F(EveryScreenTest, EveryScreenShowsWordsThatFitOneScreenAtATimeAtBothSizes) {
  drawer = draw::OffscreenDrawer::Create(1280, 720);
  if (!drawer) GTEST_SKIP() << "no offscreen GL context";
  drawer->drawer().RecordLabels(true);
  SceneManager::LoadScene("Boot");
  LocalizationService::Install(keys);
  ASSERT_TRUE(Pump([this] {
    GameInitializer* session = app->gameInitializer();
    return session && session->State() == SessionState::Running;
  }));
  ASSERT_TRUE(Pump([] { return !LocalizationManager::Instance()->GetCurrentLanguageStrings()->empty(); }));
  Frames(10);
  keys->missing.clear();
  keys->shownForMissing.clear();

  ViewControllerFactory& factory = *app->GetViewControllerFactory();
  SceneWireframe& wireframe = *app->gameInitializer()->wireframe();
  // The configuration a login brings: the project's data set, so that the
  // screens show its ranks, products and chests.
  {
    std::ifstream file(CORVANTIS_DATA_SET);
    const OrderedJson document = OrderedJson::parse(file, nullptr, false);
    ASSERT_TRUE(document.is_object());
    ASSERT_NE(factory.configCollection(), nullptr);
    RemoteConfigLoader::LoadConfigs(factory.configCollection()->RemoteConfigurables(), document);
  }
  using Make = std::function<ViewControllerPtr()>;
  using Prepare = std::function<void(ViewController&)>;
  const auto as = [](const char* name, Shown shown, Opened opened, Make make, Make from = {}, Prepare prepare = {}) {
    return ScreenCase{name, shown, opened, std::move(make), std::move(from), std::move(prepare)};
  };
  // Ranks as the data set has them: a major rank and one that unlocks a tier.
  static const Rank cadet{.Id = "rank_1", .Name = "Cadet", .Abbreviation = "cdt", .GradeNumber = 1, .Major = true};
  static const Rank lieutenant{.Id = "rank_4", .Name = "Lieutenant", .Abbreviation = "lt", .GradeNumber = 1,
                               .XpNeeded = 4000, .Major = true, .TierUnlock = 2};
  const auto popup = [](auto make) -> Make { return [make] { return std::dynamic_pointer_cast<IViewController>(make()); }; };
  const Make battle = [&] { return factory.CreateBattleViewController(); };
  const Make profile = [&] { return factory.CreatePlayerProfileViewController("p-1"); };
  const Make leaderboard = [&] { return factory.CreateLeaderboardViewController(LeaderboardType::League); };
  const Make joinClan = [&] { return factory.CreateJoinClanViewController(); };
  const Make clanWars = [&] { return factory.CreateClanWarsViewController(); };
  const Make lootboxes = [&] { return factory.CreateLootboxInventoryViewController(); };
  const std::string longName = "Hawkeye Interceptor Mk II Limited Edition";
  const auto F = Shown::FullScreen, P = Shown::Popup, O = Shown::Overlay;
  const auto Root = Opened::AsRoot, Hub = Opened::OverHub, From = Opened::OverFrom;
  const std::vector<ScreenCase> cases{
      // The hub's entries replace it.
      as("Battle", F, Root, battle),
      as("Store", F, Root, [&] { return factory.CreateStoreViewController(); }),
      as("AircraftStore", F, Root, [&] { return factory.CreateAircraftStoreViewController(); }),
      as("UpgradeStore", F, Root, [&] { return factory.CreateUpgradeStoreViewController(); }),
      as("LootboxInventory", F, Root, lootboxes),
      as("Customization", F, Root, [&] { return factory.CreateCustomizationViewController(); }),
      as("Quests", F, Root, [&] { return factory.CreateQuestsViewController(); }),
      as("JoinClan", F, Root, joinClan),
      as("ClanWars", F, Root, clanWars),
      // The top bar's entries go over the hub.
      as("PlayerProfile", F, Hub, profile),
      as("Settings", F, Hub, [&] { return factory.CreateSettingsViewController(); }),
      as("StoreOverHub", F, Hub, [&] { return factory.CreateStoreViewController(); }),
      as("GlobalLeaderboard", F, Hub, [&] { return factory.CreateLeaderboardViewController(LeaderboardType::Global); }),
      as("LeagueLeaderboard", F, Hub, leaderboard),
      as("Ranks", F, Hub, [&] { return factory.CreateRanksViewController(); }),
      as("ChangeFlag", P, Hub, [&] { return factory.CreateChangeFlagViewController(); }),
      as("FuelDetails", P, Hub, [&] { return factory.CreateFuelDetailsViewController(); }),
      as("LeagueChange", P, Hub, [&] { return factory.CreateLeagueChangeViewController(); }),
      as("Rating", P, Hub, popup([&] { return factory.CreateRatingViewController(); })),
      as("RankUp", P, Hub, popup([&] { return factory.CreateRankUpViewController(); }), {},
         [](ViewController& popup) { dynamic_cast<RankUpViewController&>(popup).Show(cadet, lieutenant); }),
      // What the entries open over themselves.
      as("Matchmaking", P, From, [&] { return factory.CreateMatchmakingViewController(); }, battle),
      as("Inventory", F, From, [&] { return factory.CreateInventoryViewController(); }, battle),
      as("ChangeName", P, From, [&] { return factory.CreateChangeNameViewController(); }, profile),
      as("LeagueProgression", P, From, [&] { return factory.CreateLeagueProgressionViewController(); }, leaderboard),
      as("SearchClan", F, From, [&] { return factory.CreateSearchClanViewController(); }, joinClan),
      as("CreateClan", F, From, [&] { return factory.CreateCreateClanViewController(); }, joinClan),
      as("ClanWarsRewards", P, From, [&] { return factory.CreateClanWarsRewardsViewController(); }, clanWars),
      as("LootboxToBuy", P, From, [&] { return factory.CreateLootboxPopupViewController(); }, lootboxes,
         [](ViewController& popup) {
           dynamic_cast<LootboxPopupViewController&>(popup).SetupPurchase(LootboxQuality::Silver);
         }),
      as("LootboxLocked", P, From, [&] { return factory.CreateLootboxPopupViewController(); }, lootboxes,
         [](ViewController& popup) {
           dynamic_cast<LootboxPopupViewController&>(popup).Setup(MetagameLootbox{"box-1", &LootboxQuality::Gold});
         }),
      // The system popups, each with its longest message.
      as("NetworkFail", P, Hub, popup([&] { return factory.CreateNetworkFailPopup([] {}); })),
      as("Disconnected", P, Hub, popup([&] { return factory.CreateDisconnectedPopup([] {}); })),
      as("DisconnectedFromMatch", P, Hub, popup([&] { return factory.CreateDisconnectedFromMatchPopup([] {}); })),
      as("Maintenance", P, Hub, popup([&] { return factory.CreateMaintenancePopup([] {}); })),
      as("ForceUpdate", P, Hub, popup([&] { return factory.CreateForceUpdatePopup([] {}); })),
      as("ServerError", P, Hub, popup([&] { return factory.CreateServerErrorPopup([] {}); })),
      as("ConfirmPurchase", P, Hub,
         popup([&] { return factory.CreateConfirmPurchasePopup(longName, "hard", 1250000, [] {}, [] {}); })),
      as("NotEnoughSoft", P, Hub,
         popup([&] { return factory.CreateNotEnoughCurrencyPopup("soft", 1250000, [] {}, [] {}); })),
      as("NotEnoughHard", P, Hub,
         popup([&] { return factory.CreateNotEnoughCurrencyPopup("hard", 1250000, [] {}, [] {}); })),
      as("ConfirmLeaveClan", P, Hub,
         popup([&] { return factory.CreateConfirmLeaveClanPopup("Northern Lights Wing", [] {}, [] {}); })),
      as("ConfirmKickMember", P, Hub,
         popup([&] { return factory.CreateConfirmKickMemberPopup("Maximilian_Longname", [] {}, [] {}); })),
      // The match's pieces the factory makes on their own.
      as("Ping", O, Hub, [&] { return factory.CreatePingViewController(); }),
      as("FullMap", O, Hub, [&] { return factory.CreateFullMapViewController(); }),
      as("ShipProgression", O, Hub, [&] { return factory.CreateShipProgressionViewController(); }),
  };

  // A new player's hub, as the guide opens it.
  size = "1280x720";
  {
    auto hub = std::dynamic_pointer_cast<ViewController>(wireframe.CurrentViewController());
    ASSERT_NE(hub, nullptr);
    Frames(30);
    Check("HubGuide", Shown::Popup, *hub);
  }
  ASSERT_NE(OnboardingController::Instance(), nullptr);
  OnboardingController::Instance()->ForceCompleteOnboarding();

  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1280, 720}, {800, 480}}) {
    size = std::to_string(width) + "x" + std::to_string(height);
    drawer->Resize(width, height);
    Screen::SetResolution(width, height);
    Canvas::ForceUpdateCanvases();
    // A hub of a player past the guide.
    wireframe.PresentViewController(std::dynamic_pointer_cast<ViewController>(factory.CreateHangarViewController()));
    Frames(30);
    auto hub = std::dynamic_pointer_cast<ViewController>(wireframe.CurrentViewController());
    ASSERT_NE(hub, nullptr);
    hub->DismissPresentedViewController();
    Frames(30);
    Check("Hub", Shown::FullScreen, *hub);
    Walk(cases);
  }

  // A practice match from the battle screen: its countdown, HUD, respawn
  // screen, end screen and an online win's rewards page, each at both sizes.
  MatchControllerClient* controller = nullptr;
  SceneManager::RegisterScene("MatchScene", [&](Scene& scene) {
    DeviceMatchSceneOptions options;
    options.computerPilotsOwnJet = true;
    options.config = R"({"Convoys": {"StartingEta": 3}})";
    controller = BuildDeviceMatchScene(scene, composition.matchData(), "p-1", options);
    // Long enough to draw the countdown (the clock of the start is the wall's).
    if (controller) controller->matchOfflineStartDelay = 2000;
  });
  const auto top = [&]() -> ViewController* {
    auto current = std::dynamic_pointer_cast<ViewController>(wireframe.CurrentViewController());
    ViewController* shown = current.get();
    while (shown && shown->PresentedViewController()) shown = shown->PresentedViewController();
    return shown;
  };
  const auto atBothSizes = [&](const std::string& name, ViewController& screen) {
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1280, 720}, {800, 480}}) {
      size = std::to_string(width) + "x" + std::to_string(height);
      drawer->Resize(width, height);
      Screen::SetResolution(width, height);
      Canvas::ForceUpdateCanvases();
      Frames(2);
      Check(name, Shown::FullScreen, screen);
    }
  };
  drawer->Resize(1280, 720);
  Screen::SetResolution(1280, 720);
  wireframe.PresentViewController(std::dynamic_pointer_cast<ViewController>(factory.CreateHangarViewController()));
  Frames(30);
  auto* hub = dynamic_cast<HangarViewController*>(top());
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(UiDriver::Click(hub->TView()->battleButton->gameObject()));
  ASSERT_TRUE(Pump([&] { return dynamic_cast<BattleViewController*>(top()) != nullptr; }));
  Frames(30);
  BattleView* battleView = dynamic_cast<BattleViewController*>(top())->TView();
  if (!battleView->attackButton->gameObject()->activeInHierarchy()) {
    ASSERT_TRUE(UiDriver::Click(battleView->offlineButton->gameObject()));
    Frames(30);
  }
  ASSERT_TRUE(UiDriver::Click(battleView->attackButton->gameObject()));
  MatchViewController* match = nullptr;
  ASSERT_TRUE(Pump([&] {
    match = dynamic_cast<MatchViewController*>(top());
    return match && controller && controller->playerJet && match->Timer() &&
           match->Timer()->gameObject()->activeInHierarchy();
  })) << "no countdown";
  atBothSizes("MatchCountdown", *match);
  ASSERT_TRUE(Pump([&] {
    return match->TView()->hud->gameObject()->activeInHierarchy() && match->TView()->hud->alpha() > 0.99f;
  }));
  atBothSizes("MatchHud", *match);
  RespawnView* respawn = match->Respawn();
  ASSERT_NE(respawn, nullptr);
  respawn->SetupPractice();
  respawn->SetDeathCause("Bot3");
  respawn->SetTimer(5.0f);
  respawn->Show(true);
  Frames(10);
  atBothSizes("Respawn", *match);
  respawn->Hide();
  ASSERT_TRUE(Pump([&] {
    MatchEndView* end = match->MatchEnd();
    return end && end->continueButton.Get() && end->continueButton->gameObject()->activeInHierarchy();
  }));
  Frames(30);
  atBothSizes("MatchEnd", *match);
  // What an online win's end screen is given (a practice match hides the rewards).
  MatchEndView* end = match->MatchEnd();
  ASSERT_NE(end->rewardsArea.Get(), nullptr);
  end->rewardsArea->SetActive(true);
  end->Setup(true, 0, 150, 3, 1200, 300, 0, nullptr, nullptr, nullptr);
  end->SetupReceivedLootbox(SpriteRegistry::Find("Lootboxes/Gold"), "Gold chest");
  end->ContinuePressed();
  Frames(60);
  atBothSizes("MatchRewards", *match);

}

}  // namespace
}  // namespace cv
