/*
 * Builds the jets' models and effects from code, using primitive shapes and generated textures.
 * Registration only stores named builders; a jet or effect is assembled when its template is
 * instantiated, and the pieces refer to each other by template name. A match jet gets two levels
 * of detail sharing one body material, so a paint job or decal reaches both. The hangar's simpler
 * model draws its albedo from the same cache, which lives as long as the process, as do the decal
 * pictures. Body nodes are created with empty mesh filters. After a jet is assembled, a last step
 * adds its animation and, for the player's own jet, speed lines and a camera rig.
 */
#include "combat/assembly/device_jet_model.h"

#include <cmath>
#include <map>
#include <string>

#include "combat/health/jet_enhancement_system.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/animation_system.h"
#include "platform/physics/collider_components.h"
#include "platform/render/camera.h"
#include "platform/render/primitive_mesh.h"
#include "platform/scene/templates.h"

namespace cv {
namespace {

// Each call makes a new material, so pieces meant to change colour together must be given the same
// pointer.
MaterialPtr Lit(const Color& c) {
  auto m = std::make_shared<Material>("Standard");
  m->SetMainColor(c);
  return m;
}

// The additive shader brightens what lies behind. The shield relies on getting a material of its
// own here, since its fade changes the colour.
MaterialPtr Glow(const Color& c) {
  auto m = std::make_shared<Material>("Particles/Additive");
  m->SetMainColor(c);
  m->renderQueue = 3000;
  return m;
}

// The parent must not be null, and its layer is copied once, so it has to be set before children
// are built.
GameObject* Node(const char* name, Transform* parent, const Vector3& at = {}) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(at);
  go->SetLayer(parent->gameObject()->layer());
  return go;
}

MeshRenderer* Model(GameObject* go, const MeshPtr& mesh, const MaterialPtr& material) {
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(material);
  return r;
}

// The four floats are easily swapped: size, speed, rate per second, life in seconds. Rate times
// life gives the particles alive at once, for example 60 x 0.8 = 48 for the heal aura. Looping and
// starting by itself stay at their defaults unless the caller changes them.
ParticleSystem* Particles(GameObject* go, const Color& colour, float size, float speed, float rate, float life) {
  auto* p = go->AddComponent<ParticleSystem>();
  p->main.startColor = colour;
  p->main.startSize = size;
  p->main.startSpeed = speed;
  p->main.startLifetime = life;
  p->emission.rateOverTime = rate;
  return p;
}

// A body's albedo: its colour with panel lines.
std::shared_ptr<Texture2D> PanelledAlbedo(const Color& body, const Color& lines, const std::string& name) {
  auto albedo = std::make_shared<Texture2D>(128, 128, true);
  // Lines fall on every 16th column and every 24th row: eight columns from 0 to 112 and six rows
  // from 0 to 120.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) albedo->SetPixel(x, y, x % 16 == 0 || y % 24 == 0 ? lines : body);
  albedo->SetName(name);
  albedo->Apply();
  return albedo;
}

// A model slot's albedo, made when first shown: the hangar's model and the
// match's share it, so the one look table colours both.
const std::shared_ptr<Texture2D>& AlbedoOf(std::string_view prefab) {
  // The transparent comparison allows a lookup by string_view without building a string. Map
  // entries do not move on insertion, so the returned reference stays valid as more slots are
  // added.
  static std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> albedos;
  auto found = albedos.find(prefab);
  if (found == albedos.end()) {
    const DeviceJetModel::PresentationLook look = DeviceJetModel::LookOf(prefab);
    found = albedos.emplace(std::string(prefab), PanelledAlbedo(look.body, look.panelLines, "JetAlbedo_" + std::string(prefab)))
                .first;
  }
  return found->second;
}

// The model's own pictures, made once: the decal map (slot 0 on the left
// wing, slot 1 on the right, as seen from above) and the roundels shown in
// empty slots.
struct Pictures {
  std::shared_ptr<Texture2D> uvMap, roundel, shieldShell;
};

const Pictures& ThePictures() {
  // Built on the first call and then shared by all jets, so a user must not draw into these
  // textures.
  static const Pictures pictures = [] {
    Pictures p;
    // Planar texture coordinates from above: u = (x + 8) / 16, v = (z + 8) / 16.
    p.uvMap = std::make_shared<Texture2D>(64, 64, true);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Sampled at the texel's centre, hence the half. Texel (16, 26) gives u = 0.258 and v =
        // 0.414, which lies in the left wing's rectangle.
        const float u = (x + 0.5f) / 64.0f, v = (y + 0.5f) / 64.0f;
        Color c(0, 0, 0, 1);
        const float v0 = 0.30f, v1 = 0.52f;
        for (int side = 0; side < 2; ++side) {
          // The rectangles cover u 0.14 to 0.36 and 0.64 to 0.86, which is x from -5.76 to -2.24
          // and from 2.24 to 5.76. Red and green hold the place in the decal sheet: slot 0 fills
          // its quarter with u below 0.5 and v above, slot 1 the one beside it. Texel (16, 26)
          // stores about (0.268, 0.759). Blue is 1 inside a decal and 0 elsewhere.
          const float u0 = side == 0 ? 0.14f : 0.64f, u1 = u0 + 0.22f;
          if (u >= u0 && u < u1 && v >= v0 && v < v1)
            c = Color(0.5f * side + 0.5f * (u - u0) / (u1 - u0), 0.5f + 0.5f * (v - v0) / (v1 - v0), 1, 1);
        }
        p.uvMap->SetPixel(x, y, c);
      }
    p.uvMap->SetName("JetDecalMap");
    // The texels are coordinates, not colours: blending one with the black beside it would point
    // at an unrelated spot of the decal sheet.
    p.uvMap->filterMode = FilterMode::Point;
    p.uvMap->Apply();
    p.roundel = std::make_shared<Texture2D>(64, 64, true);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // 31.5 is the middle of pixels 0 to 63. The rings end at radii of about 11, 21 and 30
        // pixels, and the corners, at r = 1.39, stay transparent.
        const float r = std::hypot(x - 31.5f, y - 31.5f) / 32.0f;
        Color c(0, 0, 0, 0);
        if (r < 0.35f) c = Color(0.9f, 0.1f, 0.1f, 1);
        else if (r < 0.65f) c = Color(1, 1, 1, 1);
        else if (r < 0.95f) c = Color(0.1f, 0.2f, 0.7f, 1);
        p.roundel->SetPixel(x, y, c);
      }
    p.roundel->SetName("Roundel");
    p.roundel->Apply();
    p.shieldShell = std::make_shared<Texture2D>(16, 16, true);
    // Diagonal stripes, stronger on every fourth diagonal. As 16 is a multiple of 4, the pattern
    // repeats without a seam.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) p.shieldShell->SetPixel(x, y, Color(1, 1, 1, (x + y) % 4 == 0 ? 0.45f : 0.18f));
    p.shieldShell->SetName("ShieldShell");
    p.shieldShell->Apply();
    return p;
  }();
  return pictures;
}

