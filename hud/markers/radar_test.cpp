// The HUD radar over a combat test world, seen from a camera on a manual
// clock: its zoom, its pins and the full-map presentation.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings/settings.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/radar_entity.h"
#include "combat/match/match_arena.h"
#include "hud/markers/map_configuration_controller.h"
#include "hud/markers/radar_system.h"
#include "hud/testing/hud_fixture.h"
#include "platform/render/camera.h"
#include "platform/testing/ui_driver.h"

namespace cv {
namespace {

// A test calls Show before it touches the radar: Show presents the HUD for the jet and fills
// radar, which stays null until then.
class RadarTest : public HudTest {
 public:
  void SetUp() override {
    HudTest::SetUp();
    camera = GameObject::Create("MatchCamera")->AddComponent<Camera>();
  }
  void TearDown() override {
    // The setting is static and would carry over into the next test.
    Settings::RadarType = RadarType::DynamicOrientation;
    HudTest::TearDown();
  }
  void Show(RadarType type = RadarType::DynamicOrientation, const std::string& map = ArenaMap::Id) {
    // Set before the HUD is presented, so that the radar is set up with this type.
    Settings::RadarType = type;
    PresentHud(jet, camera, map);
    radar = view->radarSystem.Get();
    ASSERT_NE(radar, nullptr);
  }
  RadarEntity* Entity(const Vector3& at, bool follow = true, Team team = Team::Defender) {
    GameObject* object = GameObject::Create("Entity");
    object->transform()->SetPosition(at);
    auto* entity = object->AddComponent<RadarEntity>();
    entity->authoredTeam = team;
    entity->follow = follow;
    return entity;
  }
  int ActivePins() const {
    int n = 0;
    for (const auto& [pin, entity] : radar->entities) n += pin->gameObject()->activeSelf();
    return n;
  }

  Camera* camera = nullptr;
  RadarSystem* radar = nullptr;
};

// The scale settles at radarSize / (2 * distance of the third nearest followed object): 200 / 600
// for one 300 away. The object at 900 and the unfollowed pins must not change that.
TEST_F(RadarTest, TheZoomKeepsTheDesiredNearestFollowedObjectsOnTheRim) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, bool>> objects;  // distance, followed
    float settled;                                // 0: Scale.Min
  };
  const Case cases[] = {
      {"nothing followed", {}, 0.0f},
      {"only an unfollowed pin", {{100.0f, false}}, 0.0f},
      {"the third nearest of four", {{100, true}, {200, true}, {300, true}, {900, true}}, 200.0f / 600.0f},
      {"an unfollowed pin nearer than all", {{50, false}, {100, true}, {200, true}, {300, true}}, 200.0f / 600.0f},
  };
  for (const Case& c : cases) {
    Show();
    ASSERT_EQ(radar->data->PinsDesired(), 3);
    ASSERT_FLOAT_EQ(radar->radarSize, 200.0f);
    // Checked before the frames below, since an Update already moves the scale.
    EXPECT_FLOAT_EQ(radar->scale, radar->data->Scale().Max) << "starts zoomed in: " << c.what;
    std::vector<GameObject*> made;
    for (auto [distance, follow] : c.objects) made.push_back(Entity({distance, 0, 0}, follow)->gameObject());
    Frames(1);
    EXPECT_EQ(ActivePins(), static_cast<int>(c.objects.size())) << "every pin is drawn: " << c.what;
    // Each frame closes only part of the gap, so the scale approaches its target and is compared
    // with a tolerance.
    Frames(100);
    const float expected = c.settled > 0.0f ? c.settled : radar->data->Scale().Min;
    EXPECT_NEAR(radar->scale, expected, 1e-3f) << c.what;
    for (GameObject* o : made) Destroy(o);
    // Ends this HUD so that the next case presents a new one, zoomed in again; the frame lets the
    // destroyed objects go.
    controller.reset();
    Frames(1);
  }
}

