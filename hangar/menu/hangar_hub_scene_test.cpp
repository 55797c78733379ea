// The main menu over the loaded 3D hangar: the factory finds the hangar's
// controller, the menu turns the camera to the hangar and shows the shelf's
// overview, and a tap on the shelf through the physics raycaster opens the
// lootbox inventory.
#include <memory>

#include <gtest/gtest.h>

#include "app/factory/view_controller_factory.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/metagame_config_collection.h"
#include "app/testing/scripted_metagame_client.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "hangar/menu/hangar_menu_screens.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hangar/scene/lootbox_slot.h"
#include "hangar/scene/testing/hangar_scene_fixture.h"
#include "platform/scene/templates.h"

namespace cv {
namespace {

class HangarHubSceneTest : public HangarSceneTest {
 protected:
  void SetUp() override {
    HangarSceneTest::SetUp();
    Aircraft aircraft;
    aircraft.Id = "hawk";
    aircraft.Tier = 1;
    configs.aircraftData.Add(aircraft);
    client->SetConnected(true);
    ScreenMakers makers;
    RegisterHangarMenuScreens(makers);
    ViewControllerFactory::RegisterStandInTemplates();
    factory = std::make_unique<ViewControllerFactory>(
        ViewBundle::FromTemplates(ViewControllerFactory::TemplateNames()),
        FactoryCatalogues{.flags = &flags, .lootboxes = catalogue.get(), .leagues = &leagues},
        Templates::Get<LoadingView>("LoadingView"), nullptr, nullptr, nullptr, makers);
    wireframe = std::make_unique<SceneWireframe>(*factory);
    factory->Inject(client, wireframe.get(), caches.Collection(), {}, &configs, chat);
    factory->Refresh3DControllers();
  }
  void TearDown() override {
    wireframe.reset();
    factory.reset();
    HangarSceneTest::TearDown();
  }

  MetagameConfigCollection configs;
  FlagCollection flags;
  LeagueCollection leagues;
  std::shared_ptr<ScriptedMetagameClient> client = std::make_shared<ScriptedMetagameClient>();
  std::shared_ptr<InMemoryChatClient> chat = std::make_shared<InMemoryChatClient>();
  std::unique_ptr<ViewControllerFactory> factory;
  std::unique_ptr<SceneWireframe> wireframe;
};

TEST_F(HangarHubSceneTest, ATapOnTheShelfOpensTheLootboxInventory) {
  focus->ChangeFocusToLootboxInventory();
  Seconds(1);
  auto hub = std::dynamic_pointer_cast<HangarViewController>(factory->CreateHangarViewController());
  ASSERT_NE(hub, nullptr);
  wireframe->PresentViewController(hub);
  Seconds(1.5);
  Notify();
  // The menu turned the camera back to the hangar's orbit.
  ASSERT_FALSE(focus->states.empty());
  EXPECT_EQ(focus->states.back().camera, static_cast<IFocusableCamera*>(orbit));

  // The shelf stands out of the orbit's view: look at it, the menu still shown.
  focus->ChangeFocusToLootboxInventory();
  Seconds(1.5);
  ClickAt(ScreenPointOf(shelf->slots[2]->transform()->position()));
  Frames(2);
  auto root = std::dynamic_pointer_cast<StandInViewController>(wireframe->CurrentViewController());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->operation(), "CreateLootboxInventoryViewController");
}

}  // namespace
}  // namespace cv