// A control surface: the node turns about its hinge, the slab trails it.
RotatablePiece Surface(const char* name, Transform* level, const Vector3& hinge, const Vector3& size, const MaterialPtr& m) {
  GameObject* node = Node(name, level, hinge);
  // Set back by half its depth so that its front edge lies on the hinge: a flap 0.8 deep reaches
  // from 0 to -0.8, and turning the node swings only the rear.
  GameObject* slab = Node("Slab", node->transform(), {0, 0, -size.z * 0.5f});
  Model(slab, PrimitiveMesh::Box(size), m);
  return RotatablePiece(node->transform());
}

// Both levels get the same nodes at the same places; the detailed flag changes nothing but the
// nozzle's depth.
void BuildLevel(LodJetParts& parts, Transform* level, const MaterialPtr& body, const MaterialPtr& trim, bool detailed) {
  // The body's mesh comes from the drawing's stand-in art.
  Node(DeviceJetModel::BodyNode, level)->AddComponent<MeshFilter>();
  // BuildModel finds this node again by name on each level and hands its renderer to the
  // customization, so name and renderer must both be present.
  level->Find(DeviceJetModel::BodyNode)->gameObject()->AddComponent<MeshRenderer>()->SetSharedMaterial(body);
  parts.flapLeft = Surface("FlapLeft", level, {-3.6f, 0.0f, -3.1f}, {2.6f, 0.14f, 0.8f}, trim);
  parts.flapRight = Surface("FlapRight", level, {3.6f, 0.0f, -3.1f}, {2.6f, 0.14f, 0.8f}, trim);
  parts.elevatorLeft = Surface("ElevatorLeft", level, {-1.9f, 0.1f, -6.9f}, {2.2f, 0.1f, 0.6f}, trim);
  parts.elevatorRight = Surface("ElevatorRight", level, {1.9f, 0.1f, -6.9f}, {2.2f, 0.1f, 0.6f}, trim);
  parts.rudders.push_back(Surface("Rudder", level, {0.0f, 2.0f, -6.9f}, {0.14f, 2.2f, 0.7f}, trim));
  // The pivots are bare nodes with no slab, unlike the surfaces above.
  parts.wingRotatorLeft = RotatablePiece(Node("WingPivotLeft", level, {-0.8f, 0, -1.0f})->transform());
  parts.wingRotatorRight = RotatablePiece(Node("WingPivotRight", level, {0.8f, 0, -1.0f})->transform());
  // The detailed box, 0.9 deep and centred at -7.1, ends at -7.55. The afterburner slots at -7.5
  // therefore sit just inside its rear.
  GameObject* nozzle = Node("Nozzle", level, {0, 0, -7.1f});
  Model(nozzle, PrimitiveMesh::Box({1.3f, 1.3f, detailed ? 0.9f : 0.6f}), trim);
  parts.turbines.enabled = true;
  parts.turbines.piece1 = nozzle->transform();
  // The scale grows evenly from 0.85 at input 0 to 1.3 at 1, passing 1.075 halfway.
  parts.turbines.scaleCurve = AnimationCurve::Linear(0.0f, 0.85f, 1.0f, 1.3f);
}

