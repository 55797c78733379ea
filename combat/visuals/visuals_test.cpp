// The model's moving parts and effects, the animation system, wrecks and
// explosions, the sprite-sheet animator, on the manual clock.
#include <algorithm>
#include <functional>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "shell/log/logger.h"
#include "combat/visuals/aircraft_albedo_baker.h"
#include "combat/visuals/aircraft_customization.h"
#include "combat/visuals/aircraft_paintjobs.h"
#include "combat/visuals/animation_system.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "combat/visuals/scene_effects.h"
#include "combat/weapons/flare_component.h"
#include "match/net/input_component.h"
#include "platform/core/console.h"
#include "platform/physics/collider_components.h"
#include "platform/scene/engine.h"
#include "platform/scene/templates.h"

namespace cv {
namespace {

// With the default smoothing delay of 0.1 s, one such frame moves a part 0.02 / 0.1 = 0.2 of the
// way to its target.
constexpr double kFrame = 1.0 / 50.0;

// A model of two levels; level 1 has a second rudder and no right flap node.
struct Model {
  GameObject* root = nullptr;
  GameplayAircraftVisualsController* visuals = nullptr;
  std::vector<LodJetParts*> levels;
  // The rudders that have a node, across both levels: level 0's one first, then level 1's two.
  std::vector<Transform*> rudders;
  AfterburnerEffect* afterburner = nullptr;
};

// Builds the model by hand and runs the controller's Setup on it. The two templates are registered
// first because the controller refers to them only by name, and Setup comes last because it works
// from the containers, levels and trails assigned before it.
Model MakeModel() {
  Templates::Register("TestTrail", [](GameObject& root) { root.AddComponent<TrailRenderer>(); });
  Templates::Register("TestAfterburner", [](GameObject& root) {
    auto* effect = root.AddComponent<AfterburnerEffect>();
    auto* thin = GameObject::Create("Thin", root.transform())->AddComponent<ParticleSystem>();
    auto* thick = GameObject::Create("Thick", root.transform())->AddComponent<ParticleSystem>();
    // Keeps the thick smoke silent from the start, so a test that finds it playing knows that the
    // controller started it.
    thick->main.playOnAwake = false;
    effect->thinSmoke = thin;
    effect->thickSmoke = thick;
    effect->thickSmokeThreshold = 0.5f;
  });
  Model m;
  m.root = GameObject::Create("Model");
  m.visuals = m.root->AddComponent<GameplayAircraftVisualsController>();
  m.root->AddComponent<GameplayAircraftEditorVisuals>();
  auto* jet = GameObject::Create("Jet", m.root->transform());
  m.visuals->jetTransform = jet->transform();
  auto* container = GameObject::Create("Model", jet->transform());
  m.visuals->jetModelContainer = container->transform();
  auto* group = container->AddComponent<LODGroup>();
  std::vector<LOD> lods;
  for (int level = 0; level < 2; ++level) {
    auto* node = GameObject::Create("LOD" + std::to_string(level), container->transform());
    auto* parts = node->AddComponent<LodJetParts>();
    auto piece = [&](const char* name) { return RotatablePiece(GameObject::Create(name, node->transform())->transform()); };
    parts->flapLeft = piece("FlapLeft");
    // On level 1 the right flap stays a default piece, disabled and without a node, which is the
    // case the skipping test needs.
    if (level == 0) parts->flapRight = piece("FlapRight");
    // Level 0 gets one rudder and level 1 gets two, so code that pairs up rudders across levels
    // meets lists of unequal length.
    for (int r = 0; r <= level; ++r) {
      parts->rudders.push_back(piece("Rudder"));
      m.rudders.push_back(parts->rudders.back().piece.Get());
    }
    parts->rudders.emplace_back();  // a rudder whose node is missing
    lods.emplace_back(level == 0 ? 0.3f : 0.05f, std::vector<Ref<Renderer>>{});
    m.levels.push_back(parts);
  }
  group->SetLODs(lods);
  auto* burners = GameObject::Create("Afterburners", jet->transform());
  GameObject::Create("Afterburner0", burners->transform());
  m.visuals->afterburnerContainer = burners->AddComponent<GameplayAircraftVisualContainer>();
  m.visuals->afterBurnerPrefab = "TestAfterburner";
  m.visuals->trailParticlePrefab = "TestTrail";
  m.visuals->trails = {GameObject::Create("TrailL", jet->transform())->transform(),
                       GameObject::Create("TrailR", jet->transform())->transform()};
  m.visuals->enhancementDamageEffect = GameObject::Create("Damage", m.root->transform())->AddComponent<ParticleSystem>();
  m.visuals->enhancementHealEffect = GameObject::Create("Heal", m.root->transform())->AddComponent<ParticleSystem>();
  m.visuals->Setup(m.root);
  m.afterburner = m.visuals->afterburnerEffects.empty() ? nullptr : m.visuals->afterburnerEffects[0].Get();
  return m;
}

// Maps the 0 to 360 range of Euler angles to a signed one, so 350 becomes -10 and deflections to
// either side can be compared directly.
float ZAngle(const Transform* t) {
  float z = t->localEulerAngles().z;
  return z > 180.0f ? z - 360.0f : z;
}

TEST(AircraftVisualsTest, RuddersMoveOnEveryLevelAndPiecesWithoutANodeAreSkipped) {
  Runtime runtime;
  Model m = MakeModel();
  ASSERT_EQ(m.visuals->lodJetParts.size(), 2u);
  ASSERT_EQ(m.rudders.size(), 3u);
  // Full rudder for a long time settles every rudder at the 20° deflection.
  for (int i = 0; i < 100; ++i) {
    runtime.Step(kFrame);
    m.visuals->UpdateRudder(1.0f);
    m.visuals->UpdateFlaps(0.5f, 0.5f);
  }
  for (Transform* rudder : m.rudders) EXPECT_NEAR(ZAngle(rudder), 20.0f, 0.1f) << rudder->name();
  // One frame moves a fraction frameTime / delay of the way, not all of it.
  runtime.Step(kFrame);
  m.visuals->UpdateRudder(-1.0f);
  // The target flips from 20° to -20°, a gap of 40, and one frame covers 0.2 of it, ending near
  // 12°. The tolerance is wide because blending quaternions and normalising them is not exactly
  // linear in the angle.
  EXPECT_NEAR(ZAngle(m.rudders[0]), 20.0f - 40.0f * 0.2f, 0.5f);
  // The left flap of level 1 moved though its right one has no node.
  EXPECT_NEAR(m.levels[1]->flapLeft.piece->localEulerAngles().x, 30.0f, 0.1f);
  EXPECT_FALSE(m.levels[1]->flapRight.enabled);
}

// The pieces' turns are kept from frame to frame and one level's step serves
// the others; every piece must still end each frame bit for bit where the
// plain sum puts it: through held and changed inputs, uneven frames, a copy
// turned by someone else (its twin's step no longer fits it) and a new rest.
TEST(AircraftVisualsTest, KeptTurnsAndSharedStepsLeaveEveryPieceWhereTheFullSumDoes) {
  Runtime runtime;
  Model m = MakeModel();
  const JetAnimationData& d = m.visuals->jetAnimationData;
  struct Tracked {
    const char* what;
    RotatablePiece* piece;
    float angle;
    Vector3 axis;
    int input;  // 0 the left flap's, 1 the right flap's, 2 the rudder's
    Quaternion expected;
  };
  // The entries point into the levels' own pieces, the rudders into their vectors, so no rudder
  // may be added while the table is in use. Pieces that share an input number are the twins whose
  // step may be shared. The missing right flap of level 1 has no entry.
  std::vector<Tracked> tracked = {
      {"flap left 0", &m.levels[0]->flapLeft, d.flapAngle, Vector3::right(), 0, {}},
      {"flap right 0", &m.levels[0]->flapRight, d.flapAngle, Vector3::right(), 1, {}},
      {"flap left 1", &m.levels[1]->flapLeft, d.flapAngle, Vector3::right(), 0, {}},
      {"rudder 0", &m.levels[0]->rudders[0], d.rudderAngle, Vector3::forward(), 2, {}},
      {"rudder 1", &m.levels[1]->rudders[0], d.rudderAngle, Vector3::forward(), 2, {}},
      {"second rudder 1", &m.levels[1]->rudders[1], d.rudderAngle, Vector3::forward(), 2, {}},
  };
  // The sum starts from where the pieces really are. After this it runs on its own results, so a
  // single wrong frame in the controller also shows in the frames that follow.
  for (Tracked& t : tracked) t.expected = t.piece->piece->localRotation();
  struct Frame {
    double dt;
    float left, right, rudder;
  };
  // Repeated inputs let a kept turn be used again and changed ones force a new turn. The uneven
  // times change the fraction while the target stands still: 0.7 of a frame moves 0.14 of the way,
  // 1.3 frames 0.26 and 0.2 of a frame 0.04.
  const Frame frames[] = {{kFrame, 0.5f, 0.5f, 1.0f},   {kFrame, 0.5f, 0.5f, 1.0f},     {kFrame * 0.7, 0.5f, 0.5f, 1.0f},
                          {kFrame, -1.0f, 0.25f, 0.3f}, {kFrame * 1.3, -1.0f, 0.25f, 0.3f}, {kFrame, 0.0f, 0.0f, -1.0f},
                          {kFrame, 0.0f, 0.0f, -1.0f},  {kFrame * 0.2, 0.9f, -0.9f, -1.0f}, {kFrame, 0.9f, -0.9f, 0.0f}};
  // Compares bytes because no rounding difference is allowed; even 0.0 and -0.0 count as different
  // here, which a comparison of floats would let pass.
  const auto same = [](const Quaternion& a, const Quaternion& b) {
    return std::memcmp(&a, &b, sizeof(Quaternion)) == 0;
  };
  for (int round = 0; round < 3; ++round) {
    if (round == 1) {
      // Someone turns level 1's left flap: it no longer starts where its twin does.
      Transform* flap = m.levels[1]->flapLeft.piece.Get();
      flap->SetLocalRotation(Quaternion::Euler(5, 0, 0));
      // Read back from the node, so the sum starts from exactly the value that was stored.
      tracked[2].expected = flap->localRotation();
    } else if (round == 2) {
      // A new rest for level 0's rudder: the kept turn must not be reused.
      m.levels[0]->rudders[0].defaultRotation = Quaternion::Euler(0, 10, 0);
    }
    for (const Frame& f : frames) {
      runtime.Step(f.dt);
      m.visuals->UpdateFlaps(f.left, f.right);
      m.visuals->UpdateRudder(f.rudder);
      // Worked out in float from the clock's own delta time. A fraction computed from f.dt in
      // double could differ in its last bits and fail the exact comparison.
      const float fraction = std::clamp(Time::deltaTime() / d.delay, 0.0f, 1.0f);
      for (Tracked& t : tracked) {
        const float input = t.input == 2 ? f.rudder : (t.input == 1 ? f.right : f.left);
        // The rest comes first in the product, so the turn is made about the piece's own axes in
        // its rest pose. Swapping the factors would give another result as soon as the rest is not
        // the identity.
        const Quaternion target = t.piece->defaultRotation * Quaternion::AngleAxis(t.angle * input, t.axis);
        t.expected = Quaternion::Lerp(t.expected, target, fraction).normalized();
        EXPECT_TRUE(same(t.piece->piece->localRotation(), t.expected)) << t.what << " round " << round;
      }
    }
  }
}

TEST(AircraftVisualsTest, ThickSmokeOnlyWhenThrustIsLowAndFallingFast) {
  Runtime runtime;
  Model m = MakeModel();
  ASSERT_NE(m.afterburner, nullptr);
  ParticleSystem* thick = m.afterburner->thickSmoke.Get();
  // A system below the smoke goes with it.
  ParticleSystem* sparks = GameObject::Create("Sparks", thick->transform())->AddComponent<ParticleSystem>();
  struct Case {
    float thrust, change;
    bool playing;
  };
  // A drop above 0.2 never starts it; a slow drop below does not either;
  // a fast drop below does; rising above 0.2 stops and clears it.
  const Case cases[] = {{0.5f, -5.0f, false}, {0.1f, -0.2f, false}, {0.1f, -0.5f, true}, {0.1f, 0.0f, true}, {0.25f, 1.0f, false}};
  for (const Case& c : cases) {
    // Gives both systems particles before each case, so the empty counts at the end prove a clear
    // and not merely that nothing was ever emitted.
    thick->Emit(2);
    sparks->Emit(2);
    m.visuals->UpdateThrustChange(c.thrust, c.change);
    runtime.Step(kFrame);
    EXPECT_EQ(thick->isPlaying(), c.playing) << c.thrust << " " << c.change;
    EXPECT_EQ(sparks->isPlaying(), c.playing) << c.thrust << " " << c.change;
  }
  EXPECT_EQ(thick->particleCount(), 0);
  EXPECT_EQ(sparks->particleCount(), 0);
}

// At speed the thick smoke is stopped and cleared every frame, but walked
// only when something may have started below it since: whatever starts a
// system there, the next frame at speed must find the whole tree stopped
// and empty again.
TEST(AircraftVisualsTest, AtSpeedTheThickSmokeTreeEndsStoppedAndEmptyWhateverStartedInIt) {
  Runtime runtime;
  Model m = MakeModel();
  ParticleSystem* thick = m.afterburner->thickSmoke.Get();
  ParticleSystem* sparks = GameObject::Create("Sparks", thick->transform())->AddComponent<ParticleSystem>();
  // Playing, away from the smoke.
  ParticleSystem* elsewhere = GameObject::Create("Elsewhere")->AddComponent<ParticleSystem>();
  ParticleSystem* source = GameObject::Create("Source")->AddComponent<ParticleSystem>();
  // Live particles in the source let the copy made below the smoke start out with something to
  // clear.
  source->Emit(4);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"a system below plays", [&] { sparks->Play(false); }},
      {"the smoke emits while stopped", [&] { thick->Emit(3); }},
      {"a system below is simulated", [&] { sparks->Simulate(1.0f, false); }},
      {"a playing system is moved below", [&] { elsewhere->transform()->SetParent(sparks->transform()); }},
      {"a copy of a playing system is made below", [&] { Instantiate(source->gameObject(), thick->transform()); }},
      {"a new system below plays on waking",
       [&] { GameObject::Create("Late", sparks->transform())->AddComponent<ParticleSystem>(); }},
      {"the thrust drops fast", [&] { m.visuals->UpdateThrustChange(0.1f, -1.0f); }},
  };
  for (const Case& c : cases) {
    // The first call brings the tree to its stopped and empty state, so the action that follows is
    // the only thing that can disturb it. The step gives new objects the chance to wake and play
    // before the second call has to notice them.
    m.visuals->UpdateThrustChange(1.0f, 0.0f);
    c.act();
    runtime.Step(kFrame);
    m.visuals->UpdateThrustChange(1.0f, 0.0f);
    // Asks for inactive objects too, so a system that is merely hidden cannot keep particles
    // unnoticed.
    for (ParticleSystem* p : thick->gameObject()->GetComponentsInChildren<ParticleSystem>(true)) {
      EXPECT_TRUE(p->isStopped()) << c.what << ": " << p->gameObject()->name();
      EXPECT_EQ(p->particleCount(), 0) << c.what << ": " << p->gameObject()->name();
    }
  }
  // The smoke, the sparks, the moved system, the copy and the late one make five. This shows that
  // the actions really put their systems into the tree and that the loop above looked at them.
  EXPECT_GE(thick->gameObject()->GetComponentsInChildren<ParticleSystem>(true).size(), 5u);
}

