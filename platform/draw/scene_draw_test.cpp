// Cameras and what they see, drawn offscreen and read back.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/stand_in_art.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/lod_group.h"
#include "platform/render/particle_system.h"
#include "platform/render/primitive_mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace cv::draw {
namespace {

constexpr int kJetLayer = 9;

class SceneDrawTest : public DrawTest {
 protected:
  Camera* MakeCamera(const std::string& name, const Vector3& position = {}, CameraClearFlags flags = CameraClearFlags::SolidColor) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    auto* cam = go->AddComponent<Camera>();
    cam->clearFlags = flags;
    cam->backgroundColor = Color::black();
    return cam;
  }
  GameObject* MakeJet(const Vector3& position, const Color& color = Color::red()) {
    GameObject* jet = StandInArt::AddModel("Jet", nullptr, StandInArt::Jet(0), StandInArt::Unlit(color));
    jet->SetLayer(kJetLayer);
    jet->transform()->SetPosition(position);
    return jet;
  }
  static bool Reddish(const Color32& c) { return c.r > 150 && c.g < 80 && c.b < 80; }
};

TEST_F(SceneDrawTest, AJetAheadCoversTheCentreUntilItsLayerIsCulled) {
  Camera* cam = MakeCamera("Camera");
  // Seen from behind, 50 units ahead, the jet covers the middle of the view.
  MakeJet({0, 0, 50});
  Picture p = Frame();
  EXPECT_TRUE(Reddish(At(p, 160, 120)));
  EXPECT_TRUE(Near(At(p, 5, 5), Color32{0, 0, 0, 255}));
  EXPECT_EQ(stats.meshes, 1);

  cam->cullingMask = ~(1 << kJetLayer);
  p = Frame();
  EXPECT_TRUE(Near(At(p, 160, 120), Color32{0, 0, 0, 255}));
  EXPECT_EQ(stats.meshes, 0);

  // Behind the camera it is not seen either.
  cam->cullingMask = -1;
  cam->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
  p = Frame();
  EXPECT_TRUE(Near(At(p, 160, 120), Color32{0, 0, 0, 255}));
}

TEST_F(SceneDrawTest, ALevelOfDetailGroupDrawsOneLevelBySizeOnScreen) {
  MakeCamera("Camera");
  GameObject* root = GameObject::Create("Group");
  auto* group = root->AddComponent<LODGroup>();
  group->size = 16.0f;
  GameObject* near = StandInArt::AddModel("Near", root->transform(), StandInArt::Jet(0), StandInArt::Unlit(Color::red()));
  GameObject* far = StandInArt::AddModel("Far", root->transform(), StandInArt::Jet(0), StandInArt::Unlit(Color::green()));
  group->SetLODs({LOD(0.2f, {near->GetComponent<Renderer>()}), LOD(0.01f, {far->GetComponent<Renderer>()})});
  struct Case {
    float distance;
    const char* seen;  // "red", "green" or "none"
  };
  for (const Case& c : {Case{30, "red"}, Case{200, "green"}, Case{3000, "none"}}) {
    root->transform()->SetPosition({0, 0, c.distance});
    const Picture p = Frame();
    const Color32 centre = At(p, 160, 120);
    const bool red = centre.r > 150 && centre.g < 80, green = centre.g > 150 && centre.r < 80;
    EXPECT_EQ(red, std::string(c.seen) == "red") << c.distance;
    EXPECT_EQ(green, std::string(c.seen) == "green") << c.distance;
    EXPECT_EQ(stats.meshes, std::string(c.seen) == "none" ? 0 : 1) << c.distance;
  }
}