TEST_F(RadarTest, TheFullMapStaysOnTheMapAtItsFixedScaleWhileThePlayersArrowMoves) {
  Show(RadarType::FullMap);
  Entity({100, 0, 100});
  RadarMask* mask = radar->fullMapMask.Get();
  EXPECT_TRUE(mask->gameObject()->activeSelf());
  EXPECT_FALSE(radar->dynamicOrientationMask->gameObject()->activeSelf());
  // 200 is the width of the mask's rect, which Setup divides by the map's size.
  const float fixed = 200.0f / ArenaMap::Size;
  EXPECT_FLOAT_EQ(radar->fixedScale, fixed);
  // An Update places the display with the old scale before it takes over fixedScale, so the
  // display is right only from the second one on.
  Frames(2);
  const Vector3 display = mask->display->transform()->localPosition();
  EXPECT_NEAR(display.x, -ArenaMap::CenterX * fixed, 1e-3f);
  EXPECT_NEAR(display.y, -ArenaMap::CenterZ * fixed, 1e-3f);
  const Vector3 arrowBefore = mask->playerPivot->transform()->localPosition();

  // The height of 300 plays no part: x 1200 and z -900 alone give the arrow's place.
  camera->transform()->SetPosition({1200, 300, -900});
  Frames(3);
  EXPECT_FLOAT_EQ(radar->scale, fixed);
  // Compared exactly: the full map is centred on the map's Offset, not on the camera, so the same
  // numbers are computed again.
  EXPECT_EQ(mask->display->transform()->localPosition(), display);
  const Vector3 arrow = mask->playerPivot->transform()->localPosition();
  EXPECT_NE(arrow, arrowBefore);
  EXPECT_NEAR(arrow.x, 1200 * fixed, 1e-3f);
  EXPECT_NEAR(arrow.y, -900 * fixed, 1e-3f);
}

TEST_F(RadarTest, ATapOnTheRadarRaisesTheHudsRadarClickWhileTheHudIsEnabled) {
  Show();
  int clicks = 0;
  view->OnRadarClicked.Add([&] { ++clicks; });
  Frames(1);
  EXPECT_TRUE(UiDriver::Click(radar->gameObject()));
  EXPECT_EQ(clicks, 1);
  // Subscribed on enable, like the buttons: once again after a disable and an enable.
  view->gameObject()->SetActive(false);
  // Raised directly, past the button, to show that the HUD itself has stopped listening.
  radar->OnClick.Raise();
  EXPECT_EQ(clicks, 1);
  view->gameObject()->SetActive(true);
  Frames(1);
  EXPECT_TRUE(UiDriver::Click(radar->gameObject()));
  // Two and not three: enabling again must leave one subscription, not a second beside the first.
  EXPECT_EQ(clicks, 2);
}

TEST_F(RadarTest, AnUnknownMapIsAnErrorToTheCaller) {
  Show();
  // There must be a map first, or its absence after the throw would prove nothing.
  ASSERT_TRUE(radar->mapData.has_value());
  EXPECT_THROW(radar->Setup(jet->GetComponent<TeamComponent>(), camera, RadarType::DynamicOrientation, "Nowhere"),
               std::invalid_argument);
  EXPECT_FALSE(radar->mapData.has_value());
}

TEST_F(RadarTest, AKilledJetsPinGoesAndComesBackAtRespawn) {
  GameObject* enemy = world.MakeJet(1, Team::Defender, JetRole::OfflineBot, {0, 300, 600});
  auto* entity = enemy->AddComponent<RadarEntity>();
  entity->teamComponent = enemy->GetComponent<TeamComponent>();
  auto* health = enemy->GetComponent<JetHealthSystem>();
  health->radarEntity = entity;
  Show();
  Frames(1);
  ASSERT_EQ(radar->entities.size(), 1u);
  RadarPin* pin = radar->entities.begin()->first;
  EXPECT_TRUE(pin->gameObject()->activeSelf());
  // The pin is only hidden, not released, so the pointer stays good and the same pin must return.
  health->Kill();
  Frames(1);
  EXPECT_FALSE(pin->gameObject()->activeSelf());
  health->Revive();
  Frames(1);
  EXPECT_TRUE(pin->gameObject()->activeSelf());
  EXPECT_EQ(radar->entities.size(), 1u);
}

