#include "tools/match_view.h"

#include <algorithm>
#include <cmath>

#include "combat/convoy/ship.h"
#include "combat/jets/jet_system.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "platform/draw/stand_in_art.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"

namespace cv {

using draw::StandInArt;

void ChaseCamera::LateUpdate() {
  Transform* t = target.Get();
  if (!t) return;
  const Vector3 wanted = t->position() - t->forward() * distance + t->up() * height;
  const float dt = Time::unscaledDeltaTime();
  const float k = !placed_ || follow <= 0.0f ? 1.0f : 1.0f - std::exp(-follow * dt);
  placed_ = true;
  transform()->SetPosition(Vector3::Lerp(transform()->position(), wanted, k));
  transform()->LookAt(t->position() + t->forward() * lookAhead, t->up());
}

namespace {

Color TeamColour(Team team, bool own) {
  if (own) return Color(1.0f, 0.85f, 0.2f);
  return team == Team::Attacker ? Color(0.85f, 0.25f, 0.2f) : Color(0.25f, 0.45f, 0.9f);
}

}  // namespace

Camera* MatchView::Dress(MatchControllerClient& controller, const protos::MatchInfo& roster) {
  Scene* scene = controller.gameObject()->scene();
  auto add = [&](const char* name) { return scene ? scene->CreateGameObject(name) : GameObject::Create(name); };

  GameObject* sun = add("Sun");
  auto* light = sun->AddComponent<Light>();
  light->intensity = 1.0f;
  sun->transform()->SetRotation(Quaternion::Euler(50.0f, -30.0f, 0.0f));

  GameObject* sea = add("Sea");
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
    StandInArt::AddModel("StandInModel", body, StandInArt::Jet(StandInArt::SlotOf(roster.players(i).aircraftid())),
                         StandInArt::Lit(TeamColour(team, own)));
    // A contrail from each afterburner.
    if (visuals)
      for (const auto& slot : visuals->afterburners)
        if (Transform* at = slot.Get()) {
          auto* trail = at->gameObject()->AddComponent<TrailRenderer>();
          trail->time = 0.5f;
          trail->startWidth = 0.6f;
          trail->endWidth = 0.05f;
          trail->startColor = Color(1, 1, 1, 0.45f);
          trail->endColor = Color(1, 1, 1, 0.0f);
        }
  }
  auto shipMaterial = StandInArt::Lit(Color(0.75f, 0.75f, 0.78f));
  auto shipMesh = StandInArt::Ship();
  for (const auto& ship : controller.ships)
    if (Ship* s = ship.Get()) StandInArt::AddModel("StandInHull", s->transform(), shipMesh, shipMaterial);

  GameObject* eye = add("MatchCamera");
  auto* camera = eye->AddComponent<Camera>();
  camera->isMainCamera = true;
  camera->clearFlags = CameraClearFlags::Skybox;
  camera->farClipPlane = 40000.0f;
  camera->nearClipPlane = 0.5f;
  auto* chase = eye->AddComponent<ChaseCamera>();
  if (JetSystemsController* own = controller.playerJet.Get()) {
    GameplayAircraftVisualsController* visuals = own->GetAircraftVisualsController();
    chase->target = visuals && visuals->GetJetTransform() ? visuals->GetJetTransform() : own->transform();
  }
  return camera;
}

}  // namespace cv