TEST(AircraftVisualsTest, PausingHoldsTheSmokeAndResumingPlaysOnlyWhatWasPlaying) {
  Runtime runtime;
  Model m = MakeModel();
  ASSERT_NE(m.afterburner, nullptr);
  ParticleSystem* thin = m.afterburner->thinSmoke.Get();
  ParticleSystem* thick = m.afterburner->thickSmoke.Get();
  m.visuals->UpdateBreak(true);  // the thin smoke shows while braking
  runtime.Step(kFrame);
  EXPECT_TRUE(thin->gameObject()->activeSelf());
  m.visuals->SetPauseParticles(true);
  EXPECT_TRUE(thin->isPaused());
  EXPECT_FALSE(thick->isPaused());  // it was not playing
  // Resuming must bring back only what the pause had stopped: the thin smoke was playing, the
  // thick one was not and has to stay silent.
  m.visuals->SetPauseParticles(false);
  EXPECT_TRUE(thin->isPlaying());
  EXPECT_FALSE(thick->isPlaying());
  // The nozzles widen with the afterburn, keeping their length.
  m.levels[0]->turbines.enabled = true;
  GameObject* nozzle = GameObject::Create("Nozzle", m.levels[0]->transform());
  // The unequal x and z tell replacing from multiplying: at full burn the curve gives 1.5 and z
  // becomes 1.5, where multiplying the old 2 would give 3. The y scale keeps its 1.
  nozzle->transform()->SetLocalScale({1, 1, 2});
  m.levels[0]->turbines.piece1 = nozzle->transform();
  m.levels[0]->turbines.scaleCurve = AnimationCurve::Linear(0, 1, 1, 1.5f);
  m.visuals->UpdateAfterBurn(1.0f);
  EXPECT_EQ(nozzle->transform()->localScale(), Vector3(1.5f, 1, 1.5f));
  EXPECT_EQ(m.afterburner->materialPropertyBlock.GetFloat("_Speedpercent"), 1.0f);
}

