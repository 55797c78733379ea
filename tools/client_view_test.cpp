// What the client programs show: pictures of the sample screen and of a
// match frame, drawn offscreen and written under the build folder
// (build/screenshots), checked against plain facts a person would see rather
// than stored pictures; and the own jet flown from the keys and a gamepad.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "shell/log/logger.h"
#include "app/testing/loading_only_factory.h"
#include "app/testing/sample_screen.h"
#include "app/testing/screen_test_fixture.h"
#include "app/ui/loading/loading_view.h"
#include "app/ui/wireframe/scene_wireframe.h"
#include "combat/assembly/device_jet_model.h"
#include "combat/match/device_match_scene.h"
#include "combat/visuals/jet_camera.h"
#include "firstrun/tutorial/tutorial_controller.h"
#include "firstrun/tutorial/tutorial_scene.h"
#include "platform/render/mesh.h"
#include "combat/visuals/aircraft_albedo_baker.h"
#include "combat/visuals/explosion_effects.h"
#include "platform/core/console.h"
#include "platform/render/command_buffer.h"
#include "hud/gameplay_view.h"
#include "hud/gameplay_view_template.h"
#include "hud/hud_bindings.h"
#include "hud/markers/radar_system.h"
#include "hud/markers/target_screen.h"
#include "shell/text/localization.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "match/net/net_time.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/scene/templates.h"
#include "platform/testing/ui_driver.h"
#include "hud/screens/match_view_controller.h"
#include "hud/screens/ship_progression_view.h"
#include "tools/match_screen_session.h"
#include "tools/match_view.h"
#include "shell/settings/settings.h"
#include "hud/screens/full_map_view.h"
#include "platform/ui/canvas.h"
#ifdef CORVANTIS_DEV_TOOLS
#include "devtools/dev_tools.h"
#endif

