/*
 * Builds the whole hangar in code: lights, room, placeholder aircraft, camera views, shelf, input
 * and camera are created as scene objects and then wired together by direct references. Build
 * works from the parts that depend on nothing towards those that point at them, so the focus
 * manager and the controller come last and receive finished objects. The boxes share one mesh
 * helper, and the views are bare transforms that give a camera its position and direction.
 * Register has to run before the scene is loaded or a box model is requested, since it makes both
 * known by name.
 */
#include "hangar/scene/hangar_scene.h"

#include <array>

#include "app/model/metagame_records.h"
#include "hangar/scene/lootbox_model.h"
#include "hangar/scene/hangar_controller.h"
#include "platform/physics/collider_components.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/physics_raycaster.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv {
namespace {

// Layout, in scene units: the aircraft at the origin, nose along +z; the
// shelf against the far wall, its slots along x.
constexpr Vector3 kShelfPosition{0.0f, 0.0f, 16.0f};
// Slots stand 2.2 apart and are 1.6 wide, so neighbouring colliders keep a gap of 0.6 and a ray
// cannot meet two of them side by side.
constexpr float kSlotSpacing = 2.2f;
constexpr float kSlotSize = 1.6f;
// The camera's place for the shelf close-up. The fuselage is 7 long and ends at z = 3.5, so from z
// = 4.5 the aircraft is behind the camera and cannot hide the shelf.
constexpr Vector3 kShelfView{0.0f, 3.0f, 4.5f};

// Makes a box centred on its own origin, with 24 vertices and 36 indices. The size goes into the
// vertices and not into the transform's scale.
MeshPtr Box(const Vector3& size) {
  const Vector3 h = size * 0.5f;
  // Four corners per face, so that each face keeps its own flat normal.
  const std::array<std::array<Vector3, 4>, 6> faces{{
      {{{-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}}},
      {{{h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}}},
      {{{h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}}},
      {{{-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}}},
      {{{-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}}},
      {{{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}}},
  }};
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  for (const auto& face : faces) {
    // The first vertex of this face. The second face starts at 4, so its two triangles are 4, 6, 5
    // and 4, 7, 6.
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), face.begin(), face.end());
    // Clockwise seen from outside, as the engine winds front faces.
    for (int i : {0, 2, 1, 0, 3, 2}) triangles.push_back(base + i);
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName("Box");
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  // Normals and bounds are derived from the vertices and triangles, so both must already be set.
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

// Each call makes its own mesh and material, so recolouring one box leaves the others alone. The
// object's scale stays at one, which lets children such as the countdown canvas sit under a flat
// plate without being stretched by it.
GameObject* AddBox(const std::string& name, Transform* parent, const Vector3& localPosition, const Vector3& size,
                   const Color& color) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(localPosition);
  go->AddComponent<MeshFilter>()->sharedMesh = Box(size);
  auto material = std::make_shared<Material>("Standard");
  material->SetColor("_Color", color);
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  return go;
}

// Position and target are in world space, unlike AddBox's local position. The position is set
// first because the direction to the target is worked out from it.
Transform* AddView(const std::string& name, Transform* parent, const Vector3& position, const Vector3& lookAt) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetPosition(position);
  go->transform()->LookAt(lookAt);
  return go->transform();
}

// The last line is also the fallback: a quality not compared above it is drawn in bronze.
Color QualityColor(const LootboxQuality& q) {
  if (q == LootboxQuality::Silver) return Color(0.75f, 0.75f, 0.8f, 1.0f);
  if (q == LootboxQuality::Gold) return Color(0.95f, 0.75f, 0.15f, 1.0f);
  if (q == LootboxQuality::Platinum) return Color(0.6f, 0.85f, 0.9f, 1.0f);
  if (q == LootboxQuality::Diamond) return Color(0.4f, 0.6f, 1.0f, 1.0f);
  if (q == LootboxQuality::Tutorial) return Color(0.5f, 0.9f, 0.5f, 1.0f);
  return Color(0.7f, 0.45f, 0.25f, 1.0f);  // bronze
}

