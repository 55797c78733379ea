/*
 * Checks how cameras registered with the static CameraStack end up in the base camera's overlay
 * list. Each test builds its objects through the fixture's Add, which registers them in call
 * order, and reads the result back through Overlays, currentBaseIndex and Stack. Cameras go by
 * DestroyImmediate or SetActive, so the next line can check the outcome without running a frame.
 * The stack is static, so the fixture clears it after each test.
 */
#include "app/rendering/camera_stack.h"

#include <gtest/gtest.h>

#include "shell/log/logger.h"
#include "platform/core/console.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using Mode = CameraStack::ItemMode;

class CameraStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::Install(std::make_shared<ConsoleLogger>());
    SceneManager::RegisterScene("Boot", [](Scene&) {});
    SceneManager::LoadScene("Boot");
  }
  void TearDown() override {
    SceneManager::UnregisterAll();
    CameraStack::Reset();
    Logger::Install(nullptr);
  }
  // A camera with its stack item, as a scene authors it.
  CameraStackItem* Add(const char* name, CameraRenderType type, Mode mode = Mode::AdditiveCamera) {
    GameObject* go = GameObject::Create(name);
    // The render type must be set before the stack item is added: adding the item registers it,
    // and the type decides whether it becomes the base or an overlay.
    go->AddComponent<Camera>()->renderType = type;
    return go->AddComponent<CameraStackItem>(mode);
  }
  // The base camera's overlays, by object name.
  std::vector<std::string> Overlays(CameraStackItem* base) {
    std::vector<std::string> names;
    for (const auto& camera : base->camera()->cameraStack) names.push_back(camera->gameObject()->name());
    return names;
  }
  using Names = std::vector<std::string>;

  Runtime runtime;
  ScopedConsoleCapture console;
};

TEST_F(CameraStackTest, SecondBaseCameraIsRefusedAndTheFirstKeepsItsOverlays) {
  CameraStackItem* base = Add("Base", CameraRenderType::Base);
  Add("Hud", CameraRenderType::Overlay);
  CameraStackItem* other = Add("OtherBase", CameraRenderType::Base);
  EXPECT_TRUE(console.Contains("A Base camera is already registered!"));
  EXPECT_EQ(CameraStack::baseCamera(), base);
  EXPECT_EQ(Overlays(base), Names{"Hud"});
  EXPECT_TRUE(other->camera()->cameraStack.empty());
  // Removing the refused camera must not unseat the registered base, although both are of type
  // Base.
  DestroyImmediate(other->gameObject());
  EXPECT_EQ(CameraStack::baseCamera(), base);
  EXPECT_EQ(Overlays(base), Names{"Hud"});
}

TEST_F(CameraStackTest, MainCameraOverlayHidesEarlierOnesAndThePreviousTakesOverWhenItGoes) {
  // Overlays registered before the base wait in the stack; the index stays put.
  Add("Menu", CameraRenderType::Overlay, Mode::MainCamera);
  EXPECT_EQ(CameraStack::currentBaseIndex(), 0);
  CameraStackItem* base = Add("Base", CameraRenderType::Base);
  EXPECT_EQ(Overlays(base), Names{"Menu"});

  Add("MenuFx", CameraRenderType::Overlay, Mode::AdditiveCamera);
  CameraStackItem* hangar = Add("Hangar", CameraRenderType::Overlay, Mode::MainCamera);
  // Menu is entry 0, MenuFx 1 and Hangar 2, so the index moves to 2 and the list starts there.
  EXPECT_EQ(CameraStack::currentBaseIndex(), 2);
  EXPECT_EQ(Overlays(base), Names{"Hangar"});
  CameraStackItem* hud = Add("HangarHud", CameraRenderType::Overlay, Mode::AdditiveCamera);
  // The parentheses keep the preprocessor from splitting the macro's arguments at the comma inside
  // the braces.
  EXPECT_EQ(Overlays(base), (Names{"Hangar", "HangarHud"}));

  // An item that is not in the stack changes nothing but a rebuild.
  CameraStackItem* stranger = Add("Stranger", CameraRenderType::Overlay);
  DestroyImmediate(stranger->gameObject());
  EXPECT_EQ(Overlays(base), (Names{"Hangar", "HangarHud"}));

  DestroyImmediate(hangar->gameObject());
  // The stack is now Menu, MenuFx, HangarHud. The last MainCamera entry left is Menu at 0, so the
  // HUD joins the menu's overlays.
  EXPECT_EQ(CameraStack::currentBaseIndex(), 0);
  EXPECT_EQ(Overlays(base), (Names{"Menu", "MenuFx", "HangarHud"}));

  // The base going clears its list; the stack itself stays for the next base.
  DestroyImmediate(hud->gameObject());
  hud = nullptr;
  base->gameObject()->SetActive(false);
  EXPECT_EQ(CameraStack::baseCamera(), nullptr);
  EXPECT_TRUE(base->camera()->cameraStack.empty());
  EXPECT_EQ(CameraStack::Stack().size(), 2u);
  base->gameObject()->SetActive(true);
  EXPECT_EQ(Overlays(base), (Names{"Menu", "MenuFx"}));
}

}  // namespace
}  // namespace cv