// The paint-job and decal slots over the body's material, with the jet's own
// pictures and its slot's albedo.
AircraftCustomization* AddCustomization(GameObject& root, const MaterialPtr& body, std::shared_ptr<Texture2D> albedo) {
  // The body must be the very material the renderers carry. The renderers themselves are added by
  // the caller, who knows how many bodies there are.
  const Pictures& pictures = ThePictures();
  auto* custom = root.AddComponent<AircraftCustomization>();
  custom->originalAlbedo = std::move(albedo);
  custom->uvMap = pictures.uvMap;
  // The decal map covers only the first two slots, so only those get a roundel when empty.
  custom->defaultDecals = {pictures.roundel, pictures.roundel, nullptr, nullptr};
  custom->materials = {body};
  return custom;
}

// The default model comes first because it supplies the controller and the containers that the
// rest is hung on or written into.
void BuildModel(GameObject& root, std::string_view prefab) {
  GameplayAircraftVisualsController* visuals = JetFactory::BuildDefaultModel(root);
  Transform* jet = visuals->jetTransform.Get();
  // The nozzle of the stand-in art ends 7 units back.
  for (Transform* slot : visuals->afterburnerContainer->GetChildrenTransforms()) slot->SetLocalPosition({0, 0, -7.5f});
  Transform* brakes = visuals->breakParticlesContainer->transform();
  Node("Break0", brakes, {-1.2f, 0.6f, -2.0f});
  Node("Break1", brakes, {1.2f, 0.6f, -2.0f});
  // Only names are stored, so Register must have run before these effects are instantiated.
  visuals->trailParticlePrefab = DeviceJetModel::TrailTemplate;
  visuals->afterBurnerPrefab = DeviceJetModel::AfterburnerTemplate;
  visuals->breakParticlePrefab = DeviceJetModel::BrakeTemplate;
  visuals->muzzleFlashParticlePrefab = DeviceJetModel::MuzzleFlashTemplate;
  visuals->trails = {Node("TrailLeft", jet, {-6.5f, 0, -3.0f})->transform(), Node("TrailRight", jet, {6.5f, 0, -3.0f})->transform()};

  root.AddComponent<GameplayAircraftEditorVisuals>();
  GameObject* container = Node("Model", jet);
  visuals->jetModelContainer = container->transform();
  auto* group = container->AddComponent<LODGroup>();
  group->size = 16.0f;
  // White leaves the albedo's own colours unchanged. One body material serves both levels, so they
  // cannot differ in paint when the jet changes distance.
  const MaterialPtr body = Lit(Color::white());
  const MaterialPtr trim = Lit(Color(0.55f, 0.57f, 0.6f));
  std::vector<LOD> lods;
  for (int level = 0; level < 2; ++level) {
    GameObject* node = Node(level == 0 ? "LOD0" : "LOD1", container->transform());
    BuildLevel(*node->AddComponent<LodJetParts>(), node->transform(), body, trim, level == 0);
    std::vector<Ref<Renderer>> renderers;
    // Gathered after the level is built, since a renderer added later would not be switched with
    // its level. Inactive ones are included.
    for (Renderer* r : node->GetComponentsInChildren<Renderer>(true)) renderers.emplace_back(r);
    // The detailed level down to a fortieth of the screen, the plain one down to a thousandth.
    lods.emplace_back(level == 0 ? 0.025f : 0.001f, std::move(renderers));
  }
  group->SetLODs(std::move(lods));

  AircraftCustomization* custom = AddCustomization(root, body, AlbedoOf(prefab));
  // Each child of this container is expected to be a level with a body node; the lookup is not
  // tested, so other nodes belong elsewhere.
  for (Transform* level : container->transform()->children())
    custom->renderers.emplace_back(level->Find(DeviceJetModel::BodyNode)->gameObject()->GetComponent<Renderer>());

  // The auras are finished first and then switched off, so that they do not show until an
  // enhancement turns them on.
  GameObject* heal = Node("HealAura", jet);
  visuals->enhancementHealEffect = Particles(heal, Color(0.3f, 1.0f, 0.4f, 0.7f), 1.6f, 4.0f, 60.0f, 0.8f);
  heal->SetActive(false);
  GameObject* damage = Node("DamageAura", jet);
  visuals->enhancementDamageEffect = Particles(damage, Color(1.0f, 0.35f, 0.2f, 0.7f), 1.6f, 4.0f, 60.0f, 0.8f);
  damage->SetActive(false);
  GameObject* shield = Node("Shield", jet);
  // The fade drives the colour's alpha from 0 to 1; the texture keeps the shell faint.
  const MaterialPtr shieldMaterial = Glow(Color(0.35f, 0.65f, 1.0f, 1.0f));
  shieldMaterial->SetMainTexture(ThePictures().shieldShell);
  auto* shieldRenderer = Model(shield, PrimitiveMesh::Sphere(9.0f, 10), shieldMaterial);
  // The fader gets the same material object the shell is drawn with, so the alpha it changes is
  // the one on screen.
  auto* fader = shield->AddComponent<VFXMeshGroupFader>();
  fader->propertyName = "_Color";
  fader->fadeTime = 0.3f;
  fader->targetMaterial = shieldMaterial;
  fader->targetRenderers = {shieldRenderer};
  visuals->shieldEffect = fader;
  // A single burst: 0.4 s at 120 per second makes about 48 flares, and with a life of 1 s the last
  // is gone after about 1.4 s.
  GameObject* flares = Node("Flares", jet, {0, -0.5f, -4.0f});
  auto* flareParticles = Particles(flares, Color(1.0f, 0.85f, 0.4f, 1.0f), 1.2f, 25.0f, 120.0f, 1.0f);
  flareParticles->main.playOnAwake = false;
  flareParticles->main.loop = false;
  flareParticles->main.duration = 0.4f;
  visuals->flareParticleSystem = flareParticles;
}

}  // namespace

