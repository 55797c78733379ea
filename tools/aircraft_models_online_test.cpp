// The aircraft store as a player opens it, on the game against the local
// game backend with the project's data set: a card per aircraft with its
// own picture, and the hangar's stage showing the chosen aircraft in its
// own model. Each choice is drawn under the build (aircraft_store_ID.png)
// for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "combat/assembly/device_jet_model.h"
#include "combat/visuals/aircraft_customization.h"
#include "hangar/menu/hangar_jet.h"
#include "menus/aircraft/aircraft_item.h"
#include "menus/aircraft/aircraft_store_view_controller.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/canvas.h"
#include "tools/backend/game_backend.h"
#include "tools/data_set_catalogues.h"
#include "tools/match_view.h"
#include "tools/testing/online_boot_fixture.h"

namespace cv {
namespace {

class AircraftModelsOnlineTest : public testing::OnlineBootFixture {
 protected:
  void SetUp() override {
    OnlineBootFixture::SetUp();
    pumpTimeout = std::chrono::seconds(20);
    std::ifstream document(CORVANTIS_DATA_SET);
    std::stringstream text;
    text << document.rdbuf();
    GameBackendOptions options;
    options.recordsFile = folder / "records.db";
    options.document = text.str();
    options.matchPort = 4242;
    options.starting = OnboardedStartingAccount();
    backend = std::make_unique<GameBackend>(options,
                                            FrameworkServerTls{certificates.serverCertPem, certificates.serverKeyPem});
    std::string error;
    ASSERT_TRUE(backend->Start(&error)) << error;
    UseBackendPort(backend->Port());
    RegisterBootScene();
    // The drawing's hangar models, as the game's window registers them.
    RegisterPresentationModels(BuiltDataSet(), MatchView::DressPresentation);
  }
  void StopBackend() override {
    if (backend) backend->Stop();
  }
  std::unique_ptr<GameBackend> backend;
};

// Pixels of the stage (the screen's middle, above the cards) that differ between two pictures.
int StageDifference(const draw::Picture& a, const draw::Picture& b) {
  int differing = 0;
  for (int y = 120; y < 420; ++y)
    for (int x = 340; x < 940; ++x) {
      const Color32 p = a.At(x, y), q = b.At(x, y);
      differing += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60 ? 1 : 0;
    }
  return differing;
}

TEST_F(AircraftModelsOnlineTest, TheAircraftStoreShowsEachAircraftWithItsOwnPictureAndModel) {
  auto drawer = draw::OffscreenDrawer::Create(1280, 720);
  if (!drawer) GTEST_SKIP() << "no offscreen GL context";
  Screen::SetResolution(1280, 720);
  SceneManager::LoadScene("Boot");
  ASSERT_TRUE(Pump([&] { return Session() && Session()->State() == SessionState::Running && Hub(); }));
  PumpSeconds(0.5);
  ViewControllerFactory& factory = *app->GetViewControllerFactory();
  auto store = std::dynamic_pointer_cast<AircraftStoreViewController>(factory.CreateAircraftStoreViewController());
  ASSERT_NE(store, nullptr);
  Hub()->PresentViewController(store);
  PumpSeconds(0.6);

  const OrderedJson dataSet = BuiltDataSet();
  ASSERT_EQ(store->OrderedAircrafts().size(), dataSet["Aircrafts"].size());
  ASSERT_GE(store->OrderedAircrafts().size(), 2u);
  std::map<std::string, AircraftItem*> cards;
  for (AircraftItem* card : FindObjectsOfType<AircraftItem>())
    if (card->gameObject()->activeInHierarchy()) cards[card->itemId] = card;
  std::map<std::string, draw::Picture> pictures;
  for (const Aircraft& aircraft : store->OrderedAircrafts()) {
    SCOPED_TRACE(aircraft.Id);
    const std::string prefab = dataSet["Aircrafts"][aircraft.Id]["PrefabIdentifier"];
    ASSERT_EQ(aircraft.PrefabIdentifier, prefab);
    AircraftItem* card = cards[aircraft.Id];
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->aircraftImage->sprite(), nullptr);
    EXPECT_EQ(card->aircraftImage->sprite()->name(), "Aircraft/" + prefab);
    ASSERT_TRUE(UiDriver::Click(card->button->gameObject()));
    PumpSeconds(0.6);
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    pictures[aircraft.Id] = drawer->Capture();
    draw::SaveUnderBuild(pictures[aircraft.Id], "aircraft_store_" + aircraft.Id + ".png");

    // The stage holds the chosen aircraft's model, in its colours.
    auto* jet = FindObjectOfType<HangarJet>(true);
    ASSERT_NE(jet, nullptr);
    Transform* pivot = jet->jetObjectPivot ? jet->jetObjectPivot.Get() : jet->transform();
    ASSERT_EQ(pivot->childCount(), 1);
    EXPECT_EQ(pivot->GetChild(0)->gameObject()->name(), PresentationTemplateOf(prefab) + "(Clone)");
    auto* custom = pivot->GetChild(0)->gameObject()->GetComponentInChildren<AircraftCustomization>(true);
    ASSERT_NE(custom, nullptr);
    auto* albedo = dynamic_cast<Texture2D*>(custom->OriginalAlbedo().get());
    ASSERT_NE(albedo, nullptr);
    EXPECT_NEAR(albedo->GetPixel(5, 5).b, DeviceJetModel::LookOf(prefab).body.b, 0.01f);
  }
  EXPECT_TRUE(drawer->drawer().missingArt().empty()) << ::testing::PrintToString(drawer->drawer().missingArt());
  // The two look apart on the stage, not only in their data.
  const auto& ordered = store->OrderedAircrafts();
  EXPECT_GT(StageDifference(pictures[ordered[0].Id], pictures[ordered[1].Id]), 3000);
}

}  // namespace
}  // namespace cv
