#include "tools/match_view.h"

#include <algorithm>
#include <cmath>

#include "combat/convoy/ship.h"
#include "combat/assembly/device_jet_model.h"
#include "combat/jets/jet_system.h"
#include "combat/match/device_match_scene.h"
#include "combat/visuals/jet_camera.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "platform/draw/stand_in_art.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/scene/templates.h"

namespace cv {

using draw::StandInArt;

namespace {

// The own jet's yellow goes before its team's colour. Any team other than Attacker, Team::None
// included, comes out blue.
Color TeamColour(Team team, bool own) {
  if (own) return Color(1.0f, 0.85f, 0.2f);
  return team == Team::Attacker ? Color(0.85f, 0.25f, 0.2f) : Color(0.25f, 0.45f, 0.9f);
}

}  // namespace

// The index in the roster is also the index of the jet, so both must list the players in the same
// order. A missing jet still gets a seat, which the dressing skips.
Camera* MatchView::Dress(MatchControllerClient& controller, const protos::MatchInfo& roster) {
  std::vector<Seat> seats;
  for (int i = 0; i < roster.players_size(); ++i)
    seats.push_back({controller.GetJet(i), roster.players(i).aircraftid(), i == controller.playerJetIndex});
  std::vector<Ship*> ships;
  for (const auto& ship : controller.ships)
    if (Ship* s = ship.Get()) ships.push_back(s);
  return Dress(controller.gameObject()->scene(), controller.GetComponent<DeviceMatchAssets>(), seats, ships);
}

// Call it once per scene: sun, clouds and hulls are created anew by each call. Without a scene the
// objects are made through GameObject::Create; without assets the sea gets an object of its own
// and the returned camera is null.
Camera* MatchView::Dress(Scene* scene, DeviceMatchAssets* assets, const std::vector<Seat>& seats,
                         const std::vector<Ship*>& ships) {
  auto add = [&](const char* name) { return scene ? scene->CreateGameObject(name) : GameObject::Create(name); };

  GameObject* sun = add("Sun");
  auto* light = sun->AddComponent<Light>();
  light->intensity = 1.0f;
  sun->transform()->SetRotation(Quaternion::Euler(50.0f, -30.0f, 0.0f));

  GameObject* sea = assets && assets->sea ? assets->sea.Get() : add("Sea");
  StandInArt::AddModel("Water", sea->transform(), StandInArt::Sea(80000.0f), StandInArt::Lit(Color(0.12f, 0.32f, 0.48f)));
  // A ring of clouds over the arena, the same in every match.
  GameObject* clouds = add("Clouds");
  // One material and one mesh serve all the clouds.
  auto cloudMaterial = StandInArt::Transparent(Color(1, 1, 1, 0.8f));
  auto cloudMesh = StandInArt::Cloud();
  for (int i = 0; i < 24; ++i) {
    // Each cloud stands about 137.5 degrees further round than the one before, which spreads them
    // without a random generator. Cloud 5 gets radius 400 + 3085 % 2600 = 885, height 450 + 655 %
    // 300 = 505 and a turn of 235 degrees. Radii stay below 3000 and heights below 750.
    const float a = static_cast<float>(i) * 2.39996f;
    const float r = 400.0f + static_cast<float>((i * 617) % 2600);
    GameObject* c = StandInArt::AddModel("Cloud", clouds->transform(), cloudMesh, cloudMaterial);
    c->transform()->SetPosition({std::cos(a) * r, 450.0f + static_cast<float>((i * 131) % 300), std::sin(a) * r});
    c->transform()->SetRotation(Quaternion::Euler(0, static_cast<float>(i * 47), 0));
  }

  for (const Seat& seat : seats) {
    JetSystemsController* jet = seat.jet;
    if (!jet) continue;
    GameplayAircraftVisualsController* visuals = jet->GetAircraftVisualsController();
    // Without a visuals controller the jet's own transform carries the model.
    Transform* body = visuals ? visuals->GetJetTransform() : jet->transform();
    if (!body) continue;
    const bool own = seat.own;
    const Team team = jet->GetTeamComponent() ? jet->GetTeamComponent()->team : Team::None;
    // The body of every level of detail; the model's own (baked) material
    // takes the team's colour as an override.
    const MeshPtr mesh = StandInArt::Jet(StandInArt::SlotOf(seat.aircraftId));
    // A property block colours one renderer and leaves the shared material as it is, so jets of
    // both teams can use the same one.
    MaterialPropertyBlock tint;
    tint.SetColor("_Color", TeamColour(team, own));
    bool dressed = false;
    // The true takes in inactive objects: levels of detail that are switched off now need their
    // mesh for when they are switched on. A body that already has a mesh is left alone.
    for (MeshFilter* filter : jet->gameObject()->GetComponentsInChildren<MeshFilter>(true))
      if (filter->gameObject()->name() == DeviceJetModel::BodyNode && !filter->sharedMesh) {
        filter->sharedMesh = mesh;
        if (auto* renderer = filter->GetComponent<MeshRenderer>()) renderer->SetPropertyBlock(tint);
        dressed = true;
      }
    // No empty body was found, so a whole model with its own coloured material is hung below the
    // jet.
    if (!dressed) StandInArt::AddModel("StandInModel", body, mesh, StandInArt::Lit(TeamColour(team, own)));
  }
  auto shipMaterial = StandInArt::Lit(Color(0.75f, 0.75f, 0.78f));
  auto shipMesh = StandInArt::Ship();
  for (Ship* s : ships)
    if (s) StandInArt::AddModel("StandInHull", s->transform(), shipMesh, shipMaterial);

  return assets ? assets->matchCamera.Get() : nullptr;
}

// Finds the own jet by the JetCameraSystem on it. Just that jet is given an aircraft ID, as the
// scene's objects are not asked for the others'.
Camera* MatchView::Dress(Scene& scene, const std::string& ownAircraftId) {
  DeviceMatchAssets* assets = nullptr;
  std::vector<Seat> seats;
  std::vector<Ship*> ships;
  for (GameObject* root : scene.GetRootGameObjects()) {
    // The first assets found are kept for the whole scene; jets and ships are gathered from every
    // root.
    if (!assets) assets = root->GetComponentInChildren<DeviceMatchAssets>(true);
    for (JetSystemsController* jet : root->GetComponentsInChildren<JetSystemsController>(true)) {
      const bool own = jet->GetComponent<JetCameraSystem>() != nullptr;
      seats.push_back({jet, own ? ownAircraftId : std::string(), own});
    }
    for (Ship* ship : root->GetComponentsInChildren<Ship>(true)) ships.push_back(ship);
  }
  return Dress(&scene, assets, seats, ships);
}

// The model is built first, since that makes the body nodes the loop fills. Unlike a match jet it
// gets no team tint.
void MatchView::DressPresentation(GameObject& root, const std::string& prefab) {
  DeviceJetModel::BuildPresentation(root, prefab);
  const MeshPtr mesh = StandInArt::Jet(DeviceJetModel::LookOf(prefab).shape);
  for (MeshFilter* filter : root.GetComponentsInChildren<MeshFilter>(true))
    if (filter->gameObject()->name() == DeviceJetModel::BodyNode && !filter->sharedMesh) filter->sharedMesh = mesh;
}

}  // namespace cv