// The one place that decides a slot's colours. Names are compared exactly, so a new slot needs a
// branch of its own to stand out.
DeviceJetModel::PresentationLook DeviceJetModel::LookOf(std::string_view prefab) {
  // The Osprey: a delta in desert sand; anything else the Kestrel's swept
  // wings in pale grey.
  if (prefab == "osprey_model") return {1, Color(0.86f, 0.74f, 0.50f, 1), Color(0.58f, 0.47f, 0.30f, 1)};
  return {0, Color(0.93f, 0.93f, 0.93f, 1), Color(0.72f, 0.72f, 0.72f, 1)};
}

// A body with its paint slots and nothing else: no levels, control surfaces or effects. The albedo
// is the same object the match model uses.
void DeviceJetModel::BuildPresentation(GameObject& root, std::string_view prefab) {
  const MaterialPtr body = Lit(Color::white());
  GameObject* node = Node(DeviceJetModel::BodyNode, root.transform());
  node->AddComponent<MeshFilter>();
  auto* renderer = node->AddComponent<MeshRenderer>();
  renderer->SetSharedMaterial(body);
  AircraftCustomization* custom = AddCustomization(root, body, AlbedoOf(prefab));
  custom->renderers.emplace_back(renderer);
}

std::string DeviceJetModel::MatchTemplateOf(std::string_view prefab) {
  // The suffix keeps a slot's template apart from the generic one, which UseMatchModels compares
  // against.
  return std::string(Template) + "/" + std::string(prefab);
}