// Damage and heal are both on and heal, set last, gives the colour. Switching heal off returns the
// trails to the default colour and not to the damage colour, though the damage effect itself stays
// active.
TEST(AircraftVisualsTest, TheTrailsShowTheColourSetLast) {
  Runtime runtime;
  Model m = MakeModel();
  ASSERT_EQ(m.visuals->trailRenderers.size(), 2u);
  m.visuals->SetDamageEffectVfx(true);
  m.visuals->SetHealEffectVfx(true);
  EXPECT_EQ(m.visuals->trailRenderers[0]->startColor, m.visuals->healTrailColour.start);
  m.visuals->SetHealEffectVfx(false);
  for (const auto& trail : m.visuals->trailRenderers) EXPECT_EQ(trail->startColor, m.visuals->defaultTrailColour.start);
  EXPECT_TRUE(m.visuals->enhancementDamageEffect->gameObject()->activeSelf());
  EXPECT_FALSE(m.visuals->enhancementHealEffect->gameObject()->activeSelf());
}

TEST(AircraftVisualsTest, AFadeOutOnANeverUsedFaderCopiesTheMaterialFadesAndDeactivates) {
  Runtime runtime;
  GameObject* shield = GameObject::Create("Shield");
  auto* renderer = shield->AddComponent<MeshRenderer>();
  auto material = std::make_shared<Material>("Transparent/Shield");
  material->SetColor("_TintColor", Color(0.2f, 0.6f, 1.0f, 1.0f));
  renderer->SetSharedMaterial(material);
  auto* fader = shield->AddComponent<VFXMeshGroupFader>();
  fader->propertyName = "_TintColor";
  fader->fadeTime = 0.5f;
  fader->targetMaterial = material;
  fader->targetRenderers = {renderer};
  // Nothing has enabled the fader and no frame has run, so the fade below has to set up its own
  // material on demand.
  EXPECT_FALSE(fader->enabled());

  fader->SetActiveWithFade(false);
  // Checked before any step: the copy must be made and put on the renderer within the call itself,
  // or the fade would write to the shared material.
  ASSERT_NE(fader->materialInstance, nullptr);
  EXPECT_NE(fader->materialInstance, material);
  EXPECT_EQ(renderer->sharedMaterial(), fader->materialInstance);
  float last = 1.0f;
  // A fade of 0.5 s fits well into these ten steps of 0.1 s. The loop ends early when the object
  // is switched off, and the final alpha must be exactly 0 by then.
  for (int i = 0; i < 10 && shield->activeSelf(); ++i) {
    runtime.Step(0.1);
    const float alpha = fader->materialInstance->GetColor("_TintColor").a;
    EXPECT_LE(alpha, last);
    last = alpha;
  }
  EXPECT_EQ(last, 0.0f);
  EXPECT_FALSE(shield->activeSelf());
  EXPECT_EQ(material->GetColor("_TintColor").a, 1.0f);  // the authored material is untouched

  // A fade in reaching 1 stops the work and leaves the shield shown.
  fader->SetActiveWithFade(true);
  // Makes 0.8 s, longer than the fade, so the alpha has to stop at exactly 1 and the fader has to
  // switch itself off.
  for (int i = 0; i < 8; ++i) runtime.Step(0.1);
  EXPECT_TRUE(shield->activeSelf());
  EXPECT_FALSE(fader->enabled());
  EXPECT_EQ(fader->materialInstance->GetColor("_TintColor").a, 1.0f);
}