namespace cv {
namespace {

using draw::Picture;

std::unique_ptr<draw::OffscreenDrawer>& Drawer() {
  static std::unique_ptr<draw::OffscreenDrawer> drawer = draw::OffscreenDrawer::Create(1280, 720);
  return drawer;
}

Color32 At(const Picture& p, int x, int yFromBottom) { return p.At(x, p.height - 1 - yFromBottom); }

// A HUD node's box on the screen, for checking that elements do not cover
// one another.
struct ScreenBox {
  Vector2 min, max;
  bool Overlaps(const ScreenBox& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
};
ScreenBox BoxOf(const GameObject* node) {
  auto* rect = node ? node->GetComponent<RectTransform>() : nullptr;
  if (!rect) return {};
  Canvas::ForceUpdateCanvases();
  const auto corners = rect->GetWorldCorners();
  Canvas* canvas = node->GetComponentInParent<Canvas>();
  const Vector2 a = RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, corners[0]);
  const Vector2 b = RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, corners[2]);
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// Pixels in a region (UI coordinates) for which `test` holds.
template <typename F>
int Count(const Picture& p, int x0, int y0, int x1, int y1, F test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += test(At(p, x, y)) ? 1 : 0;
  return n;
}

class SampleScreenPictureTest : public ScreenTest {};

TEST_F(SampleScreenPictureTest, TheScreenAndItsPopupAreDrawn) {
  auto& drawer = Drawer();
  ASSERT_NE(drawer, nullptr);
  drawer->Resize(1280, 720);
  LoadingOnlyFactory factory;
  SceneWireframe wireframe(factory);
  auto screen = std::make_shared<SampleViewController>(Templates::Get<SampleView>("SampleView"),
                                                       Templates::Get<GenericPopupView>("GenericPopupView"));
  wireframe.PresentViewController(screen);
  Seconds(0.6);
  drawer->Draw();
  const Picture before = drawer->Capture();
  // The pictures are for people: they land in the build folder, wherever the test runs from.
  const std::filesystem::path saved = draw::SaveUnderBuild(before, "sample_screen.png");
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_TRUE(std::filesystem::exists(saved.parent_path().parent_path() / "CMakeCache.txt")) << saved;

  // The open button is drawn where the event system finds it, and the title has ink.
  GameObject* button = UiDriver::Find("SampleView(Clone)/OpenButton");
  ASSERT_NE(button, nullptr);
  const Vector3 centre = button->transform()->position();
  const Color32 background = At(before, 2, 2);
  EXPECT_FALSE(draw::Near(At(before, static_cast<int>(centre.x), static_cast<int>(centre.y)), background, 8));
  // Its label ("Open") can be read: dark ink on the button.
  const int labelInk = Count(before, static_cast<int>(centre.x) - 100, static_cast<int>(centre.y) - 30,
                             static_cast<int>(centre.x) + 100, static_cast<int>(centre.y) + 30,
                             [](const Color32& c) { return c.r < 128 && c.g < 128 && c.b < 128; });
  EXPECT_GT(labelInk, 50);

  ASSERT_TRUE(UiDriver::Click("SampleView(Clone)/OpenButton"));
  Seconds(0.6);
  drawer->Draw();
  const Picture after = drawer->Capture();
  draw::SaveUnderBuild(after, "sample_screen_popup.png");
  GameObject* panel = UiDriver::Find("SampleView(Clone)/GenericPopupView(Clone)/Panel");
  ASSERT_NE(panel, nullptr);
  // The popup's panel covers the middle of the screen where only the
  // background was, and its button is drawn from its sprite, not the placeholder.
  const Vector3 p0 = panel->transform()->position();
  EXPECT_TRUE(draw::Near(At(before, static_cast<int>(p0.x) - 300, static_cast<int>(p0.y) + 200), background, 8));
  EXPECT_FALSE(draw::Near(At(after, static_cast<int>(p0.x) - 300, static_cast<int>(p0.y) + 200), background, 8));
  GameObject* ok = UiDriver::Find("SampleView(Clone)/GenericPopupView(Clone)/Panel/OneButton/Button");
  ASSERT_NE(ok, nullptr);
  const Vector3 okAt = ok->transform()->position();
  const int magenta = Count(after, static_cast<int>(okAt.x) - 100, static_cast<int>(okAt.y) - 20, static_cast<int>(okAt.x) + 100,
                            static_cast<int>(okAt.y) + 20, [](const Color32& c) { return c.r > 240 && c.g < 20 && c.b > 240; });
  EXPECT_EQ(magenta, 0);
  // The backdrop dims what was behind it.
  const Color32 corner0 = At(before, 20, 700), corner1 = At(after, 20, 700);
  EXPECT_LE(corner1.r + corner1.g + corner1.b, corner0.r + corner0.g + corner0.b);
}

struct QuietViews final : IMatchClientViews {
  void AppendKillLog(const DeathLogPlayer&, const DeathLogPlayer&, DamageType) override {}
  void SetPlayerQuitMatch(std::int32_t) override {}
};

protos::MatchInfo Roster() {
  protos::MatchInfo info;
  const char* ids[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) {
    auto* p = info.add_players();
    p->set_id(ids[i]);
    p->set_name(std::string("pilot-") + ids[i]);
    p->set_aircraftid(i % 2 ? "aircraft_b" : "aircraft_a");
    p->set_attacker(i % 2 == 0);
  }
  return info;
}

// An offline match of four jets on the manual clock, dressed for drawing.
class MatchViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::Install(std::make_shared<ConsoleLogger>());
    NetTime::Reset();
    NetTime::SetUnixTimeSource([this] { return now; });
    Input::Reset();
  }
  void TearDown() override {
    runtime.reset();
    Input::Reset();
    NetTime::SetUnixTimeSource(nullptr);
    NetTime::Reset();
    Logger::Install(nullptr);
  }
  Camera* Build() {
    matchData.matchType = MatchType::Offline;
    matchData.matchInfo = Roster();
    DeviceMatchSceneOptions options;
    options.shipCount = 2;
    SceneManager::RegisterScene("ViewMatch", [&](Scene& scene) {
      controller = BuildDeviceMatchScene(scene, matchData, "a", options);
    });
    SceneManager::LoadScene("ViewMatch");
    if (!controller) return nullptr;
    controller->matchOfflineStartDelay = 0;
    controller->Initialize(&views, {"a", "PT"});
    return MatchView::Dress(*controller, matchData.matchInfo);
  }

  std::int64_t now = 1'000'000;
  std::unique_ptr<Runtime> runtime = std::make_unique<Runtime>();
  Physics physics;
  MatchData matchData;
  QuietViews views;
  MatchControllerClient* controller = nullptr;
};

TEST_F(MatchViewTest, SkyAboveTheHorizonAndTheOwnJetWhereTheCameraLooks) {
  auto& drawer = Drawer();
  ASSERT_NE(drawer, nullptr);
  Camera* camera = Build();
  ASSERT_NE(camera, nullptr);
  for (int i = 0; i < 30; ++i) runtime->Step(1.0 / 30.0);

  drawer->Resize(640, 360);
  const auto stats = drawer->Draw();
  const Picture p = drawer->Capture();
  draw::SaveUnderBuild(p, "match_frame.png");
  drawer->Resize(1280, 720);
  EXPECT_GE(stats.meshes, 4);
  // The camera flies level behind the jet: sky over the horizon, sea under it.
  const Color32 sky = At(p, 320, 350), sea = At(p, 320, 5);
  EXPECT_GT(sky.b, sky.r);
  EXPECT_GT(sky.r + sky.g + sky.b, sea.r + sea.g + sea.b);
  EXPECT_GT(sea.b, sea.r);
  // The own jet (painted yellow) fills the middle of the view.
  const int own = Count(p, 220, 100, 420, 260, [](const Color32& c) { return c.r > 120 && c.g > 90 && c.b < 90; });
  EXPECT_GT(own, 400);
}