// Can be run again without harm: slots added earlier are then found, and those already renamed no
// longer carry the generic template.
void DeviceJetModel::UseMatchModels(AircraftPrefabsCollection& prefabs, const AircraftData& aircraft) {
  for (const Aircraft& entry : aircraft.Aircrafts()) {
    const std::string& prefab = entry.PrefabIdentifier;
    if (prefab.empty()) continue;
    const std::string name = MatchTemplateOf(prefab);
    // The name is captured by value because the builder runs later, when the aircraft list may be
    // gone.
    Templates::Register(name, [prefab](GameObject& root) { BuildModel(root, prefab); });
    AircraftPrefabData* known = nullptr;
    for (AircraftPrefabData& p : prefabs.aircraftPrefabs)
      if (p.aircraftPrefabDataId == prefab) known = &p;
    // A slot the match knows with a model of its own keeps it; one it does
    // not know would fly as the fallback, in the fallback's colours.
    if (!known) {
      // Starting from a copy of the fallback keeps its other settings; only the identifier, and
      // below perhaps the model, differ.
      AircraftPrefabData slot = prefabs.fallbackData;
      slot.aircraftPrefabDataId = prefab;
      prefabs.aircraftPrefabs.push_back(std::move(slot));
      // Taken after the push, which may move the whole vector.
      known = &prefabs.aircraftPrefabs.back();
    }
    if (known->gameplayPrefab == Template) known->gameplayPrefab = name;
  }
  // Comes after the loop so that it sees the added slots and the changed names.
  prefabs.Initialize();
}

// Only stores builders and effect names; nothing is built yet. The explosion lists passed in are
// overwritten, not extended.
void DeviceJetModel::Register(ExplosionEffectData& explosions) {
  Templates::Register(Template, [](GameObject& root) { BuildModel(root, ""); });
  Templates::Register(TrailTemplate, [](GameObject& root) {
    auto* trail = root.AddComponent<TrailRenderer>();
    // Over 0.8 s the trail narrows from 0.35 to 0.02 and fades from 0.45 alpha to nothing.
    trail->time = 0.8f;
    trail->startWidth = 0.35f;
    trail->endWidth = 0.02f;
    trail->startColor = Color(1, 1, 1, 0.45f);
    trail->endColor = Color(1, 1, 1, 0);
  });
  Templates::Register(AfterburnerTemplate, [](GameObject& root) {
    auto* effect = root.AddComponent<AfterburnerEffect>();
    GameObject* flames = Node("Flames", root.transform());
    Model(Node("Flame", flames->transform()), PrimitiveMesh::Cone(0.55f, 4.5f, 10), Glow(Color(1.0f, 0.6f, 0.2f, 0.9f)));
    effect->flameRenderersContainer = flames->transform();
    // Must follow the creation of the flame, as it collects from the container set just above.
    effect->CollectRenderers();
    effect->thinSmoke = Particles(Node("ThinSmoke", root.transform()), Color(0.85f, 0.85f, 0.85f, 0.35f), 0.8f, 3.0f, 25.0f, 0.8f);
    auto* thick = Particles(Node("ThickSmoke", root.transform()), Color(0.25f, 0.25f, 0.25f, 0.6f), 2.5f, 4.0f, 40.0f, 1.5f);
    // Held back at the start, unlike the thin smoke, because it belongs to the upper part of the
    // range set by the threshold below.
    thick->main.playOnAwake = false;
    effect->thickSmoke = thick;
    effect->thickSmokeThreshold = 0.5f;
  });
  Templates::Register(BrakeTemplate, [](GameObject& root) {
    Particles(&root, Color(0.9f, 0.95f, 1.0f, 0.5f), 0.5f, 2.0f, 30.0f, 0.4f);
  });
  Templates::Register(MuzzleFlashTemplate, [](GameObject& root) {
    root.AddComponent<MuzzleFlashVisual>();
    // The box is 1.6 long and centred at 0.8, so it starts at the muzzle and reaches forward only.
    Model(Node("Flash", root.transform(), {0, 0, 0.8f}), PrimitiveMesh::Box({0.5f, 0.5f, 1.6f}), Glow(Color(1.0f, 0.9f, 0.5f, 1.0f)));
  });
  Templates::Register(ExplosionTemplate, [](GameObject& root) {
    auto* explosion = root.AddComponent<AerialExplosion>();
    // One burst: 300 per second over 0.6 s gives about 180 particles.
    auto* fire = Particles(&root, Color(1.0f, 0.55f, 0.15f, 0.9f), 0.9f, 1.5f, 300.0f, 1.2f);
    fire->main.playOnAwake = false;
    fire->main.loop = false;
    fire->main.duration = 0.6f;
    explosion->BaseParticles = fire;
    auto* smoke = Particles(Node("Smoke", root.transform()), Color(0.2f, 0.2f, 0.2f, 0.6f), 1.4f, 0.8f, 80.0f, 3.0f);
    smoke->main.playOnAwake = false;
    smoke->main.loop = false;
    smoke->main.duration = 1.5f;
    Model(Node("Fireball", root.transform()), PrimitiveMesh::Sphere(1.0f, 10), Glow(Color(1.0f, 0.7f, 0.3f, 0.55f)));
  });
  Templates::Register(WreckTemplate, [](GameObject& root) {
    root.AddComponent<BrokenJetSystem>()->IsSmallExplosion = false;
    const MaterialPtr burnt = Lit(Color(0.18f, 0.17f, 0.16f));
    const Vector3 pieces[] = {{0, 0, 2}, {-3, 0, -1}, {3, 0, -1}, {0, 1, -5}};
    for (const Vector3& at : pieces) {
      GameObject* piece = Node("Piece", root.transform(), at);
      // Each piece has its own body under physics, so the four can drift apart. The smoke hangs on
      // the root and follows none of them.
      piece->AddComponent<Rigidbody>()->SetIsKinematic(false);
      Model(piece, PrimitiveMesh::Box({2.0f, 0.6f, 3.0f}), burnt);
    }
    Particles(Node("Smoke", root.transform()), Color(0.15f, 0.15f, 0.15f, 0.7f), 3.0f, 3.0f, 30.0f, 2.0f);
  });
  explosions.explosionPrefabs = {ExplosionTemplate};
  explosions.jetExplosionPrefab = WreckTemplate;
}