TEST_F(SceneDrawTest, MaterialsHonourTheNamedShaderInputs) {
  MakeCamera("Camera");
  GameObject* quad = GameObject::Create("Quad");
  quad->transform()->SetPosition({0, 0, 20});
  quad->AddComponent<MeshFilter>()->sharedMesh = PrimitiveMesh::Box({40, 40, 1});
  auto* renderer = quad->AddComponent<MeshRenderer>();
  auto solid = [](Color32 c) {
    auto t = std::make_shared<Texture2D>(2, 2, true);
    t->SetPixels32(std::vector<Color32>(4, c));
    t->filterMode = FilterMode::Point;
    t->Apply();
    return t;
  };
  auto centre = [&] { return At(Frame(), 160, 120); };

  // The albedo from "_BaseMap" when there is no "_MainTex".
  auto unlit = std::make_shared<Material>("Unlit/Texture");
  unlit->SetTexture("_BaseMap", solid({200, 40, 40, 255}));
  renderer->SetSharedMaterial(unlit);
  EXPECT_TRUE(Near(centre(), {200, 40, 40, 255}, 4));
  // A paint-job pattern multiplies in by its strength.
  MaterialPropertyBlock paint;
  paint.SetTexture("_Paintjob", solid({0, 255, 255, 255}));
  paint.SetFloat("_PaintjobStr", 0.5f);
  renderer->SetPropertyBlock(paint);
  EXPECT_TRUE(Near(centre(), {100, 40, 40, 255}, 4));
  renderer->SetPropertyBlock(MaterialPropertyBlock());

  // "_MainTex" offset and scale pick the sheet's frame: the right half is green.
  auto sheet = std::make_shared<Texture2D>(2, 1, true);
  sheet->SetPixel(0, 0, Color(1, 0, 0, 1));
  sheet->SetPixel(1, 0, Color(0, 1, 0, 1));
  sheet->filterMode = FilterMode::Point;
  sheet->Apply();
  unlit->SetMainTexture(sheet);
  unlit->SetTextureScale("_MainTex", {0.5f, 1.0f});
  unlit->SetTextureOffset("_MainTex", {0.5f, 0.0f});
  EXPECT_TRUE(Near(centre(), {0, 255, 0, 255}, 4));

  // A flame's tint is "_TintColor" and "_Speedpercent" fades it out.
  auto flame = std::make_shared<Material>("Particles/Flame");
  flame->SetColor("_TintColor", Color(1, 0.5f, 0, 1));
  renderer->SetSharedMaterial(flame);
  EXPECT_TRUE(Near(centre(), {255, 128, 0, 255}, 4));
  MaterialPropertyBlock off;
  off.SetFloat("_Speedpercent", 0.0f);
  renderer->SetPropertyBlock(off);
  EXPECT_TRUE(Near(centre(), {0, 0, 0, 255}, 4));
}

TEST_F(SceneDrawTest, SkyIsAboveTheHorizonAndTheSeaBelow) {
  MakeCamera("Camera", {0, 10, 0}, CameraClearFlags::Skybox);
  Picture p = Frame();
  const Color32 top = At(p, 160, 230), bottom = At(p, 160, 10);
  EXPECT_GT(top.b, top.r);  // blue sky
  EXPECT_GT(top.b, 150);
  EXPECT_LT(bottom.b, 150);  // darker water
  EXPECT_GT(top.r + top.g + top.b, bottom.r + bottom.g + bottom.b);
}

// The sky is drawn where no opaque mesh is, under what is transparent.
TEST_F(SceneDrawTest, TheSkyStaysBehindOpaqueMeshesAndUnderTransparentOnes) {
  MakeCamera("Camera", {0, 10, 0}, CameraClearFlags::Skybox);
  MakeJet({0, 10, 50});
  // A sheet of half-transparent green above, over the sky at the top of the view.
  GameObject* glass = StandInArt::AddModel("Glass", nullptr, StandInArt::Sea(400), StandInArt::Transparent(Color(0, 1, 0, 0.5f)));
  glass->transform()->SetPosition({0, 40, 0});
  const Picture p = Frame();
  EXPECT_TRUE(Reddish(At(p, 160, 120)));
  const Color32 top = At(p, 160, 230);
  EXPECT_GT(top.g, 150);           // the green sheet
  EXPECT_GT(top.b, top.r + 40);    // over the blue sky, not over black
}