// The offline tutorial's scene, dressed as the drawn game dresses it: its
// own jet has a body on every level of detail and shows in the middle of
// the view, painted as the own jet is.
TEST_F(MatchViewTest, TheTutorialsOwnJetIsDressedAndSeenAheadOfItsCamera) {
  auto& drawer = Drawer();
  ASSERT_NE(drawer, nullptr);
  TutorialController* tutorial = nullptr;
  SceneManager::RegisterScene("ViewTutorial", [&](Scene& scene) {
    tutorial = BuildTutorialScene(scene, Json::object());
    MatchView::Dress(scene, tutorial ? tutorial->playerJetConfig.aircraftId : std::string());
  });
  SceneManager::LoadScene("ViewTutorial");
  ASSERT_NE(tutorial, nullptr);
  JetSystemsController* own = nullptr;
  for (JetSystemsController* jet : FindObjectsOfType<JetSystemsController>())
    if (jet->GetComponent<JetCameraSystem>()) own = jet;
  ASSERT_NE(own, nullptr);
  int bodies = 0;
  for (MeshFilter* filter : own->gameObject()->GetComponentsInChildren<MeshFilter>(true))
    if (filter->gameObject()->name() == DeviceJetModel::BodyNode) {
      ++bodies;
      EXPECT_NE(filter->sharedMesh, nullptr);
    }
  EXPECT_GE(bodies, 1);
  for (int i = 0; i < 30; ++i) runtime->Step(1.0 / 30.0);
  drawer->Resize(640, 360);
  drawer->Draw();
  const Picture p = drawer->Capture();
  draw::SaveUnderBuild(p, "tutorial_frame.png");
  drawer->Resize(1280, 720);
  const int yellow = Count(p, 220, 100, 420, 260, [](const Color32& c) { return c.r > 120 && c.g > 90 && c.b < 90; });
  EXPECT_GT(yellow, 400);
}

TEST_F(MatchViewTest, AKillAheadOfTheCameraShowsTheExplosionAndTheWreck) {
  auto& drawer = Drawer();
  ASSERT_NE(drawer, nullptr);
  ASSERT_NE(Build(), nullptr);
  for (int i = 0; i < 10; ++i) runtime->Step(1.0 / 30.0);
  // An enemy 150 units ahead of the own jet is shot down.
  JetSystemsController* own = controller->playerJet.Get();
  JetSystemsController* enemy = controller->GetJet(1);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(enemy, nullptr);
  enemy->transform()->SetPositionAndRotation(own->transform()->position() + own->transform()->forward() * 150.0f,
                                             own->transform()->rotation());
  enemy->GetHealthComponent()->Damage({0, DamageType::MachineGun}, 10000);
  for (int i = 0; i < 8; ++i) runtime->Step(1.0 / 30.0);
  EXPECT_FALSE(FindObjectsOfType<BrokenJetSystem>().empty());
  EXPECT_FALSE(FindObjectsOfType<AerialExplosion>().empty());

  drawer->Resize(640, 360);
  drawer->Draw();
  const Picture p = drawer->Capture();
  draw::SaveUnderBuild(p, "match_explosion.png");
  drawer->Resize(1280, 720);
  // Fire: orange, bright and far from the sky's and the sea's blue, round the middle.
  const int fire = Count(p, 160, 60, 480, 300, [](const Color32& c) { return c.r > 180 && c.g > 70 && c.b < 110 && c.r > c.g; });
  EXPECT_GT(fire, 300);
}

// The albedo bake on the software renderer, its pixels read back. Rows from
// the bottom: slot 0's quadrant is the upper left in texture coordinates.
class AlbedoBakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::Install(std::make_shared<ConsoleLogger>());
    ASSERT_NE(Drawer(), nullptr);
    target = std::make_shared<RenderTexture>(512, 512, 0);
    albedo = Solid(4, Color32{128, 128, 128, 255});
    // The atlas straight over the model: red and green name the atlas place.
    auto map = std::make_shared<Texture2D>(64, 64, true);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) map->SetPixel(x, y, Color((x + 0.5f) / 64.0f, (y + 0.5f) / 64.0f, 1.0f, 1.0f));
    map->Apply();
    uvMap = map;
  }
  void TearDown() override {
    SystemInfo::SetGraphicsUVStartsAtTop(false);
    Logger::Install(nullptr);
  }
  static std::shared_ptr<Texture2D> Solid(int size, Color32 c) {
    auto t = std::make_shared<Texture2D>(size, size, true);
    t->SetPixels32(std::vector<Color32>(static_cast<std::size_t>(size * size), c));
    t->Apply();
    return t;
  }
  AircraftAlbedoBaker::Params Params(std::optional<std::vector<std::shared_ptr<Texture>>> decals) const {
    AircraftAlbedoBaker::Params p;
    p.Target = target;
    p.Albedo = albedo;
    p.UvMap = uvMap;
    p.Decals = std::move(decals);
    return p;
  }
  std::vector<Color32> Pixels() const { return GraphicsDevice::ReadPixels(target); }
  static Color32 At(const std::vector<Color32>& p, int x, int y) { return p[static_cast<std::size_t>(y * 512 + x)]; }
  // The colours at the middle of the four quadrants: upper left, upper right, lower left, lower right.
  static std::array<Color32, 4> Quadrants(const std::vector<Color32>& p) {
    return {At(p, 128, 384), At(p, 384, 384), At(p, 128, 128), At(p, 384, 128)};
  }

  std::shared_ptr<RenderTexture> target;
  std::shared_ptr<Texture> albedo, uvMap;
  std::shared_ptr<Texture> red = Solid(8, Color32{255, 0, 0, 255}), blue = Solid(8, Color32{0, 0, 255, 255});
};

