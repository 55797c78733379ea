// The main menu drawn offscreen over the 3D hangar with every widget shown
// (a counting lootbox, a running clan war, a filled podium), written under
// the build folder for a person to look at, and checked for what a player
// needs: each entry inside the screen, none covering another.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/metagame_config_collection.h"
#include "app/testing/scripted_metagame_client.h"
#include "shell/text/localization.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hangar/menu/lootbox_inventory_button.h"
#include "hangar/scene/testing/hangar_scene_fixture.h"
#include "leaderboard.pb.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

// The drawer, the Screen resolution and the Inside check share this size, so one drawn pixel is
// one screen unit in the checks.
constexpr int kWidth = 1280, kHeight = 720;

// Axis-aligned box in screen pixels with y growing upwards, so min is the lower left corner.
struct ScreenBox {
  Vector2 min, max;
  bool Overlaps(const ScreenBox& o) const {
    // Strict comparisons let boxes touch: x ranges 0 to 10 and 10 to 20 share an edge but do not
    // overlap, since 10 < 10 is false.
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  bool Inside(int width, int height) const {
    // The border belongs to the screen, so a box ending exactly at x 1280 still passes.
    return min.x >= 0 && min.y >= 0 && max.x <= static_cast<float>(width) && max.y <= static_cast<float>(height);
  }
};

ScreenBox BoxOf(const std::string& path) {
  GameObject* node = UiDriver::Find(path);
  auto* rect = node ? node->GetComponent<RectTransform>() : nullptr;
  if (!rect) return {};
  // Corners 0 and 2 are opposite ones, which is enough to span the box. They are sorted by min and
  // max below, so the result is ordered even if the projection swaps them.
  const auto corners = rect->GetWorldCorners();
  Canvas* canvas = node->GetComponentInParent<Canvas>();
  // A null camera is the usual argument for an overlay canvas, whose world positions are already
  // screen positions.
  Camera* camera = canvas ? canvas->eventCamera() : nullptr;
  const Vector2 a = RectTransformUtility::WorldToScreenPoint(camera, corners[0]);
  const Vector2 b = RectTransformUtility::WorldToScreenPoint(camera, corners[2]);
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

class HangarHubPictureTest : public draw::WithSuiteDrawer<HangarSceneTest, kWidth, kHeight> {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp at once, and gtest then skips the test body, so the tests
    // never draw through a null drawer.
    ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
    HangarSceneTest::SetUp();
    Screen::SetResolution(kWidth, kHeight);
    // Installed before any hub is created. The words are in mixed case on purpose of the check
    // below: the template upper-cases them, so "Chests" has to show as "CHESTS".
    LocalizationService::Install(std::make_shared<TableLocalization>(
        std::map<std::string, std::string, std::less<>>{
            {"mainMenu", "Main menu"}, {"chests", "Chests"}, {"store", "Store"}, {"customize", "Customize"}}));
    Aircraft aircraft;
    aircraft.Id = "hawk";
    aircraft.Tier = 1;
    configs.aircraftData.Add(aircraft);
    // The war in the first test ends 45 minutes after kNow, which lies inside this 60-minute
    // window.
    configs.clanWarsData = ClanWarsData("ClanWars", ClanWarsConfig{.MinutesBeforeToShowCountdown = 60});
    client->SetConnected(true);
    // Kept as a member because the test pushes a board into it later; it takes the Leaderboards
    // place in the collection handed to the factory.
    leaderboards = std::make_shared<MetagameLeaderboardsCache>(configs, flags);
    // Registration comes first: this fills the Hangar maker and registers the HangarView template,
    // and the factory's bundle is then built from templates by name.
    ScreenMakers makers;
    RegisterHangarMenuScreens(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()),
        FactoryCatalogues{.flags = &flags, .lootboxes = catalogue.get(), .leagues = &leagues},
        Templates::Get<LoadingView>("LoadingView"), nullptr, nullptr, nullptr, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    MetagameCacheCollection collection = caches.Collection();
    collection.Leaderboards = leaderboards;
    // The Hangar maker returns null without a wireframe and a config collection, so this has to
    // run before CreateHangarViewController.
    factory->Inject(client, wireframe.get(), collection, {}, &configs, chat);
    factory->Refresh3DControllers();
  }
  void TearDown() override {
    // The wireframe was built on a reference to the factory, so it goes first.
    wireframe.reset();
    factory.reset();
    // Localization is installed globally; clearing it keeps this table out of later tests.
    LocalizationService::Install(nullptr);
    HangarSceneTest::TearDown();
  }
  draw::Picture Draw() {
    // Pending layout is settled before drawing, so the picture shows the widgets where they now
    // stand.
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    return drawer->Capture();
  }

  // The factory is given plain pointers to configs, flags and leagues, so they must outlive it.
  MetagameConfigCollection configs;
  FlagCollection flags;
  LeagueCollection leagues;
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards;
  std::shared_ptr<ScriptedMetagameClient> client = std::make_shared<ScriptedMetagameClient>();
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
};

TEST_F(HangarHubPictureTest, EveryEntryIsOnTheScreenAndNoneCoversAnother) {
  HoldBoxes({&LootboxQuality::Gold});
  // The delivery is due 90 minutes after kNow and the test runs for 2.5 seconds, so the box is
  // still waiting when drawn.
  caches.PendingDeliveries->Update([](PendingDeliveriesValues& v) {
    MetagamePendingDelivery d;
    d.ReadyAt = kNow + TimeSpan::FromMinutes(90);
    v.PendingDeliveries["box0"] = d;
  });
  caches.Clan->Update([](auto& v) {
    v.ClanId = "clan-1";
    v.Tag = "[ACE]";
  });
  caches.ClanWars->Update([](auto& v) {
    v.Status = ClanWarStatus::Ongoing;
    v.Score = 30;
    v.OpponentScore = 10;
    v.OpponentTag = "FOE";
    v.EndDate = kNow + TimeSpan::FromMinutes(45);
  });
  // The factory returns the base type; a refused creation and a controller of another type both
  // end up null here.
  auto hub = std::dynamic_pointer_cast<HangarViewController>(factory->CreateHangarViewController());
  ASSERT_NE(hub, nullptr);
  wireframe->PresentViewController(hub);
  protos::PlayerLeaderboard board;
  // Positions 1 to 3 match the three rows a podium panel has.
  for (int i = 1; i <= 3; ++i) {
    auto* entry = board.add_leaders();
    entry->set_position(i);
    entry->set_name("Pilot" + std::to_string(i));
    entry->set_clantag("ACE");
  }
  // The board arrives after the menu is presented, so the podium has to pick it up from the cache
  // while on screen.
  leaderboards->UpdateCache(LeaderboardType::Global, board);
  // The podium's canvas groups start at alpha 0, so time must pass before it can be seen in the
  // picture.
  Seconds(1.0);
  Notify();
  Seconds(1.5);
  // Saved ahead of the layout checks, so a failing run still leaves a picture to look at.
  draw::SaveUnderBuild(Draw(), "hangar_hub.png");

  const std::string root = "HangarView(Clone)/";
  // LeftBar stands for the chests, quests and clan buttons together; listing them as well would
  // report an overlap with their own parent.
  const std::vector<std::string> entries = {
      "TopBar",          "LeftBar",        "ClanWarsWidget", "LeaderboardPodium", "BattleButton",
      "StoreButton",     "AircraftButton", "UpgradeButton",  "DecalsButton",
  };
  // The template starts this widget hidden, and a hidden widget can still be measured, so being
  // shown is checked separately.
  ASSERT_TRUE(UiDriver::Find(root + "ClanWarsWidget")->activeInHierarchy());
  // Only the Global board was filled, so one of the three panels is ready.
  ASSERT_EQ(hub->TView()->LeaderboardPodiumView()->readyPodiums.size(), 1u);
  Canvas::ForceUpdateCanvases();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ScreenBox box = BoxOf(root + entries[i]);
    EXPECT_TRUE(box.Inside(kWidth, kHeight)) << entries[i] << " reaches out of the screen: " << box.min.x << ","
                                             << box.min.y << " " << box.max.x << "," << box.max.y;
    // Starting at i + 1 compares each pair once: 36 pairs for nine entries.
    for (std::size_t j = i + 1; j < entries.size(); ++j)
      EXPECT_FALSE(box.Overlaps(BoxOf(root + entries[j]))) << entries[i] << " covers " << entries[j];
  }
}

