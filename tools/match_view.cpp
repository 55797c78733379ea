#include "tools/match_view.h"

#include <algorithm>
#include <cmath>

#include "combat/convoy/ship.h"
#include "combat/assembly/device_jet_model.h"
#include "combat/jets/jet_system.h"
#include "combat/match/device_match_scene.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "platform/draw/stand_in_art.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"

namespace cv {

using draw::StandInArt;

void PlayerControls::Update() {
  InputComponent* in = input.Get();
  if (!in) return;
  auto axis = [](KeyCode minus1, KeyCode minus2, KeyCode plus1, KeyCode plus2) {
    return (Input::GetKey(plus1) || Input::GetKey(plus2) ? 1.0f : 0.0f) - (Input::GetKey(minus1) || Input::GetKey(minus2) ? 1.0f : 0.0f);
  };
  Vector2 steer{axis(KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D),
                axis(KeyCode::DownArrow, KeyCode::S, KeyCode::UpArrow, KeyCode::W)};
  steer = steer + Vector2{Input::GetGamepadAxis(GamepadAxis::LeftX), Input::GetGamepadAxis(GamepadAxis::LeftY)};
  if (Input::GetMouseButton(1) && Screen::width() > 0 && Screen::height() > 0) {
    const Vector2 m = Input::mousePosition();
    const float half = 0.5f * static_cast<float>(std::min(Screen::width(), Screen::height()));
    steer = steer + Vector2{(m.x - 0.5f * static_cast<float>(Screen::width())) / half,
                            (m.y - 0.5f * static_cast<float>(Screen::height())) / half};
  }
  steer = {std::clamp(steer.x, -1.0f, 1.0f), std::clamp(steer.y, -1.0f, 1.0f)};

  const float up = (Input::GetKey(KeyCode::LeftShift) ? 1.0f : 0.0f) + Input::GetGamepadAxis(GamepadAxis::RightTrigger);
  const float down = (Input::GetKey(KeyCode::LeftControl) ? 1.0f : 0.0f) + Input::GetGamepadAxis(GamepadAxis::LeftTrigger);
  throttle = std::clamp(throttle + (up - down) * kThrottleRate * Time::unscaledDeltaTime(), 0.0f, 1.0f);

  InputComponent::Snapshot& b = in->buffer;
  b.inputScheme = InputScheme::Basic;
  b.steerDirection = steer;
  b.steerActive = steer.magnitude() > 0.05f;
  b.propulsion = throttle;
  b.shooting = Input::GetKey(KeyCode::Space) || Input::GetMouseButton(0) || Input::GetGamepadButton(GamepadButton::South);
  b.braking = Input::GetKey(KeyCode::B) || Input::GetGamepadButton(GamepadButton::East);
  if (Input::GetKeyDown(KeyCode::Q)) in->UseFlare();
  const bool north = Input::GetGamepadButton(GamepadButton::North);
  if (north && !northHeld_) in->UseFlare();
  northHeld_ = north;
}

namespace {

Color TeamColour(Team team, bool own) {
  if (own) return Color(1.0f, 0.85f, 0.2f);
  return team == Team::Attacker ? Color(0.85f, 0.25f, 0.2f) : Color(0.25f, 0.45f, 0.9f);
}

}  // namespace

Camera* MatchView::Dress(MatchControllerClient& controller, const protos::MatchInfo& roster, bool playerFlies) {
  Scene* scene = controller.gameObject()->scene();
  auto add = [&](const char* name) { return scene ? scene->CreateGameObject(name) : GameObject::Create(name); };

  GameObject* sun = add("Sun");
  auto* light = sun->AddComponent<Light>();
  light->intensity = 1.0f;
  sun->transform()->SetRotation(Quaternion::Euler(50.0f, -30.0f, 0.0f));

  auto* assets = controller.GetComponent<DeviceMatchAssets>();
  GameObject* sea = assets && assets->sea ? assets->sea.Get() : add("Sea");
  StandInArt::AddModel("Water", sea->transform(), StandInArt::Sea(80000.0f), StandInArt::Lit(Color(0.12f, 0.32f, 0.48f)));
  // A ring of clouds over the arena, the same in every match.
  GameObject* clouds = add("Clouds");
  auto cloudMaterial = StandInArt::Transparent(Color(1, 1, 1, 0.8f));
  auto cloudMesh = StandInArt::Cloud();
  for (int i = 0; i < 24; ++i) {
    const float a = static_cast<float>(i) * 2.39996f;
    const float r = 400.0f + static_cast<float>((i * 617) % 2600);
    GameObject* c = StandInArt::AddModel("Cloud", clouds->transform(), cloudMesh, cloudMaterial);
    c->transform()->SetPosition({std::cos(a) * r, 450.0f + static_cast<float>((i * 131) % 300), std::sin(a) * r});
    c->transform()->SetRotation(Quaternion::Euler(0, static_cast<float>(i * 47), 0));
  }

  for (int i = 0; i < roster.players_size(); ++i) {
    JetSystemsController* jet = controller.GetJet(i);
    if (!jet) continue;
    GameplayAircraftVisualsController* visuals = jet->GetAircraftVisualsController();
    Transform* body = visuals ? visuals->GetJetTransform() : jet->transform();
    if (!body) continue;
    const bool own = i == controller.playerJetIndex;
    const Team team = jet->GetTeamComponent() ? jet->GetTeamComponent()->team : Team::None;
    // The body of every level of detail; the model's own (baked) material
    // takes the team's colour as an override.
    const MeshPtr mesh = StandInArt::Jet(StandInArt::SlotOf(roster.players(i).aircraftid()));
    MaterialPropertyBlock tint;
    tint.SetColor("_Color", TeamColour(team, own));
    bool dressed = false;
    for (MeshFilter* filter : jet->gameObject()->GetComponentsInChildren<MeshFilter>(true))
      if (filter->gameObject()->name() == DeviceJetModel::BodyNode && !filter->sharedMesh) {
        filter->sharedMesh = mesh;
        if (auto* renderer = filter->GetComponent<MeshRenderer>()) renderer->SetPropertyBlock(tint);
        dressed = true;
      }
    if (!dressed) StandInArt::AddModel("StandInModel", body, mesh, StandInArt::Lit(TeamColour(team, own)));
  }
  auto shipMaterial = StandInArt::Lit(Color(0.75f, 0.75f, 0.78f));
  auto shipMesh = StandInArt::Ship();
  for (const auto& ship : controller.ships)
    if (Ship* s = ship.Get()) StandInArt::AddModel("StandInHull", s->transform(), shipMesh, shipMaterial);

  Camera* camera = assets ? assets->matchCamera.Get() : nullptr;
  if (JetSystemsController* own = controller.playerJet.Get())
    if (playerFlies) own->gameObject()->AddComponent<PlayerControls>()->input = own->GetComponent<InputComponent>();
  return camera;
}

}  // namespace cv