// A faceted mesh (each triangle's corners share normal and colour) is drawn
// with its light worked out per corner: it must look as the same mesh lit
// per pixel does, plain or textured. A smooth one keeps its gradient.
TEST_F(SceneDrawTest, FacetedMeshesLookAsWhenLitPerPixelAndSmoothOnesKeepTheirGradient) {
  Camera* cam = MakeCamera("Camera", {0, 30, -30});
  cam->transform()->LookAt({0, 0, 0});
  GameObject* sun = GameObject::Create("Sun");
  sun->AddComponent<Light>();
  sun->transform()->SetRotation(Quaternion::Euler(60, 30, 0));
  auto quad = [](const std::vector<Vector3>& normals) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}});
    mesh->SetNormals(normals);
    mesh->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh->SetColors32(std::vector<Color32>(4, Color32{230, 200, 160, 255}));
    mesh->SetTriangles({0, 1, 2, 2, 3, 0});
    return mesh;
  };
  const Vector3 up = Vector3{0.2f, 1.0f, 0.1f}.normalized();
  // Off by a hair in one corner: no longer faceted, so lit per pixel.
  const Vector3 hair = up + Vector3{1e-6f, 0, 0};
  auto texture = std::make_shared<Texture2D>(2, 2, true);
  texture->SetPixels32({{255, 255, 255, 255}, {120, 200, 90, 255}, {60, 90, 250, 255}, {200, 80, 40, 255}});
  texture->Apply();
  auto textured = StandInArt::Lit(Color(0.9f, 0.8f, 1.0f));
  textured->SetMainTexture(texture);
  textured->SetTextureScale("_MainTex", {2.0f, 1.0f});
  GameObject* sheet = StandInArt::AddModel("Sheet", nullptr, quad({up, up, up, up}), StandInArt::Lit(Color(0.8f, 0.9f, 1.0f)));
  auto* filter = sheet->GetComponent<MeshFilter>();
  auto* renderer = sheet->GetComponent<MeshRenderer>();
  for (const MaterialPtr& material : {StandInArt::Lit(Color(0.8f, 0.9f, 1.0f)), textured, StandInArt::Unlit(Color(0.5f, 1, 1))}) {
    renderer->SetSharedMaterial(material);
    filter->sharedMesh = quad({up, up, up, up});
    const Picture faceted = Frame();
    filter->sharedMesh = quad({hair, up, up, up});
    const Picture perPixel = Frame();
    int differing = 0;
    for (int y = 0; y < perPixel.height; ++y)
      for (int x = 0; x < perPixel.width; ++x) differing += Near(At(faceted, x, y), At(perPixel, x, y), 1) ? 0 : 1;
    EXPECT_EQ(differing, 0) << material->shaderName();
    EXPECT_GT(CountDiffering(faceted, 0, 0, 320, 240, Color32{0, 0, 0, 255}, true), 20000) << material->shaderName();
  }
  // One triangle whose corners are turned apart: the light changes across it.
  renderer->SetSharedMaterial(StandInArt::Lit(Color::white()));
  auto triangle = std::make_shared<Mesh>();
  triangle->SetVertices({{-20, 0, -20}, {0, 0, 20}, {20, 0, -20}});
  triangle->SetNormals({{-1, 0.2f, 0}, {0, 1, 0}, {1, 0.2f, 0}});
  triangle->SetTriangles({0, 1, 2});
  filter->sharedMesh = triangle;
  const Picture smooth = Frame();
  int darkest = 255, brightest = 0;
  for (int y = 0; y < smooth.height; ++y)
    for (int x = 0; x < smooth.width; ++x)
      if (const Color32 c = At(smooth, x, y); c.g > 0) {
        darkest = std::min<int>(darkest, c.r);
        brightest = std::max<int>(brightest, c.r);
      }
  EXPECT_GT(brightest - darkest, 40);
}

// Neighbours in the draw order that are drawn alike go out as one draw
// call, each where and as lit as when drawn alone; a tint of its own splits
// the run.
TEST_F(SceneDrawTest, MeshesDrawnAlikeGoOutInOneDrawCallEachAsWhenDrawnAlone) {
  MakeCamera("Camera");
  GameObject* sun = GameObject::Create("Sun");
  sun->AddComponent<Light>();
  sun->transform()->SetRotation(Quaternion::Euler(40, 20, 0));
  const auto material = StandInArt::Lit(Color(0.9f, 0.6f, 0.3f));
  const auto mesh = PrimitiveMesh::Box({6, 6, 6});
  std::vector<GameObject*> boxes;
  const int xs[3] = {-14, 0, 14};
  for (int i = 0; i < 3; ++i) {
    GameObject* box = GameObject::Create("Box");
    box->transform()->SetPosition({static_cast<float>(xs[i]), 0, 40});
    box->transform()->SetRotation(Quaternion::Euler(static_cast<float>(20 * i), static_cast<float>(35 + 30 * i), 10));
    box->AddComponent<MeshFilter>()->sharedMesh = mesh;
    box->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    boxes.push_back(box);
  }
  const int px[3] = {160 - 73, 160, 160 + 73};
  const Picture together = Frame();
  EXPECT_EQ(stats.drawCalls, 1);
  EXPECT_EQ(stats.meshes, 3);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) boxes[static_cast<std::size_t>(j)]->SetActive(i == j);
    const Picture alone = Frame();
    EXPECT_EQ(stats.meshes, 1);
    for (int dx = -12; dx <= 12; dx += 4)
      for (int dy = -12; dy <= 12; dy += 4)
        EXPECT_TRUE(Near(At(together, px[i] + dx, 120 + dy), At(alone, px[i] + dx, 120 + dy), 1)) << i << " " << dx << " " << dy;
    EXPECT_GT(At(alone, px[i], 120).r, 60) << i;
  }
  for (GameObject* box : boxes) box->SetActive(true);
  MaterialPropertyBlock green;
  green.SetColor("_Color", Color::green());
  boxes[1]->GetComponent<MeshRenderer>()->SetPropertyBlock(green);
  const Picture split = Frame();
  EXPECT_EQ(stats.drawCalls, 3);
  EXPECT_GT(At(split, 160, 120).g, At(split, 160, 120).r + 40);
}