// A directional pin keeps its last heading while its object does not turn:
// after every turn, or none, it must hold the heading worked out afresh.
TEST_F(RadarTest, ADirectionalPinTurnsWithItsObjectFrameByFrame) {
  RadarEntity* entity = Entity({100, 0, 200});
  entity->directional = true;
  Show();
  Frames(1);
  ASSERT_EQ(radar->entities.size(), 1u);
  const RadarPin* pin = radar->entities.begin()->first;
  Transform* object = entity->transform();
  // Covers a repeated rotation, a new yaw, the same yaw with pitch and roll changed, and zero
  // against -0.0f, which compare equal as numbers but differ in bits.
  const std::vector<Vector3> headings = {{0, 30, 0},  {0, 30, 0},   {0, -120, 0}, {10, -120, 5},
                                         {0, 30, 0},  {0, 0, 0},    {0, -0.0f, 0}, {0, 359.5f, 0}};
  for (const Vector3& euler : headings) {
    SCOPED_TRACE(::testing::Message() << euler.x << " " << euler.y << " " << euler.z);
    object->SetRotation(Quaternion::Euler(euler));
    Frames(1);
    const Quaternion want = Quaternion::Euler(0.0f, 0.0f, -object->eulerAngles().y).normalized();
    const Quaternion got = pin->transform()->localRotation();
    EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z && got.w == want.w);
    // The == above takes 0 and -0 as equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(got.z), std::signbit(want.z));
  }
}

TEST_F(RadarTest, PinsBeyondTheSixthReleasedAtOnceAreDestroyed) {
  Show();
  std::vector<GameObject*> objects;
  for (int k = 0; k < 8; ++k) objects.push_back(Entity({100.0f * k, 0, 50})->gameObject());
  Frames(1);
  ASSERT_EQ(radar->entities.size(), 8u);
  // Held as Refs, which read null once a pin is destroyed, where the raw keys would dangle.
  std::vector<Ref<RadarPin>> pins;
  for (const auto& [pin, entity] : radar->entities) pins.emplace_back(pin);
  for (GameObject* o : objects) Destroy(o);
  Frames(2);
  EXPECT_TRUE(radar->entities.empty());
  int kept = 0, destroyed = 0;
  for (const auto& pin : pins) {
    if (!pin) {
      ++destroyed;
      continue;
    }
    ++kept;
    EXPECT_FALSE(pin->gameObject()->activeSelf());
  }
  // Eight are released into a pool that keeps six, so two are destroyed.
  EXPECT_EQ(kept, RadarSystem::PinPoolSize);
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

TEST_F(RadarTest, TheMapCaptureSceneSetsItsRadarUpHeadingUpForTheAttackersOverMatchMap) {
  // Starts as a full map so that the heading-up type found below must come from the capture
  // scene's controller.
  Show(RadarType::FullMap);
  MapTexturesAsset maps;
  maps.MapTextures.push_back({"MatchMap", nullptr, 4000.0f, {10.0f, 20.0f}});
  GameObject* capture = GameObject::Create("MapCapture");
  // Kept inactive while the component is added and its fields are filled, because it sets the
  // radar up when it becomes active.
  capture->SetActive(false);
  auto* controller = capture->AddComponent<MapConfigurationController>();
  controller->mapTextures = &maps;
  controller->radar = radar;
  controller->camera = camera;
  capture->SetActive(true);
  EXPECT_EQ(capture->GetComponent<TeamComponent>()->team, Team::Attacker);
  EXPECT_EQ(radar->radarType, RadarType::DynamicOrientation);
  ASSERT_TRUE(radar->mapData.has_value());
  EXPECT_FLOAT_EQ(radar->mapData->Size, 4000.0f);
  EXPECT_EQ(radar->playerTeamComponent.Get(), capture->GetComponent<TeamComponent>());
}

}  // namespace
}  // namespace cv