bool Same(const Color32& a, const Color32& b) { return draw::Near(a, b, 3); }

TEST_F(AlbedoBakeTest, EmptySlotsLeaveTheirQuadrantsAndABakeReplacesTheOneBefore) {
  AircraftAlbedoBaker::BakeAlbedo(Params(std::vector<std::shared_ptr<Texture>>{red, nullptr, blue, nullptr}));
  auto q = Quadrants(Pixels());
  const Color32 grey{128, 128, 128, 255};
  EXPECT_TRUE(Same(q[0], {255, 0, 0, 255}));
  EXPECT_TRUE(Same(q[1], grey));
  EXPECT_TRUE(Same(q[2], {0, 0, 255, 255}));
  EXPECT_TRUE(Same(q[3], grey));
  // A second bake without decals gives its own result alone.
  AircraftAlbedoBaker::BakeAlbedo(Params(std::nullopt));
  for (const Color32& c : Quadrants(Pixels())) EXPECT_TRUE(Same(c, grey));
}

TEST_F(AlbedoBakeTest, ThreeDecalsLogTheErrorAndLeaveTheTarget) {
  AircraftAlbedoBaker::BakeAlbedo(Params(std::vector<std::shared_ptr<Texture>>{red, red, red, red}));
  const auto before = Pixels();
  ScopedConsoleCapture console;
  AircraftAlbedoBaker::BakeAlbedo(Params(std::vector<std::shared_ptr<Texture>>{blue, blue, blue}));
  EXPECT_TRUE(console.Contains("param.Decals needs exactly 4 elements"));
  EXPECT_EQ(Pixels(), before);
  AircraftAlbedoBaker::Params noAlbedo = Params(std::nullopt);
  noAlbedo.Albedo = nullptr;
  AircraftAlbedoBaker::BakeAlbedo(noAlbedo);
  EXPECT_TRUE(console.Contains("The base albedo map must be provided!"));
  EXPECT_EQ(Pixels(), before);
}

TEST_F(AlbedoBakeTest, WithoutPaintJobAndDecalMapTheBlackStandInsChangeNothing) {
  AircraftAlbedoBaker::Params p = Params(std::vector<std::shared_ptr<Texture>>{red, red, red, red});
  p.UvMap = nullptr;
  p.PaintJob = nullptr;
  AircraftAlbedoBaker::BakeAlbedo(p);
  for (const Color32& c : Quadrants(Pixels())) EXPECT_TRUE(Same(c, {128, 128, 128, 255}));
  // A pattern tints the albedo, tiled twice over it.
  auto stripes = std::make_shared<Texture2D>(2, 1, true);
  stripes->SetPixel(0, 0, Color(0, 1, 0, 1));
  stripes->SetPixel(1, 0, Color(0, 0, 0, 1));
  stripes->filterMode = FilterMode::Point;
  stripes->Apply();
  p.PaintJob = stripes;
  AircraftAlbedoBaker::BakeAlbedo(p);
  const auto pixels = Pixels();
  EXPECT_TRUE(Same(At(pixels, 64, 100), {0, 255, 0, 255}));
  EXPECT_TRUE(Same(At(pixels, 192, 100), {128, 128, 128, 255}));
  EXPECT_TRUE(Same(At(pixels, 320, 100), {0, 255, 0, 255}));
}