// The aircraft stand-in: fuselage, wings and a fin.
void BuildAircraft(Transform* pivot) {
  const Color body(0.55f, 0.6f, 0.65f, 1.0f);
  AddBox("Fuselage", pivot, {0.0f, 1.2f, 0.0f}, {1.2f, 1.0f, 7.0f}, body);
  AddBox("Wings", pivot, {0.0f, 1.1f, -0.5f}, {7.0f, 0.2f, 2.2f}, body);
  // The only strongly red box in the scene. The drawing test finds the aircraft on screen by this
  // colour, so a change here must be matched there.
  AddBox("Fin", pivot, {0.0f, 2.2f, -2.8f}, {0.2f, 1.4f, 1.2f}, Color(0.9f, 0.1f, 0.1f, 1.0f));
  AddBox("Cockpit", pivot, {0.0f, 1.85f, 1.6f}, {0.8f, 0.5f, 1.4f}, Color(0.2f, 0.3f, 0.5f, 1.0f));
}

// Builds one slot: a clickable collider, the anchor for the box model, four state plates and the
// countdown text. The model itself is not made here; the shelf has the slot set it up when it
// learns which boxes are held.
LootboxSlot* BuildSlot(int index, Transform* shelf) {
  GameObject* go = GameObject::Create("Slot" + std::to_string(index), shelf);
  // Centres the row on the shelf: with five slots, index 0 gives (0 - 2) * 2.2 = -4.4, index 2
  // gives 0 and index 4 gives 4.4. At height 1.3 the 1.6 high collider reaches down to 0.5, the
  // top of the plank.
  const float x = (static_cast<float>(index) - (HangarScene::SlotCount - 1) * 0.5f) * kSlotSpacing;
  go->transform()->SetLocalPosition({x, 1.3f, 0.0f});
  auto* collider = go->AddComponent<BoxCollider>();
  collider->SetSize({kSlotSize, kSlotSize, kSlotSize});
  auto* click = go->AddComponent<ClickableObject>();
  click->collider = collider;
  auto* slot = go->AddComponent<LootboxSlot>();
  slot->clickHandler = click;
  // Countdowns run only in close-up.
  slot->SetEnabled(false);

  GameObject* boxPosition = GameObject::Create("BoxPosition", go->transform());
  slot->boxPosition = boxPosition->transform();
  // The visor under the box: one coloured plate per state.
  const Vector3 plate{1.4f, 0.3f, 0.1f};
  // The close-up camera looks along +z, so the front is at negative z. The plate's centre at -0.9
  // lies just before the collider's front face at -0.8.
  const Vector3 at{0.0f, -0.55f, -0.9f};
  // All four plates take the same place, so just one may be active at a time; SetupVisor makes
  // that choice.
  slot->emptyLabel = AddBox("EmptyLabel", go->transform(), at, plate, Color(0.3f, 0.3f, 0.3f, 1.0f));
  slot->unlockLabel = AddBox("UnlockLabel", go->transform(), at, plate, Color(0.55f, 0.25f, 0.8f, 1.0f));
  GameObject* timer = AddBox("TimeRemainingLabel", go->transform(), at, plate, Color(0.9f, 0.7f, 0.1f, 1.0f));
  slot->timeRemainingLabel = timer;
  slot->openLabel = AddBox("OpenLabel", go->transform(), at, plate, Color(0.2f, 0.8f, 0.3f, 1.0f));

  // The countdown text, on a small world-space canvas in front of its plate.
  GameObject* canvasGo = GameObject::Create("Countdown", timer->transform());
  auto* canvasRect = canvasGo->AddComponent<RectTransform>();
  // Scaled by 0.01, 140 by 30 becomes 1.4 by 0.3, exactly the face of the plate. The large canvas
  // units give the text a usable font size.
  canvasRect->SetSizeDelta({140.0f, 30.0f});
  // Half the plate's thickness is 0.05, so -0.06 puts the text 0.01 before its surface; at the
  // same depth the two would flicker.
  canvasGo->transform()->SetLocalPosition({0.0f, 0.0f, -0.06f});
  canvasGo->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});
  canvasGo->AddComponent<Canvas>()->SetRenderMode(RenderMode::WorldSpace);
  GameObject* label = GameObject::Create("Text", canvasGo->transform());
  auto* labelRect = label->AddComponent<RectTransform>();
  // Anchors from corner to corner stretch the text area with the canvas.
  labelRect->SetAnchors(Vector2::zero(), Vector2::one());
  auto* text = label->AddComponent<Text>();
  // The text must not catch pointer events that are meant for the slot.
  text->raycastTarget = false;
  text->SetColor(Color::black());
  text->alignment = TextAnchor::MiddleCenter;
  slot->timeRemainingText = text;

  // Puts the new slot into a valid state with a single plate showing, even if no caches ever
  // arrive.
  slot->SetupVisor(LootboxSlot::State::Empty);
  return slot;
}