TEST(AircraftVisualsTest, ASecondCustomisationWarnsAndKeepsTheFirstTexture) {
  Runtime runtime;
  GameObject* model = GameObject::Create("Model");
  auto* renderer = model->AddComponent<MeshRenderer>();
  auto body = std::make_shared<Material>("Standard");
  auto glass = std::make_shared<Material>("Transparent/Glass");
  // Two slots, of which only the body is listed for customisation. The glass shows that a slot
  // without a listed material keeps its own.
  renderer->SetSharedMaterials({body, glass});
  auto* custom = model->AddComponent<AircraftCustomization>();
  custom->materials = {body};
  custom->renderers = {renderer};

  ScopedConsoleCapture console;
  // Without an albedo this call bakes nothing and must not count as the initialisation, or the
  // next call would only warn.
  custom->SetupCustomization();
  EXPECT_EQ(custom->BakedAlbedo, nullptr);  // no albedo authored
  custom->originalAlbedo = std::make_shared<Texture2D>(256, 128);
  custom->SetupCustomization();
  ASSERT_NE(custom->BakedAlbedo, nullptr);
  EXPECT_EQ(custom->BakedAlbedo->width(), 256);
  // Kept to compare identity later: a second bake of equal size would still be a different
  // texture.
  const auto first = custom->BakedAlbedo;
  ASSERT_EQ(renderer->sharedMaterials().size(), 2u);
  EXPECT_EQ(renderer->sharedMaterials()[0]->GetTexture("_BaseMap"), first);
  EXPECT_EQ(renderer->sharedMaterials()[1], glass);  // unlisted materials stay

  custom->SetupCustomization();
  EXPECT_TRUE(console.Contains("AircraftCustomization was already initialized!"));
  EXPECT_EQ(custom->BakedAlbedo, first);
  EXPECT_EQ(renderer->sharedMaterials()[0]->GetTexture("_BaseMap"), first);
}