void DeviceJetModel::AddPresentation(GameObject& jet, bool own, const ExplosionEffectData* explosions,
                                     const JetCameraData* cameraData, Camera* camera) {
  auto* animation = jet.AddComponent<AnimationSystem>();
  animation->explosionEffectData = explosions;
  // Only connects an enhancement system the jet already has, so that one must be added before this
  // call.
  if (auto* enhancements = jet.GetComponent<JetEnhancementSystem>()) enhancements->SetEffects(animation);
  if (own) {
    GameObject* lines = Node("SpeedLines", jet.transform(), {0, 0, 30.0f});
    // Starts with zero alpha and switched off, so nothing shows until the animation drives it.
    // About 20 particles live at once, half of the cap below.
    auto* speed = Particles(lines, Color(1, 1, 1, 0), 0.25f, 60.0f, 40.0f, 0.5f);
    speed->main.maxParticles = 40;
    animation->velocityEffect = speed;
    lines->SetActive(false);
  }
  // An own jet without a camera keeps its speed lines but gets no rig.
  if (!own || !camera) return;
  auto* system = jet.AddComponent<JetCameraSystem>();
  system->jetCameraData = cameraData;
  system->jetDisplacement = jet.transform();
  // The rig and the camera under a node tilted 10° down, so that the camera
  // sits a little above the jet's line and looks down past it.
  Transform* rig = Node("CameraRig", jet.transform())->transform();
  rig->SetLocalRotation(Quaternion::Euler(10.0f, 0.0f, 0.0f));
  system->targetCameraPosition = Node("CameraPosition", rig)->transform();
  system->targetCameraLookAt = Node("CameraLookAt", rig)->transform();
  system->targetShakePivot = Node("ShakePivot", rig)->transform();
  // A child of the pivot, so a turn of the pivot carries this node along and the two movements add
  // up.
  system->targetShakePosition = Node("ShakePosition", system->targetShakePivot.Get())->transform();
  // False keeps the camera's local placement instead of its world position, so it moves into the
  // rig's frame at once.
  camera->transform()->SetParent(rig, false);
}

}  // namespace cv