TEST_F(AlbedoBakeTest, TopAndBottomOriginDevicesPlaceSlotZeroApartAndSampleAlike) {
  auto slotZeroViewport = [] {
    for (const auto& c : AircraftAlbedoBaker::LastCommands().commands())
      if (c.kind == CommandBuffer::Kind::SetViewport) return c.viewport;
    return Rect();
  };
  const std::vector<std::shared_ptr<Texture>> decals{red, nullptr, blue, nullptr};
  AircraftAlbedoBaker::BakeAlbedo(Params(decals));
  EXPECT_EQ(slotZeroViewport().y, 256.0f);
  const auto bottom = Pixels();
  SystemInfo::SetGraphicsUVStartsAtTop(true);
  AircraftAlbedoBaker::BakeAlbedo(Params(decals));
  EXPECT_EQ(slotZeroViewport().x, 0.0f);
  EXPECT_EQ(slotZeroViewport().y, 0.0f);
  const auto top = Pixels();
  EXPECT_TRUE(Same(Quadrants(top)[0], {255, 0, 0, 255}));
  int differing = 0;
  for (std::size_t i = 0; i < top.size(); ++i) differing += Same(top[i], bottom[i]) ? 0 : 1;
  EXPECT_EQ(differing, 0);
}

// The HUD presented over the match scene, as the match screen presents it.
std::shared_ptr<EmptyViewController<GameplayView>> PresentHudOverTheMatch() {
  LocalizationService::Install(std::make_shared<TableLocalization>(std::map<std::string, std::string, std::less<>>{
      {"basicControlSystem", "Basic controls"}, {"livesLeft", "{0} lives left"}}));
  Framework::SetRootScene(SceneManager::GetActiveScene());
  UiDriver::Events();
  RegisterGameplayViewTemplate();
  auto hud = std::make_shared<EmptyViewController<GameplayView>>(Templates::Get<GameplayView>("GameplayView"));
  hud->PresentImplementation(true);
  return hud;
}