// One jet's animation: its data components, a model and the system.
struct AnimatedJet {
  // The pointers do not own anything: the objects belong to the scene, and a test that destroys
  // the jet must not use them afterwards.
  GameObject* jet = nullptr;
  AnimationSystem* system = nullptr;
  ParticleSystem* lines = nullptr;
  InputComponent* input = nullptr;
  Model model;
};

// Puts the data components on the jet before the system is set up, so that setup can find them.
// The player marker is what separates the own jet from a remote one, and the odd velocity is the
// one the wreck tests expect to see handed on.
AnimatedJet MakeAnimatedJet(bool player, ExplosionEffectData* explosions = nullptr) {
  AnimatedJet a;
  a.jet = GameObject::Create("Jet");
  a.jet->AddComponent<AnimationComponent>();
  a.jet->AddComponent<FlareComponent>();
  a.jet->AddComponent<HealthComponent>()->Initialize(100, 3);
  a.input = a.jet->AddComponent<InputComponent>();
  a.jet->AddComponent<PhysicsComponent>()->velocity = {30, -80, 200};
  if (player) a.jet->AddComponent<PlayerJetComponent>();
  a.model = MakeModel();
  a.model.root->transform()->SetParent(a.jet->transform(), false);
  a.system = a.jet->AddComponent<AnimationSystem>();
  a.system->explosionEffectData = explosions;
  a.lines = GameObject::Create("SpeedLines", a.jet->transform())->AddComponent<ParticleSystem>();
  a.system->velocityEffect = a.lines;
  // The model's visuals have to be handed over before SystemSetup runs.
  a.system->Initialize(a.model.visuals, nullptr);
  a.system->SystemSetup();
  return a;
}

TEST(AnimationSystemTest, SpeedLinesFollowTheThrottleOnTheOwnJetOnly) {
  Runtime runtime;
  AnimatedJet own = MakeAnimatedJet(true);
  AnimatedJet remote = MakeAnimatedJet(false);
  struct Case {
    float propulsion;
    bool shown;
    float alpha;
  };
  // The expected alphas lie on a line from 0 at a throttle of 0.8 to 0.3 at full throttle, so 0.9
  // gives half of 0.3. The first case sits just below the start of that line, where the effect is
  // hidden altogether.
  for (const Case& c : {Case{0.79f, false, 0.0f}, Case{0.9f, true, 0.15f}, Case{1.0f, true, 0.3f}}) {
    own.input->buffer.propulsion = c.propulsion;
    remote.input->buffer.propulsion = c.propulsion;
    own.system->SystemUpdate();
    remote.system->SystemUpdate();
    EXPECT_EQ(own.lines->gameObject()->activeSelf(), c.shown) << c.propulsion;
    if (c.shown) {
      EXPECT_NEAR(own.lines->main.startColor.a, c.alpha, 1e-5f) << c.propulsion;
    }
    EXPECT_TRUE(remote.lines->gameObject()->activeSelf());  // authored state, never switched
    EXPECT_EQ(remote.lines->main.startColor, Color::white());
  }
  // The throttle is still 1 from the last case, so the lines were showing, and resuming has to
  // show them again without another update.
  own.system->OnPause(true);
  EXPECT_FALSE(own.lines->gameObject()->activeSelf());
  own.system->OnPause(false);
  EXPECT_TRUE(own.lines->gameObject()->activeSelf());
}

TEST(AnimationSystemTest, AFlareShotPlaysTheFlareEffect) {
  Runtime runtime;
  AnimatedJet own = MakeAnimatedJet(true);
  auto* flares = GameObject::Create("Flares", own.model.root->transform())->AddComponent<ParticleSystem>();
  // Without this the effect could play on waking, and a play count of 1 would no longer point to
  // the shot.
  flares->main.playOnAwake = false;
  // Assigned after the system was set up, so the shot has to read the field at the moment it plays
  // the effect.
  own.model.visuals->flareParticleSystem = flares;
  own.jet->GetComponent<FlareComponent>()->Shoot("flare_default");
  EXPECT_EQ(flares->playCount(), 1);
}