// Every entry reads as the hub's own: a panel of our art (not the plain light
// button), its icon, and a light label that fits on one line beside the
// icon; the chests light up while a box waits.
TEST_F(HangarHubPictureTest, EveryEntryIsOurPanelWithItsIconAndALightLabelBesideIt) {
  auto hub = std::dynamic_pointer_cast<HangarViewController>(factory->CreateHangarViewController());
  ASSERT_NE(hub, nullptr);
  wireframe->PresentViewController(hub);
  Seconds(1.0);
  // Taken before the chests are lit below, so the pixels sampled in the loop show the idle panels.
  const draw::Picture idle = Draw();
  draw::SaveUnderBuild(idle, "hangar_hub_side.png");
  struct Entry {
    const char* path;
    const char* label;
    const char* panel;
  };
  const std::string root = "HangarView(Clone)/";
  // CHESTS, STORE and CUSTOMIZE come through the localization table; the other four words are
  // written in the template.
  for (const Entry& entry : {Entry{"LeftBar/LootboxButton", "CHESTS", "hub_panel"},
                             Entry{"LeftBar/ClanButton", "CLAN", "hub_panel"},
                             Entry{"StoreButton", "STORE", "hub_panel"},
                             Entry{"BattleButton", "BATTLE", "hub_battle"},
                             Entry{"UpgradeButton", "UPGRADE", "hub_panel"},
                             Entry{"AircraftButton", "AIRCRAFT", "hub_panel"},
                             Entry{"DecalsButton", "CUSTOMIZE", "hub_panel"}}) {
    SCOPED_TRACE(entry.path);
    GameObject* button = UiDriver::Find(root + entry.path);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->GetComponent<Image>()->sprite(), nullptr);
    EXPECT_EQ(button->GetComponent<Image>()->sprite()->name(), entry.panel);
    GameObject* icon = UiDriver::Find(root + entry.path + "/Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->activeInHierarchy() && icon->GetComponent<Image>()->sprite());
    Text& label = *UiDriver::Find(root + entry.path + "/Text")->GetComponent<Text>();
    EXPECT_EQ(label.text(), entry.label);
    const Color32 ink = Color32(label.color());
    // The template's ink of 0.93, 0.95, 0.98 adds up to about 729 of a possible 765.
    EXPECT_GT(ink.r + ink.g + ink.b, 600) << "the label is light";
    // DressHubEntry sets this width to what the icon leaves free; the 340 wide store button gives
    // its label 252.
    const Vector2 box = label.rectTransform()->sizeDelta();
    // Measured with the drawing's own font while it is installed.
    EXPECT_LE(TextGenerator::MeasureWidth(label.text(), label.GetGenerationSettings(box)), box.x)
        << "the label fits beside the icon on one line";
    const ScreenBox iconBox = BoxOf(root + entry.path + "/Icon"), labelBox = BoxOf(root + entry.path + "/Text");
    EXPECT_LE(iconBox.max.x, labelBox.min.x) << "the icon stands left of the label";
    // Below the panel's top light, away from icon and label: the panel itself, dark or warm, never the light button.
    const ScreenBox panel = BoxOf(root + entry.path);
    // Picture rows count from the top while screen y counts from the bottom. With a panel bottom
    // at y 7, the sample is at y 15, which is row 720 - 1 - 15 = 704.
    const Color32 body = idle.At(static_cast<int>(panel.min.x) + 12, idle.height - 1 - (static_cast<int>(panel.min.y) + 8));
    // Red is left out so that the warm battle panel passes; a light grey of 200 gives 400 and
    // fails.
    EXPECT_LT(body.g + body.b, 360) << "drawn as a light panel";
  }
  GameObject* chests = UiDriver::Find(root + "LeftBar/LootboxButton");
  // Both directions are checked, since the button has to give back the normal sprite after being
  // lit.
  chests->GetComponent<LootboxInventoryButton>()->SetupOpen();
  EXPECT_EQ(chests->GetComponent<Image>()->sprite()->name(), "hub_panel_lit");
  chests->GetComponent<LootboxInventoryButton>()->SetupIdle();
  EXPECT_EQ(chests->GetComponent<Image>()->sprite()->name(), "hub_panel");
}

}  // namespace
}  // namespace cv