// Builds the plank, the collider for the whole shelf and the slots. The slots' order in the vector
// matters: the shelf fills them by index, and the same index is reported when one is clicked.
LootboxInventory* BuildShelf(Transform* root) {
  GameObject* go = GameObject::Create("LootboxShelf", root);
  go->transform()->SetPosition(kShelfPosition);
  AddBox("Plank", go->transform(), {0.0f, 0.4f, 0.0f}, {11.5f, 0.2f, 2.0f}, Color(0.45f, 0.3f, 0.2f, 1.0f));
  // One collider around every slot, so that in the overview a ray meets the
  // shelf before any slot.
  auto* collider = go->AddComponent<BoxCollider>();
  // Spans x from -5.9 to 5.9, y from 0 to 2.6 and z from -1.3 to 1.3. The outer slots end at 5.2
  // and the slots' front faces at -0.8, so every slot lies inside.
  collider->SetCenter({0.0f, 1.3f, 0.0f});
  collider->SetSize({11.8f, 2.6f, 2.6f});
  auto* click = go->AddComponent<ClickableObject>();
  click->collider = collider;
  auto* shelf = go->AddComponent<LootboxInventory>();
  shelf->clickHandler = click;
  for (int i = 0; i < HangarScene::SlotCount; ++i) shelf->slots.emplace_back(BuildSlot(i, go->transform()));
  return shelf;
}

// Makes the two light groups as separate parents, so that a whole group is switched by its
// parent's active flag.
Hangar3D* BuildLights(Scene& scene) {
  GameObject* root = scene.CreateGameObject("Hangar3D");
  auto* hangar = root->AddComponent<Hangar3D>();
  GameObject* main = GameObject::Create("MainLights", root->transform());
  GameObject* sun = GameObject::Create("Key", main->transform());
  sun->transform()->SetRotation(Quaternion::Euler(50.0f, -30.0f, 0.0f));
  sun->AddComponent<Light>()->intensity = 1.1f;
  GameObject* shelfLights = GameObject::Create("LootboxLights", root->transform());
  GameObject* spot = GameObject::Create("Shelf", shelfLights->transform());
  spot->transform()->SetRotation(Quaternion::Euler(25.0f, 180.0f, 0.0f));
  auto* light = spot->AddComponent<Light>();
  light->color = Color(1.0f, 0.9f, 0.75f, 1.0f);
  light->intensity = 0.85f;
  // The scene opens in the overview, so the shelf's group starts off and the main group stays on.
  shelfLights->SetActive(false);
  hangar->MainLights = main;
  hangar->LootboxLights = shelfLights;
  return hangar;
}

