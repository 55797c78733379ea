/*
 * Sets up the development console and holds the records behind it. One lazily built, process-wide
 * Assets object owns the cheat data, jet attributes, panel record and bench collections. Register
 * hands the cheats their collaborators, fills the console on the first pass, and registers a scene
 * builder that reads the same Assets when the bench scene is built.
 */
#include "devtools/dev_tools.h"

#include "combat/assembly/device_jet_model.h"
#include "devtools/aircraft_tester.h"
#include "devtools/caches_panel.h"
#include "devtools/chat_cheats.h"
#include "devtools/cheat_data.h"
#include "devtools/console_options.h"
#include "devtools/game_cache.h"
#include "devtools/gameplay_cheats.h"
#include "devtools/localization_cheats.h"
#include "combat/visuals/aircraft_paintjobs.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace cv {

namespace {

struct Assets {
  CheatData cheatData;
  OverridableJetAttributes jetAttributes;
  PanelCache panel;
  AircraftPaintjobsCollection paintjobs;
  AircraftPrefabsCollection standInAircraft;
  ExplosionEffectData explosions;
  // Points into this same object, so a copied Assets would still refer to the original's
  // collection.
  AircraftPrefabsCollection* aircraft = &standInAircraft;

  Assets() {
    standInAircraft.fallbackData = {"fallback", DeviceJetModel::Template, ""};
    cheatData.SetName("CheatData");
    cheatData.Load();
    // The name must be set before loading, because the settings key is built from it:
    // "GameCache.OverridableJetAttributes".
    jetAttributes.SetName("OverridableJetAttributes");
    jetAttributes.LoadFromPlayerPrefs();
    panel.SetName("PanelCache");
    // The panel keeps a raw pointer to its sibling member, which stays valid because both live in
    // the one static Assets.
    panel.SetData(PanelCacheData{{&jetAttributes}});
    // The cast needs enum values that run from 0 without gaps. Entry 0 gets 0.0f, entries 1 and up
    // get 1.0f.
    for (int i = 0; i < AircraftPaintjobsCount; ++i)
      paintjobs.aircraftPainjobs.push_back(
          {std::string(AircraftPaintjobName(static_cast<AircraftPaintjobsEnum>(i))), i == 0 ? 0.0f : 1.0f, nullptr});
  }
};

// The first call constructs the assets and so reads the settings store; later calls return the
// same object.
Assets& A() {
  static Assets assets;
  return assets;
}

void BuildAircraftTesterScene(Scene& scene) {
  // The stand-in model's templates, over the bench's own effects.
  DeviceJetModel::Register(A().explosions);
  GameObject* eye = scene.CreateGameObject("Camera");
  auto* camera = eye->AddComponent<Camera>();
  camera->isMainCamera = true;
  eye->transform()->SetPosition({0, 3, -14});
  // LookAt works from the current position, so it follows SetPosition. From 3 up and 14 back, the
  // view tilts down about 12 degrees.
  eye->transform()->LookAt(Vector3(0, 0, 0));
  GameObject* sun = scene.CreateGameObject("Sun");
  sun->AddComponent<Light>();
  sun->transform()->SetRotation(Quaternion::Euler(50, -30, 0));
  GameObject* bench = scene.CreateGameObject("AircraftTester");
  auto* tester = bench->AddComponent<AircraftTester>();
  tester->settings = {A().aircraft, &A().paintjobs};
}

}  // namespace

PanelCache& DevTools::Panel() { return A().panel; }
OverridableJetAttributes& DevTools::JetAttributes() { return A().jetAttributes; }

DevConsole* DevTools::Register(const DevToolsContext& context) {
  ChatCheats::Instance().SetChatClient(context.chatClient);
  LocalizationCheats::Instance().SetAppDelegate(context.appDelegate);
  A().aircraft = context.aircraft ? context.aircraft : &A().standInAircraft;
  // Returning here keeps options, tab and scene from being added twice; the settings of a later
  // call are ignored.
  if (DevConsole* existing = DevConsole::Instance()) return existing;

  DevConsole* console = DevConsole::Create(context.settings);
  console->AddOptions(ConsoleOptions::OptionSet());
  console->AddOptions(GameplayCheats::OptionSet());
  console->AddOptions(ChatCheats::OptionSet());
  console->AddOptions(LocalizationCheats::OptionSet());
  auto bench = AircraftTester::OptionSet();
  bench->AddCommand("OpenAircraftTester", [] { SceneManager::LoadSceneAsync(AircraftTesterScene, LoadSceneMode::Single); });
  console->AddOptions(bench);
  BuildCachesPanel(console->AddTab(CachesTab), &A().panel);
  SceneManager::RegisterScene(AircraftTesterScene, BuildAircraftTesterScene);
  return console;
}

}  // namespace cv