int gExplosionsMade = 0;

// Registers a small and a large wreck, each with three loose pieces, and a single explosion.
// Destroy then kills a jet whose data names one of the wrecks. With only one explosion listed, the
// random pick always has the same outcome.
class WreckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gExplosionsMade = 0;
    Templates::Register("Boom", [](GameObject& root) {
      root.AddComponent<AerialExplosion>()->BaseParticles = root.AddComponent<ParticleSystem>();
    });
    for (bool small : {true, false})
      Templates::Register(small ? "SmallWreck" : "LargeWreck", [small, this](GameObject& root) {
        auto* broken = root.AddComponent<BrokenJetSystem>();
        broken->IsSmallExplosion = small;
        broken->explosionEffectData = &data;
        for (int i = 0; i < 3; ++i) GameObject::Create("Piece", root.transform())->AddComponent<Rigidbody>()->SetIsKinematic(false);
      });
    data.explosionPrefabs = {"Boom"};
  }
  // Destroys a jet of the given wreck; returns the wreck.
  BrokenJetSystem* Destroy(const std::string& wreck) {
    // Set before the jet is hit, since the wreck is chosen by this name.
    data.jetExplosionPrefab = wreck;
    jet = MakeAnimatedJet(true, &data);
    jet.jet->transform()->SetPosition({0, 500, 0});
    // A hit of 200 on 100 health destroys the jet in one blow. The search follows without a step
    // in between, so the wreck must be made within the damage call.
    jet.jet->GetComponent<HealthComponent>()->Damage({1, DamageType::MachineGun}, 200);
    auto wrecks = FindObjectsOfType<BrokenJetSystem>();
    return wrecks.empty() ? nullptr : wrecks.front();
  }
  Runtime runtime;
  ExplosionEffectData data;
  AnimatedJet jet;
};

TEST_F(WreckTest, SmallAndLargeWrecksExplodeAtTheirScaleAndThrowTheirPiecesOrNot) {
  struct Case {
    const char* wreck;
    float scale;
    bool piecesShown;
  };
  for (const Case& c : {Case{"SmallWreck", 5.0f, false}, Case{"LargeWreck", 15.0f, true}}) {
    BrokenJetSystem* wreck = Destroy(c.wreck);
    ASSERT_NE(wreck, nullptr) << c.wreck;
    // The wreck takes over the jet's full velocity here, vertical part included, although its
    // later fall does not use that part.
    EXPECT_EQ(wreck->Velocity, Vector3(30, -80, 200));
    runtime.Step(0.02);  // the wreck starts
    ASSERT_NE(wreck->explosion.Get(), nullptr) << c.wreck;
    EXPECT_EQ(wreck->explosion->transform()->localScale(), Vector3(c.scale, c.scale, c.scale)) << c.wreck;
    EXPECT_TRUE(wreck->explosion->BaseParticles->isPlaying());
    // Includes inactive pieces, because the small wreck hides its own. They are expected to have
    // been given a velocity all the same.
    for (Rigidbody* piece : wreck->gameObject()->GetComponentsInChildren<Rigidbody>(true)) {
      EXPECT_EQ(piece->gameObject()->activeSelf(), c.piecesShown) << c.wreck;
      EXPECT_GT(piece->velocity.sqrMagnitude(), 0.0f);
    }
    if (c.piecesShown) {
      // The wreck's hand step throws its pieces away from it.
      Transform* piece = wreck->gameObject()->GetComponentsInChildren<Rigidbody>(false).front()->transform();
      // Measured in the wreck's own space, so the fall of the wreck as a whole does not count as
      // movement of the piece.
      const Vector3 before = piece->localPosition();
      runtime.Step(0.1);
      EXPECT_GT((piece->localPosition() - before).magnitude(), 0.0f);
    }
    DestroyImmediate(wreck->gameObject());
    DestroyImmediate(wreck->explosion->gameObject());
    DestroyImmediate(jet.jet);
  }
}

TEST_F(WreckTest, AWreckFallsAHundredUnitsASecondAndIsGoneJustAfterFiveSeconds) {
  BrokenJetSystem* wreck = Destroy("LargeWreck");
  ASSERT_NE(wreck, nullptr);
  // Tells whether the wreck still exists after its removal, when the plain pointer must no longer
  // be used.
  Ref<BrokenJetSystem> ref(wreck);
  runtime.Step(0.1);
  // Taken after the first step, so the wreck has started and the ten steps that follow measure one
  // full second of falling. The jet's own -80 would give a y of -80 instead of -100.
  const Vector3 start = wreck->transform()->position();
  for (int i = 0; i < 10; ++i) runtime.Step(0.1);
  const Vector3 moved = wreck->transform()->position() - start;
  EXPECT_NEAR(moved.y, -100.0f, 0.01f);  // whatever the jet's vertical speed was
  EXPECT_NEAR(moved.x, 30.0f, 0.01f);
  EXPECT_NEAR(moved.z, 200.0f, 0.01f);
  for (int i = 0; i < 38; ++i) runtime.Step(0.1);  // 4.9 s
  EXPECT_TRUE(ref.IsAlive());
  // Takes the age from 4.9 s to 5.1 s, past the limit. The empty step after it lets a removal put
  // off to the end of a frame take effect.
  runtime.Step(0.2);
  runtime.Step(0.0);
  EXPECT_FALSE(ref.IsAlive());
}