// The scene's builder, given to the scene manager by Register. Objects are made before whatever
// refers to them.
void Build(Scene& scene) {
  Hangar3D* lights = BuildLights(scene);

  GameObject* room = scene.CreateGameObject("Room");
  AddBox("Floor", room->transform(), {0.0f, -0.1f, 0.0f}, {60.0f, 0.2f, 60.0f}, Color(0.35f, 0.37f, 0.4f, 1.0f));
  AddBox("BackWall", room->transform(), {0.0f, 6.0f, 18.5f}, {60.0f, 12.0f, 0.5f}, Color(0.5f, 0.52f, 0.55f, 1.0f));

  GameObject* pivot = scene.CreateGameObject("AircraftPivot");
  BuildAircraft(pivot->transform());
  // The middle of the fuselage, which is also the height of the orbit camera's posOffset below.
  const Vector3 aim{0.0f, 1.2f, 0.0f};

  // The parent's name comes from UpgradeCamera and the children's names from the part enum, so
  // renaming either carries over to this scene.
  GameObject* positions = scene.CreateGameObject(UpgradeCamera::ViewPositionsName);
  AddView(std::string(ToString(UpgradePartName::Cockpit)), positions->transform(), {2.5f, 3.5f, 5.0f}, {0, 1.8f, 1.6f});
  AddView(std::string(ToString(UpgradePartName::Fuselage)), positions->transform(), {7.0f, 2.5f, 0.0f}, aim);
  AddView(std::string(ToString(UpgradePartName::Wings)), positions->transform(), {-5.0f, 6.0f, -4.0f}, {0, 1.1f, -0.5f});
  AddView(std::string(ToString(UpgradePartName::Turbo)), positions->transform(), {1.5f, 2.0f, -8.0f}, {0, 1.2f, -3.5f});
  AddView(std::string(ToString(UpgradePartName::Weapons)), positions->transform(), {-4.0f, 0.8f, 4.0f}, {0, 1.0f, 0});

  GameObject* views = scene.CreateGameObject("CameraViews");
  Transform* decals = AddView("DecalView", views->transform(), {5.5f, 3.0f, -2.0f}, aim);
  Transform* paint = AddView("PaintJobView", views->transform(), {-6.0f, 5.0f, 6.0f}, aim);
  // Looks 1.3 above the shelf's base, the height of the slots' centres.
  Transform* shelfView = AddView("LootboxShelfView", views->transform(), kShelfView, kShelfPosition + Vector3(0, 1.3f, 0));

  LootboxInventory* shelf = BuildShelf(scene.CreateGameObject("Shelf")->transform());

  GameObject* input = scene.CreateGameObject("TouchDrag");
  auto* touch = input->AddComponent<TouchDrag>();

  GameObject* cameraGo = scene.CreateGameObject("HangarCamera");
  auto* camera = cameraGo->AddComponent<Camera>();
  camera->isMainCamera = true;
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color(0.12f, 0.13f, 0.16f, 1.0f);
  // Equal to the orbit camera's fovMax and its initial fov, so the first frame does not jump in
  // zoom.
  camera->fieldOfView = 60.0f;
  // Pointer events reach the shelf's and slots' colliders through this raycaster; without it
  // neither could be clicked.
  cameraGo->AddComponent<PhysicsRaycaster>();

  auto* orbit = cameraGo->AddComponent<HangarCamera>();
  orbit->touchDrag = touch;
  orbit->cameraTarget = pivot->transform();
  orbit->distanceMin = 9.0f;
  orbit->distanceMax = 15.0f;
  orbit->posOffset = {0.0f, 1.2f, 0.0f};
  orbit->fovMin = 35.0f;
  orbit->fovMax = 60.0f;
  orbit->visualOffsetStore = {2.5f, 0.0f, 0.0f};
  orbit->deltaTimeToTransition = 0.5f;

  auto* upgrade = cameraGo->AddComponent<UpgradeCamera>();
  // The four camera behaviours share one object and hence one transform. The orbit camera alone
  // starts enabled, so that they do not compete for it.
  upgrade->SetEnabled(false);
  auto* custom = cameraGo->AddComponent<CustomizationsCamera>();
  custom->targetDecals = decals;
  custom->targetPaintJobs = paint;
  custom->fov = 40.0f;
  custom->SetEnabled(false);
  auto* box = cameraGo->AddComponent<LootboxInventoryCamera>();
  box->target = shelfView;
  box->SetEnabled(false);

  // Added once the four behaviours exist, as it needs a reference to each.
  auto* focus = cameraGo->AddComponent<CameraFocusManager>();
  focus->hangarCamera = orbit;
  focus->upgradeCamera = upgrade;
  focus->customizationsCamera = custom;
  focus->lootboxInventoryCamera = box;

  GameObject* root = scene.CreateGameObject("HangarController");
  auto* controller = root->AddComponent<HangarController>();
  controller->aircraftPivot = pivot->transform();
  controller->CameraFocusManager = focus;
  controller->HangarCamera = orbit;
  controller->UpgradeCamera = upgrade;
  controller->LootboxInventory = shelf;
  controller->hangarComponent = lights;
}

}  // namespace

// For example, the gold quality gives "HangarLootboxGold". A catalogue entry must use the same
// name to get the placeholder.
std::string HangarScene::BoxModelName(const LootboxQuality& quality) { return "HangarLootbox" + quality.Id(); }

void HangarScene::Register() {
  for (const LootboxQuality* quality : LootboxQuality::qualities()) {
    const Color color = QualityColor(*quality);
    // The colour is captured by value because the builder runs later, when the loop's variable is
    // gone.
    Templates::Register(BoxModelName(*quality), [color](GameObject& root) {
      auto* model = root.AddComponent<LootboxModel>();
      model->boxBase = AddBox("Box", root.transform(), Vector3::zero(), {1.2f, 1.0f, 1.0f}, color);
      // The base ends at 0.5 and the lid starts at 0.475, so they overlap a little and no gap
      // shows. A darker shade sets the lid apart.
      model->boxLid = AddBox("Lid", root.transform(), {0.0f, 0.55f, 0.0f}, {1.3f, 0.15f, 1.1f}, color * 0.8f);
    });
  }
  SceneManager::RegisterScene(SceneName, Build);
}

}  // namespace cv