// The HUD presented over a match frame, bound to the own jet as the match
// screen binds it; drawn at the reference 1280 x 720.
TEST_F(MatchViewTest, TheHudOverAMatchFrameShowsTheStickTheLeverAndTheButtons) {
  auto& drawer = Drawer();
  ASSERT_NE(drawer, nullptr);
  drawer->Resize(1280, 720);
  Screen::SetResolution(1280, 720);
  ASSERT_NE(Build(), nullptr);
  auto hud = PresentHudOverTheMatch();
  GameplayView* view = hud->TView();
  ASSERT_NE(view, nullptr);
  view->Setup(PlayerHudJet::Of(controller->playerJet->gameObject()), nullptr, nullptr, "MatchMap");
  view->SetObjectiveText("DEFEND THE CONVOY");
  for (int i = 0; i < 20; ++i) runtime->Step(1.0 / 30.0);
  // A thumb on the stick, pushed up and to the right.
  auto* bindings = view->GetComponent<HudBindings>();
  const Vector2 home = bindings->StickHome();
  UiDriver::Events().PointerDown(home);
  UiDriver::Events().PointerMove(home + Vector2(60, 40));
  runtime->Step(1.0 / 30.0);

  drawer->Draw();
  const Picture p = drawer->Capture();
  draw::SaveUnderBuild(p, "hud_frame.png");
  // Light ink where the ring, the knob, the lever's handle and the launch
  // button's missile are drawn, dark panels under the buttons.
  auto light = [](const Color32& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  auto inkAround = [&](Vector2 at, int half, auto test) {
    return Count(p, static_cast<int>(at.x) - half, static_cast<int>(at.y) - half, static_cast<int>(at.x) + half,
                 static_cast<int>(at.y) + half, test);
  };
  const Vector2 knob(view->analogStickSystem->stick->transform()->position().x,
                     view->analogStickSystem->stick->transform()->position().y);
  EXPECT_GT(inkAround(knob, 30, light), 1500);
  const Vector2 ringEdge = view->analogStickSystem->Zero() + Vector2(0, view->analogStickSystem->Radius() - 3);
  EXPECT_GT(inkAround(ringEdge, 4, light), 10);
  EXPECT_GT(inkAround(bindings->LeverPoint(view->leverSystem->_slider->normalizedValue()), 12, light), 150);
  const Vector2 launch = HudBindings::ScreenCenter(view->missileButtonView->missileLaunchButton->gameObject());
  EXPECT_GT(inkAround(launch + Vector2(0, 8), 25, light), 300);
  const Vector2 flare = HudBindings::ScreenCenter(view->flareButton->button->gameObject());
  EXPECT_GT(inkAround(flare, 40, [](const Color32& c) { return c.r > c.b + 40; }), 300);
  // No placeholder art anywhere: every HUD sprite is found.
  EXPECT_EQ(Count(p, 0, 0, 1280, 720, [](const Color32& c) { return c.r > 240 && c.g < 20 && c.b > 240; }), 0);
  UiDriver::Events().PointerUp(home);
  hud.reset();
  LocalizationService::Install(nullptr);
}

// The match screen over a practice match: the countdown, then the HUD with
// a kill-feed line, then the end screen; drawn at the reference 1280 x 720.
TEST(MatchScreenPictureTest, TheMatchScreenAndTheEndScreenAreDrawn) {
  auto& drawer = Drawer();
  ASSERT_NE(drawer, nullptr);
  drawer->Resize(1280, 720);
  Screen::SetResolution(1280, 720);
  Logger::Install(std::make_shared<ConsoleLogger>());
  std::int64_t now = 1'000'000;
  NetTime::Reset();
  NetTime::SetUnixTimeSource([&now] { return now; });
  {
    Runtime runtime;
    Physics physics;
    MatchData matchData;
    matchData.matchType = MatchType::Offline;
    matchData.matchInfo = Roster();
    matchData.teamSize = 2;
    MatchScreenSession session(matchData, {"a"});
    session.Prepare();
    MatchControllerClient* controller = nullptr;
    SceneManager::RegisterScene("PictureMatch", [&](Scene& scene) {
      controller = BuildDeviceMatchScene(scene, matchData, "a", DeviceMatchSceneOptions{});
    });
    SceneManager::LoadScene("PictureMatch", LoadSceneMode::Additive);
    ASSERT_NE(controller, nullptr);
    MatchView::Dress(*controller, matchData.matchInfo);
    ASSERT_TRUE(session.Present());
    MatchViewController* screen = session.Screen();
    for (int i = 0; i < 10; ++i) runtime.Step(1.0 / 30.0);
    EXPECT_TRUE(screen->Timer()->text->gameObject()->activeInHierarchy());
    drawer->Draw();
    draw::SaveUnderBuild(drawer->Capture(), "match_countdown.png");

    now += 4000;
    for (int i = 0; i < 10; ++i) runtime.Step(1.0 / 30.0);
    ASSERT_EQ(controller->Status(), MatchStatus::Ongoing);
    screen->AppendKillLog({"pilot-a", Team::Attacker}, {"pilot-b", Team::Defender}, DamageType::Missile);
    for (int i = 0; i < 30; ++i) runtime.Step(1.0 / 30.0);
    drawer->Draw();
    const Picture match = drawer->Capture();
    draw::SaveUnderBuild(match, "match_screen.png");
    // The kill feed's line has ink at the top right, the HUD is up, and no
    // placeholder art is drawn.
    ASSERT_EQ(screen->DeathLog()->Lines().size(), 1u);
    auto ally = [](const Color32& c) { return c.b > 200 && c.r < 150; };
    const Vector3 agent = screen->DeathLog()->Lines()[0]->agentText->transform()->position();
    EXPECT_GT(Count(match, static_cast<int>(agent.x) - 80, static_cast<int>(agent.y) - 15, static_cast<int>(agent.x) + 80,
                    static_cast<int>(agent.y) + 15, ally),
              20);
    // Nothing of the match screen covers another element a player reads or
    // presses: the feed and the radar, the convoy bar and the health bar, the
    // team rows and the top row's buttons.
    GameplayView* hud = screen->TView();
    ShipProgressionView* convoy = screen->ShipProgression();
    ASSERT_NE(convoy, nullptr);
    const ScreenBox feed = BoxOf(screen->DeathLog()->Lines()[0]->gameObject());
    const ScreenBox track = BoxOf(convoy->_hpBackground->gameObject());
    struct Apart {
      const char* what;
      ScreenBox a, b;
    };
    std::vector<Apart> apart = {
        {"feed and radar", feed, BoxOf(hud->radarSystem->gameObject())},
        {"feed and lives", feed, BoxOf(hud->livesLabel->gameObject())},
        {"convoy track and health bar", track, BoxOf(hud->hpView->gameObject())},
        {"convoy track and objective", track, BoxOf(hud->objectiveView->gameObject())},
    };
    for (UiTeamContainer* row : {convoy->_teamAContainer.Get(), convoy->_teamBContainer.Get()})
      for (const auto& icon : row->PlayerJetIcons)
        for (const GameObject* button : {hud->controlsButton->gameObject(), hud->gyroButton->gameObject(),
                                         hud->optionsButton->gameObject(), hud->quitButton->gameObject()})
          apart.push_back({"a team icon and a top-row button", BoxOf(icon->gameObject()), BoxOf(button)});
    for (const Apart& pair : apart) {
      EXPECT_GT(pair.a.max.x - pair.a.min.x, 0.0f) << pair.what;
      EXPECT_GT(pair.b.max.y - pair.b.min.y, 0.0f) << pair.what;
      EXPECT_FALSE(pair.a.Overlaps(pair.b)) << pair.what;
    }
    EXPECT_TRUE(screen->TView()->hud->gameObject()->activeInHierarchy());
    EXPECT_EQ(Count(match, 0, 0, 1280, 720, [](const Color32& c) { return c.r > 240 && c.g < 20 && c.b > 240; }), 0);

    screen->OnMatchEnded(Team::Attacker, protos::EndMatchPlayerInfo{});
    for (int i = 0; i < 20; ++i) runtime.Step(1.0 / 30.0);
    drawer->Draw();
    const Picture end = drawer->Capture();
    draw::SaveUnderBuild(end, "match_end_screen.png");
    MatchEndView* view = screen->MatchEnd();
    EXPECT_TRUE(view->victoryHeader->activeInHierarchy());
    const Vector2 header = HudBindings::ScreenCenter(view->victoryHeader.Get());
    EXPECT_GT(Count(end, static_cast<int>(header.x) - 200, static_cast<int>(header.y) - 40, static_cast<int>(header.x) + 200,
                    static_cast<int>(header.y) + 40, [](const Color32& c) { return c.r > 200 && c.g > 170 && c.b < 120; }),
              2000);
    // The HUD is gone; Continue can be pressed over the final scoreboard.
    EXPECT_FALSE(screen->TView()->hud->gameObject()->activeInHierarchy());
    EXPECT_TRUE(UiDriver::IsHittable(view->continueButton->gameObject()));
  }
  Templates::UnregisterAll();
  LocalizationService::Install(nullptr);
  NetTime::SetUnixTimeSource(nullptr);
  NetTime::Reset();
  Logger::Install(nullptr);
}

// The full map opened from the radar, the ping line, and (in developers'
// builds) the console over them, at the reference 1280 x 720.
TEST(MatchScreenPictureTest, TheFullMapThePingLineAndTheConsoleAreDrawn) {
  auto& drawer = Drawer();
  ASSERT_NE(drawer, nullptr);
  drawer->Resize(1280, 720);
  Screen::SetResolution(1280, 720);
  Logger::Install(std::make_shared<ConsoleLogger>());
  std::int64_t now = 1'000'000;
  NetTime::Reset();
  NetTime::SetUnixTimeSource([&now] { return now; });
  Settings::DisplayMatchPing = true;
  {
    Runtime runtime;
    Physics physics;
    MatchData matchData;
    matchData.matchType = MatchType::Offline;
    matchData.matchInfo = Roster();
    matchData.teamSize = 2;
    MatchScreenSession session(matchData, {"a"});
    session.Prepare();
    MatchControllerClient* controller = nullptr;
    SceneManager::RegisterScene("PictureMatch", [&](Scene& scene) {
      controller = BuildDeviceMatchScene(scene, matchData, "a", DeviceMatchSceneOptions{});
    });
    SceneManager::LoadScene("PictureMatch", LoadSceneMode::Additive);
    ASSERT_NE(controller, nullptr);
    MatchView::Dress(*controller, matchData.matchInfo);
    ASSERT_TRUE(session.Present());
    MatchViewController* screen = session.Screen();
    now += 4000;
    NetTime::rtt = 45.6f;
    for (int i = 0; i < 45; ++i) runtime.Step(1.0 / 30.0);  // past the ping line's first feed
    ASSERT_EQ(controller->Status(), MatchStatus::Ongoing);
    ASSERT_NE(screen->Ping(), nullptr);
    EXPECT_EQ(screen->Ping()->TView()->pingLabel->text(), "Ping: 45ms");

    auto light = [](const Color32& c) { return c.r > 180 && c.g > 180 && c.b > 180; };
    drawer->Draw();
    // The ping line's light text at the bottom left.
    EXPECT_GT(Count(drawer->Capture(), 0, 0, 700, 100, light), 100);

    ASSERT_TRUE(UiDriver::Click(screen->TView()->radarSystem->gameObject()));
    for (int i = 0; i < 10; ++i) runtime.Step(1.0 / 30.0);
    drawer->Draw();
    const Picture map = drawer->Capture();
    draw::SaveUnderBuild(map, "match_full_map.png");
    FullMapView* full = screen->FullMap()->TView();
    EXPECT_FLOAT_EQ(full->canvasGroup->alpha(), 1.0f);
    // Over the HUD and its sub-screens: the convoy bar is drawn under the shade.
    ASSERT_NE(screen->ShipProgression(), nullptr);
    auto* bar = screen->ShipProgression()->GetComponentInParent<Canvas>();
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(screen->FullMap()->StackOrder(), bar->renderOrder());
    // The map in the middle; around it the shade dims the HUD, the ping line included.
    EXPECT_GT(Count(map, 340, 40, 940, 680, [](const Color32& c) { return c.r + c.g + c.b > 120; }), 2000);
    EXPECT_EQ(Count(map, 0, 0, 320, 720, light), 0);
    EXPECT_EQ(Count(map, 0, 0, 1280, 720, [](const Color32& c) { return c.r > 240 && c.g < 20 && c.b > 240; }), 0);

#ifdef CORVANTIS_DEV_TOOLS
    DevConsole* console = DevTools::Register({nullptr, nullptr, nullptr, {}});
    console->Show();
    for (int i = 0; i < 2; ++i) runtime.Step(1.0 / 30.0);
    drawer->Draw();
    const Picture withConsole = drawer->Capture();
    draw::SaveUnderBuild(withConsole, "dev_console.png");
    // The panel covers the screen; its rows' names are drawn on it.
    EXPECT_GT(Count(withConsole, 40, 40, 1240, 680, [](const Color32& c) { return c.r < 40 && c.g < 40 && c.b < 50; }),
              300000);
    EXPECT_GT(Count(withConsole, 40, 40, 600, 660, light), 1000);
    // The caches tab: the jet attributes record in the inspector.
    ASSERT_TRUE(UiDriver::Click("DevConsole/Panel/Tabs/Caches"));
    for (int i = 0; i < 2; ++i) runtime.Step(1.0 / 30.0);
    drawer->Draw();
    const Picture caches = drawer->Capture();
    draw::SaveUnderBuild(caches, "dev_console_caches.png");
    EXPECT_GT(Count(caches, 40, 300, 900, 620, light), 500);
    DestroyImmediate(console->gameObject());
#endif
  }
  Settings::DisplayMatchPing = false;
  Templates::UnregisterAll();
  LocalizationService::Install(nullptr);
  NetTime::SetUnixTimeSource(nullptr);
  NetTime::Reset();
  Logger::Install(nullptr);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// The HUD's markers and radar over a match frame: an enemy put ahead of the
// own jet carries a marker, and the radar shows the jets and ships around.
TEST_F(MatchViewTest, TheHudMarksAnEnemyAheadAndTheRadarPinsTheJetsAndShips) {
  auto& drawer = Drawer();
  ASSERT_NE(drawer, nullptr);
  drawer->Resize(1280, 720);
  Screen::SetResolution(1280, 720);
  ASSERT_NE(Build(), nullptr);
  auto hud = PresentHudOverTheMatch();
  GameplayView* view = hud->TView();
  ASSERT_NE(view, nullptr);
  GameObject* own = controller->playerJet->gameObject();
  view->Setup(PlayerHudJet::Of(own), nullptr, nullptr, "MatchMap");
  ASSERT_NE(view->targetScreen->mainCamera.Get(), nullptr) << "the jet camera's";
  for (int i = 0; i < 10; ++i) runtime->Step(1.0 / 30.0);

  // Jet 1 (a defender) just ahead of the own jet, flying the same way.
  GameObject* enemy = controller->remoteJets[1]->gameObject();
  const Transform* ownPose = own->transform();
  enemy->transform()->SetPositionAndRotation(ownPose->position() + ownPose->forward() * 260.0f + Vector3(25, 12, 0),
                                             ownPose->rotation());
  for (int i = 0; i < 2; ++i) runtime->Step(1.0 / 30.0);

  drawer->Draw();
  const Picture p = drawer->Capture();
  draw::SaveUnderBuild(p, "hud_markers.png");

  TargetScreen* screen = view->targetScreen.Get();
  AimFollowUI* marker = nullptr;
  for (const auto& m : screen->targetFollows)
    if (m && m->gameObject()->activeSelf() && m->EnemyLabel->text() == "pilot-b") marker = m.Get();
  ASSERT_NE(marker, nullptr) << "a marker over the enemy ahead";
  const Vector3 at = marker->transform()->position();
  EXPECT_GT(at.x, 320.0f);
  EXPECT_LT(at.x, 960.0f);
  // The marker's frame is drawn in white ink around that point.
  const auto ink = Count(p, static_cast<int>(at.x) - 70, static_cast<int>(at.y) - 70, static_cast<int>(at.x) + 70,
                         static_cast<int>(at.y) + 70, [](const Color32& c) { return c.r > 230 && c.g > 230 && c.b > 230; });
  EXPECT_GT(ink, 40);

  RadarSystem* radar = view->radarSystem.Get();
  EXPECT_EQ(radar->entities.size(), 6u) << "four jets and two ships";
  ASSERT_TRUE(radar->mapData.has_value());
  // Red (enemy) pins inside the radar.
  const Vector2 centre = HudBindings::ScreenCenter(radar->gameObject());
  const int red = Count(p, static_cast<int>(centre.x) - 100, static_cast<int>(centre.y) - 100,
                        static_cast<int>(centre.x) + 100, static_cast<int>(centre.y) + 100,
                        [](const Color32& c) { return c.r > 200 && c.g < 120 && c.b < 120; });
  EXPECT_GT(red, 10);
  EXPECT_EQ(Count(p, 0, 0, 1280, 720, [](const Color32& c) { return c.r > 240 && c.g < 20 && c.b > 240; }), 0);
  hud.reset();
  LocalizationService::Install(nullptr);
}

}  // namespace
}  // namespace cv