// The wreck keeps its list of pieces between ticks: every change to its tree
// must show in which pieces fly on the next tick, as a fresh walk finds them.
TEST_F(WreckTest, TheWreckFliesExactlyThePiecesItsActiveTreeHoldsAfterEveryChange) {
  BrokenJetSystem* wreck = Destroy("LargeWreck");
  ASSERT_NE(wreck, nullptr);
  runtime.Step(0.02);  // the wreck starts and throws its pieces
  Transform* root = wreck->transform();
  // Looks the child up by its present index, so the same number can mean another piece once the
  // tree has changed.
  auto piece = [&](int i) { return root->GetChild(i)->gameObject(); };
  GameObject* loose = nullptr;
  // Gives a new body a speed of its own; one at rest would look the same whether the wreck flies
  // it or not.
  auto fling = [](Rigidbody* body) {
    body->SetIsKinematic(false);
    body->velocity = {0, 0, 50};
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes add up and their order matters: the child put on piece 1 leaves the wreck together
  // with it, and the last change reaches that child through the kept pointer.
  const std::vector<Change> changes = {
      {"nothing", [] {}},
      {"a piece switched off", [&] { piece(0)->SetActive(false); }},
      {"switched on again", [&] { piece(0)->SetActive(true); }},
      {"a piece added", [&] { fling(GameObject::Create("Late", root)->AddComponent<Rigidbody>()); }},
      {"a body put on a piece's child", [&] { fling(GameObject::Create("Deep", piece(1)->transform())->AddComponent<Rigidbody>()); }},
      {"a piece's body destroyed", [&] { DestroyImmediate(piece(2)->GetComponent<Rigidbody>()); }},
      {"a piece taken out of the wreck", [&] {
         // Kept before the move, because afterwards index 1 belongs to another child of the wreck.
         loose = piece(1);
         loose->transform()->SetParent(nullptr, true);
       }},
      {"the piece's child switched off", [&] { loose->transform()->GetChild(0)->gameObject()->SetActive(false); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    // Where a fresh walk says the wreck's flown bodies are, and every body anywhere.
    std::set<Rigidbody*> flown;
    // Leaves out inactive bodies, which the wreck must not fly, while the list of positions below
    // includes them so that a wrong movement of theirs is seen. Both are taken before the step, as
    // the state the wreck has to notice.
    for (Rigidbody* body : wreck->gameObject()->GetComponentsInChildren<Rigidbody>(false)) flown.insert(body);
    std::vector<std::pair<Rigidbody*, Vector3>> before;
    for (Rigidbody* body : FindObjectsOfType<Rigidbody>(true)) before.emplace_back(body, body->transform()->localPosition());
    runtime.Step(0.03);  // at least one fixed step
    for (const auto& [body, at] : before) {
      if (body->isKinematic()) continue;
      const bool moved = body->transform()->localPosition() != at;
      // Checks both directions: a body in the wreck's active tree must move, and one that is
      // switched off or taken out must stay where it is.
      EXPECT_EQ(moved, flown.count(body) > 0) << body->gameObject()->name();
    }
  }
}

TEST(AerialExplosionTest, AnExplosionTheSceneRemovedFirstIsNotRemovedTwice) {
  Runtime runtime;
  GameObject* boom = GameObject::Create("Boom");
  auto* explosion = boom->AddComponent<AerialExplosion>();
  explosion->Explosion();
  Ref<GameObject> ref(boom);
  runtime.Step(4.0);
  // Still there after 4 s; the next steps bring it to 5.1 s and give a delayed removal a frame to
  // happen in.
  EXPECT_TRUE(ref.IsAlive());
  runtime.Step(1.1);
  runtime.Step(0.0);
  EXPECT_FALSE(ref.IsAlive());

  GameObject* other = GameObject::Create("Other");
  other->AddComponent<AerialExplosion>()->Explosion();
  // Removed while its timed removal is still pending, so the long step after it runs past a
  // deadline whose object no longer exists.
  DestroyImmediate(other);
  runtime.Step(6.0);  // nothing left to remove, nothing breaks
}

TEST(AlbedoBakerTest, HeadlessABakeChecksItsParamsAndSaysOnceThatNothingWasDrawn) {
  // Routes log messages to the console, where the capture can see them. The logger is
  // process-wide, so it is taken out again at the end of the test.
  Logger::Install(std::make_shared<ConsoleLogger>());
  ScopedConsoleCapture console;
  AircraftAlbedoBaker::Params p;
  AircraftAlbedoBaker::BakeAlbedo(p);
  EXPECT_TRUE(console.Contains("A target RenderTexture must be provided!"));
  p.Target = std::make_shared<RenderTexture>(64, 64, 0);
  p.Albedo = std::make_shared<Texture2D>(64, 64);
  auto said = [&] {
    int n = 0;
    for (const auto& line : console.Lines()) n += line.text.find("No graphics device") != std::string::npos ? 1 : 0;
    return n;
  };
  // Said once per process (an earlier test's bake may have said it).
  AircraftAlbedoBaker::BakeAlbedo(p);
  // May be 0 or 1, depending on whether an earlier test baked first. What counts is that the next
  // bake adds no further line.
  const int first = said();
  EXPECT_LE(first, 1);
  AircraftAlbedoBaker::BakeAlbedo(p);
  EXPECT_EQ(said(), first);
  // What would have run: the atlas, no decal draws, the pass over the target.
  int draws = 0;
  for (const auto& c : AircraftAlbedoBaker::LastCommands().commands()) draws += c.kind == CommandBuffer::Kind::DrawProcedural;
  EXPECT_EQ(draws, 1);
  Logger::Install(nullptr);
}

TEST(PaintjobTest, TheCatalogueRefusesUnknownAndRepeatedIdsAndAPatternlessJobTintsWhite) {
  AircraftPaintjobsCollection paintjobs;
  paintjobs.aircraftPainjobs = {{"stripes", 0.6f, std::make_shared<Texture2D>(4, 4)}, {"plain", 0.3f, nullptr}};
  paintjobs.Initialize();
  EXPECT_EQ(paintjobs.GetPaintjobById("plain").painjobStrength, 0.3f);
  EXPECT_THROW(paintjobs.GetPaintjobById("camo"), std::out_of_range);
  paintjobs.aircraftPainjobs.push_back({"plain", 1.0f, nullptr});
  // The failed call leaves the list itself as it was, so entry 1 is still the first plain job of
  // strength 0.3 when it is used further down.
  EXPECT_THROW(paintjobs.Initialize(), std::invalid_argument);

  Runtime runtime;
  GameObject* pivot = GameObject::Create("Pivot");
  auto* mesh = GameObject::Create("Mesh", pivot->transform())->AddComponent<MeshRenderer>();
  auto* presentation = pivot->AddComponent<PresentationAircraftVisualsController>();
  presentation->aircraftModelPivot = pivot->transform();
  // Follows the creation of the mesh, so the renderer below the pivot is there when the controller
  // is set up.
  presentation->Setup();
  presentation->SetPaintjobData(paintjobs.aircraftPainjobs[1]);
  MaterialPropertyBlock block;
  mesh->GetPropertyBlock(block);
  // A job without a pattern has to bind a white texture, yet its strength of 0.3 is passed on
  // unchanged.
  EXPECT_EQ(block.GetTexture("_Paintjob"), Texture2D::whiteTexture());
  EXPECT_EQ(block.GetFloat("_PaintjobStr"), 0.3f);
}

TEST(ExplosionEffectDataTest, TheRecordReadsItsConfigurationAndPicksAListedExplosion) {
  ExplosionEffectData data;
  EXPECT_TRUE(data.LoadFrom(OrderedJson::parse(R"({"Explosion": {"ExplosionPiecesForce": 50}})")));
  EXPECT_EQ(data.ExplosionPiecesForce(), 50.0f);
  EXPECT_EQ(data.ExplosionPiecesTorque(), ExplosionConfig{}.ExplosionPiecesTorque);
  // With no explosion listed the pick yields an empty name instead of failing.
  EXPECT_EQ(data.GetRandomExplosionPrefab(), "");
  data.explosionPrefabs = {"A", "B"};
  std::set<std::string> picked;
  // If both names are equally likely, 64 picks miss one of them with a chance of about 1 in 2^63,
  // so the test is random but in practice does not fluctuate.
  for (int i = 0; i < 64; ++i) picked.insert(data.GetRandomExplosionPrefab());
  EXPECT_EQ(picked, (std::set<std::string>{"A", "B"}));
}

TEST(AnimatedTextureUVsTest, AFourByTwoSheetRunsItsRowsFromTheTopAndRepeats) {
  Runtime runtime;
  GameObject* quad = GameObject::Create("Flame");
  auto material = std::make_shared<Material>("Particles/Flame");
  quad->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  auto* sheet = quad->AddComponent<AnimatedTextureUVs>();
  sheet->uvTieX = 4;
  sheet->uvTieY = 2;
  sheet->fps = 10;
  // Has to follow the tiling, because it works out the frame size from it, here 0.25 by 0.5, and
  // also finds the renderer that Render needs.
  sheet->Refresh();
  // The first four frames have a vertical offset of 0.5, the upper row, and the last four have 0.
  const Vector2 frames[] = {{0, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {0, 0}, {0.25f, 0}, {0.5f, 0}, {0.75f, 0}};
  // A step of no length runs the first update at time 0, so frame 0 is already on the material
  // when the loop begins.
  runtime.Step(0.0);
  for (int cycle = 0; cycle < 2; ++cycle)
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(material->GetTextureOffset("_MainTex"), frames[i]) << "cycle " << cycle << " frame " << i;
      EXPECT_EQ(material->GetTextureScale("_MainTex"), Vector2(0.25f, 0.5f));
      // At 10 frames a second this moves on by one frame, after the check. The second cycle begins
      // at 0.8 s, where index 8 wraps to 0.
      runtime.Step(0.1);
    }
}

TEST(WaterSystemTest, TheSeaFollowsThePlayerHorizontallyAtHeightZero) {
  Runtime runtime;
  GameObject* jet = GameObject::Create("Jet");
  jet->AddComponent<PlayerJetComponent>();
  jet->transform()->SetPosition({100, 400, -50});
  GameObject* sea = GameObject::Create("Sea");
  sea->AddComponent<WaterSystem>();
  // One step has to run both Start, which finds the jet, and Update, which moves the sea. The
  // jet's height of 400 must not carry over.
  runtime.Step(kFrame);
  EXPECT_EQ(sea->transform()->position(), Vector3(100, 0, -50));
  // With the jet gone the reference reads as null, so the sea keeps its last place instead of
  // jumping to the origin.
  DestroyImmediate(jet);
  runtime.Step(kFrame);
  EXPECT_EQ(sea->transform()->position(), Vector3(100, 0, -50));
}

}  // namespace
}  // namespace cv