TEST_F(SceneDrawTest, CamerasDrawByDepthAndOverlaysDrawOnTheirBase) {
  Camera* front = MakeCamera("Front");
  front->depth = 1;
  front->clearFlags = CameraClearFlags::Nothing;
  front->rect = Rect(0.5f, 0.0f, 0.5f, 1.0f);  // the right half
  Camera* back = MakeCamera("Back");
  back->backgroundColor = Color::blue();
  MakeJet({0, 0, 50});
  // An overlay in the back camera's stack sees only the green jet's layer.
  Camera* overlay = MakeCamera("Overlay");
  overlay->renderType = CameraRenderType::Overlay;
  overlay->cullingMask = 1 << 10;
  overlay->transform()->SetPosition({0, 0, -5});
  back->cameraStack.emplace_back(overlay);
  back->cullingMask = ~(1 << 10);
  front->cullingMask = ~(1 << 10);
  GameObject* green = MakeJet({-14, 0, 40}, Color::green());
  green->SetLayer(10);
  Picture p = Frame();
  EXPECT_EQ(stats.cameras, 3);
  // The base clears blue; the front camera keeps the blue and adds its own view.
  EXPECT_TRUE(Near(At(p, 20, 230), Color32{0, 0, 255, 255}));
  EXPECT_TRUE(Near(At(p, 300, 230), Color32{0, 0, 255, 255}));
  // The jet at the centre of the front camera's half.
  EXPECT_TRUE(Reddish(At(p, 240, 120)));
  // The overlay drew the green jet, left of the middle.
  int greens = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 160; ++x) greens += At(p, x, y).g > 200 && At(p, x, y).r < 60 ? 1 : 0;
  EXPECT_GT(greens, 20);
}

TEST_F(SceneDrawTest, LitFacesTurnedToTheLightAreBrighterAndTransparentOnesBlend) {
  Camera* cam = MakeCamera("Camera", {0, 30, -30});
  cam->transform()->LookAt({0, 0, 0});
  GameObject* sun = GameObject::Create("Sun");
  sun->AddComponent<Light>();
  sun->transform()->SetRotation(Quaternion::Euler(90, 0, 0));  // straight down
  GameObject* sea = StandInArt::AddModel("Sea", nullptr, StandInArt::Sea(200), StandInArt::Lit(Color::white()));
  Picture lit = Frame();
  sun->transform()->SetRotation(Quaternion::Euler(-90, 0, 0));  // from below: only ambient
  Picture dark = Frame();
  EXPECT_GT(At(lit, 160, 120).r, At(dark, 160, 120).r + 60);

  // Half-transparent red over the white sea.
  sun->transform()->SetRotation(Quaternion::Euler(90, 0, 0));
  sea->GetComponent<MeshRenderer>()->SetSharedMaterial(StandInArt::Unlit(Color::white()));
  GameObject* glass = StandInArt::AddModel("Glass", nullptr, StandInArt::Sea(40), StandInArt::Transparent(Color(1, 0, 0, 0.5f)));
  glass->transform()->SetPosition({0, 1, 0});
  Picture blended = Frame();
  EXPECT_TRUE(Near(At(blended, 160, 120), Color32{255, 128, 128, 255}, 4));
}

TEST_F(SceneDrawTest, LinesTrailsAndParticlesShowAsStrips) {
  MakeCamera("Camera");
  GameObject* lineGo = GameObject::Create("Line");
  auto* line = lineGo->AddComponent<LineRenderer>();
  line->SetPositions({{-10, 0, 30}, {10, 0, 30}});
  line->startColor = line->endColor = Color::green();
  line->startWidth = line->endWidth = 1.0f;
  GameObject* smoke = GameObject::Create("Smoke");
  smoke->transform()->SetPosition({0, 8, 30});
  auto* ps = smoke->AddComponent<ParticleSystem>();
  ps->main.startColor = Color::red();
  ps->main.startSpeed = 0.5f;
  ps->main.startSize = 1.5f;
  ps->Emit(50);
  // A trail follows an object that moves across the bottom of the view.
  GameObject* mover = GameObject::Create("Mover");
  auto* trail = mover->AddComponent<TrailRenderer>();
  trail->startColor = trail->endColor = Color::blue();
  trail->startWidth = trail->endWidth = 1.0f;
  for (int i = 0; i <= 10; ++i) {
    mover->transform()->SetPosition({-10.0f + 2.0f * static_cast<float>(i), -8, 30});
    Frame();
  }
  Picture p = Frame();
  EXPECT_EQ(stats.strips, 3);
  EXPECT_GT(At(p, 160, 120).g, 200);
  int red = 0, blue = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const Color32 c = At(p, x, y);
      red += c.r > 60 && c.g < 40 && y > 120 ? 1 : 0;
      blue += c.b > 200 && c.r < 40 && y < 120 ? 1 : 0;
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(blue, 100);
  trail->Clear();
  p = Frame();
  EXPECT_EQ(stats.strips, 2);
}

TEST_F(SceneDrawTest, ACameraWithARenderTextureFeedsARawImage) {
  // A hangar-style camera: it draws the jet into a texture, not the screen.
  Camera* cam = MakeCamera("HangarCamera");
  auto target = std::make_shared<RenderTexture>(64, 64);
  cam->targetTexture = target;
  cam->backgroundColor = Color::blue();
  MakeJet({0, 0, 20});
  Picture p = Frame();
  EXPECT_TRUE(Near(At(p, 160, 120), Color32{0, 0, 0, 255}));  // nothing on the screen
  EXPECT_TRUE(target->IsCreated());

  GameObject* canvasGo = GameObject::Create("Canvas");
  canvasGo->AddComponent<RectTransform>();
  canvasGo->AddComponent<Canvas>();
  GameObject* view = GameObject::Create("View", canvasGo->transform());
  view->AddComponent<RectTransform>()->SetSizeDelta({128, 128});
  view->AddComponent<RawImage>()->texture = target;
  p = Frame();
  EXPECT_TRUE(Reddish(At(p, 160, 120)));                           // the jet's body
  EXPECT_TRUE(Near(At(p, 100, 60), Color32{0, 0, 255, 255}, 8));   // its camera's background
  EXPECT_TRUE(Near(At(p, 20, 20), Color32{0, 0, 0, 255}));         // outside the image
}

TEST_F(SceneDrawTest, MeshesAndTexturesTheSceneDropsGiveBackTheirGlSide) {
  MakeCamera("Camera");
  Frame();
  const int texturesBefore = stats.residentTextures, meshesBefore = stats.residentMeshes;
  // Rounds of jets that come and go (as shots and wrecks do), each with a
  // mesh and a texture of its own, seen once by a camera drawing into a texture.
  for (int round = 0; round < 3; ++round) {
    std::vector<GameObject*> made;
    for (int i = 0; i < 8; ++i) {
      auto skin = std::make_shared<Texture2D>(2, 2, true);
      skin->SetPixel(0, 0, Color::white());
      auto material = StandInArt::Unlit(Color::red());
      material->SetMainTexture(skin);
      GameObject* jet = StandInArt::AddModel("Jet", nullptr, StandInArt::Jet(i), material);
      jet->transform()->SetPosition({static_cast<float>(i * 4 - 16), 0, 60});
      made.push_back(jet);
    }
    Camera* hangar = MakeCamera("HangarCamera");
    hangar->targetTexture = std::make_shared<RenderTexture>(32, 32);
    made.push_back(hangar->gameObject());
    Frame();
    EXPECT_EQ(stats.meshes, 16) << round;  // seen by both cameras
    EXPECT_EQ(stats.residentMeshes, meshesBefore + 8) << round;
    EXPECT_EQ(stats.residentTextures, texturesBefore + 9) << round;

    for (GameObject* go : made) DestroyImmediate(go);
    Frame();
    EXPECT_EQ(stats.residentMeshes, meshesBefore) << round;
    EXPECT_EQ(stats.residentTextures, texturesBefore) << round;
  }
}

TEST_F(SceneDrawTest, OverlayCanvasesDrawOverTheCameras) {
  MakeCamera("Camera");
  MakeJet({0, 0, 20});
  GameObject* canvasGo = GameObject::Create("Hud");
  canvasGo->AddComponent<RectTransform>();
  canvasGo->AddComponent<Canvas>();
  GameObject* marker = GameObject::Create("Marker", canvasGo->transform());
  marker->AddComponent<RectTransform>()->SetSizeDelta({4, 4});
  marker->AddComponent<Image>()->SetColor(Color::green());
  Picture p = Frame();
  EXPECT_TRUE(Near(At(p, 160, 120), Color32{0, 255, 0, 255}));
  EXPECT_TRUE(Reddish(At(p, 160, 116)));
}

}  // namespace
}  // namespace cv::draw
