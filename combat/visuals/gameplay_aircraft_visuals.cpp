/*
 * Builds the slots, effects and moving parts of an aircraft model, drives them from the values the
 * jet systems pass in, and finds aircraft records by id or at random. Setup has to come first: it
 * fills the slot lists, spawns effects under those slots and gathers the level-of-detail parts
 * that the update calls walk. Control surfaces go through MovePiece, which eases a piece toward
 * its target and shares the step between the levels' copies. The update calls check each Ref
 * before use, so a part that is gone is skipped.
 */
#include "combat/visuals/gameplay_aircraft_visuals.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "combat/visuals/aircraft_paintjobs.h"
#include "combat/visuals/catalogue_index.h"

#include "platform/scene/templates.h"
#include "platform/scene/time.h"

namespace cv {

namespace {
// An unset container gives an empty list, and with it no effects of that kind. The index in the
// list is what the port and gun counters later select.
std::vector<Ref<Transform>> Slots(const Ref<GameplayAircraftVisualContainer>& container) {
  std::vector<Ref<Transform>> out;
  if (container)
    for (Transform* t : container->GetChildrenTransforms()) out.emplace_back(t);
  return out;
}
}  // namespace

// Order matters here: the slot lists are read first because the afterburners, muzzle flashes and
// brake particles are spawned as children of those slots.
void GameplayAircraftVisualsController::Setup(GameObject* collisionEntity) {
  if (jetCollisionReference) jetCollisionReference->owner = collisionEntity;
  materialPropertyBlock.Clear();
  missilePorts = Slots(missilePortsContainer);
  afterburners = Slots(afterburnerContainer);
  gunPorts = Slots(gunPortsContainer);
  breakTransforms = Slots(breakParticlesContainer);

  trailRenderers.clear();
  if (!trailParticlePrefab.empty())
    for (const Ref<Transform>& anchor : trails)
      if (auto* trail = Templates::Instantiate<TrailRenderer>(trailParticlePrefab, anchor.Get())) trailRenderers.emplace_back(trail);

  afterburnerEffects.clear();
  if (!afterBurnerPrefab.empty())
    for (const Ref<Transform>& slot : afterburners)
      if (auto* effect = Templates::Instantiate<AfterburnerEffect>(afterBurnerPrefab, slot.Get())) {
        effect->Setup();
        afterburnerEffects.emplace_back(effect);
      }

  muzzleFlashVisuals.clear();
  for (const Ref<Transform>& port : gunPorts) {
    MuzzleFlashVisual* flash = nullptr;
    if (!muzzleFlashParticlePrefab.empty()) flash = Templates::Instantiate<MuzzleFlashVisual>(muzzleFlashParticlePrefab, port.Get());
    // Each gun port gets a flash, a bare one if the template is unnamed or cannot be made, so that
    // muzzleFlashVisuals and gunPorts keep matching indices. NextGunSlotTransform uses one index
    // for both.
    if (!flash) flash = GameObject::Create("MuzzleFlash", port.Get())->AddComponent<MuzzleFlashVisual>();
    flash->gameObject()->SetActive(false);
    muzzleFlashVisuals.emplace_back(flash);
  }

  breakParticles.clear();
  if (!breakParticlePrefab.empty())
    for (const Ref<Transform>& slot : breakTransforms)
      if (GameObject* brake = Templates::Instantiate(breakParticlePrefab, slot.Get())) {
        // Off until UpdateBreak reports braking.
        brake->SetActive(false);
        breakParticles.emplace_back(brake);
      }

  // Without the editor component the controller keeps the jetAnimationData it already has.
  if (auto* editor = GetComponent<GameplayAircraftEditorVisuals>()) jetAnimationData = editor->jetAnimationData;

  jetLodGroup = Ref<LODGroup>();
  jetLods.clear();
  lodJetParts.clear();
  if (Transform* container = jetModelContainer.Get()) {
    auto groups = container->gameObject()->GetComponentsInChildren<LODGroup>(true);
    if (!groups.empty()) {
      // Only the first group found is used, and parts are sought beneath its node; a LodJetParts
      // elsewhere in the model is not moved.
      jetLodGroup = groups.front();
      jetLods = groups.front()->GetLODs();
      for (LodJetParts* parts : groups.front()->gameObject()->GetComponentsInChildren<LodJetParts>(true))
        lodJetParts.emplace_back(parts);
    }
  }
  // Set even when no group was found: the part list is then empty and the updates have nothing to
  // move.
  lodPartsBuilt_ = true;
}

namespace {

// Compares bytes instead of values: 0.0 and -0.0 differ, while a NaN equals one with the same
// bits. A difference merely costs a recalculation, so a cached result is never reused for inputs
// that are not identical.
template <typename T>
bool SamePieceBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// Remembers the last target, so a surface held at one deflection does not rebuild its quaternion
// each frame. The memo is written from a const method, so calls on the same piece must not run on
// several threads at once.
Quaternion RotatablePiece::Turned(float degrees, const Vector3& axis) const {
  TurnedMemo& m = turned_;
  if (!m.known || !SamePieceBits(m.degrees, degrees) || !SamePieceBits(m.axis, axis) ||
      !SamePieceBits(m.rest, defaultRotation)) {
    m.known = true;
    m.degrees = degrees;
    m.axis = axis;
    m.rest = defaultRotation;
    // The rest rotation stands on the left, so the axis is taken in the frame of the resting
    // piece, not in that of its parent.
    m.turned = defaultRotation * Quaternion::AngleAxis(degrees, axis);
  }
  return m.turned;
}

namespace {

// Every level of detail has its own copy of a piece. The copies start at the
// same rotation and rest and are given the same turns, so each frame they
// take the same step: the first copy's step, kept here, serves the others.
// The step is reused only for bit-identical inputs, so every copy ends
// exactly where its own sum would have put it.
struct PieceStepMemo {
  // False forces the first copy to calculate; the fields below mean nothing until then.
  bool known = false;
  Quaternion from, rest;
  float degrees = 0.0f, fraction = 0.0f;
  Vector3 axis;
  Quaternion step;
};

// Towards the piece's rest rotation turned by angle x input about the axis,
// a fixed fraction of the way per frame.
void MovePiece(const RotatablePiece& p, float input, float angle, const Vector3& axis, float fraction,
               PieceStepMemo& twin) {
  // A disabled or missing piece returns before touching the memo, so the copy in the next level
  // can still fill or reuse it.
  if (!p.enabled) return;
  Transform* t = p.piece.Get();
  if (!t) return;
  // The input scales the full angle: 30 degrees with an input of -0.5 gives a target of -15
  // degrees from rest.
  const float degrees = angle * input;
  const Quaternion from = t->localRotation();
  // A frame longer than the delay yields more than 1, which is cut to exactly the whole way.
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  if (!twin.known || !SamePieceBits(twin.from, from) || !SamePieceBits(twin.rest, p.defaultRotation) ||
      !SamePieceBits(twin.degrees, degrees) || !SamePieceBits(twin.axis, axis) || !SamePieceBits(twin.fraction, f)) {
    twin.known = true;
    twin.from = from;
    twin.rest = p.defaultRotation;
    twin.degrees = degrees;
    twin.axis = axis;
    twin.fraction = f;
    // Starts from the current rotation, so the piece slows as it nears the target: at a fraction
    // of 0.25 roughly 75 % of the way remains after one frame and 56 % after two.
    twin.step = Quaternion::Lerp(from, p.Turned(degrees, axis), f);
  }
  t->SetLocalRotation(twin.step);
}

// A 0.02 s frame with a delay of 0.1 s covers a fifth of the remaining way. A delay of zero or
// less snaps to the target and avoids the division.
float Fraction(const JetAnimationData& d) { return d.delay > 0.0f ? Time::deltaTime() / d.delay : 1.0f; }

}  // namespace

void GameplayAircraftVisualsController::UpdateFlaps(float flapLeftRotation, float flapRightRotation) {
  if (!lodPartsBuilt_) return;
  const float f = Fraction(jetAnimationData);
  // The memos live for one call, as a step is only good for this frame. Left and right have their
  // own, otherwise each would overwrite the other's step and no level could reuse it.
  PieceStepMemo left, right;
  for (const auto& ref : lodJetParts)
    if (LodJetParts* parts = ref.Get()) {
      MovePiece(parts->flapLeft, flapLeftRotation, jetAnimationData.flapAngle, Vector3::right(), f, left);
      MovePiece(parts->flapRight, flapRightRotation, jetAnimationData.flapAngle, Vector3::right(), f, right);
    }
}

void GameplayAircraftVisualsController::UpdateElevators(float elevatorRotation) {
  const float f = Fraction(jetAnimationData);
  // Both sides get the same input, yet their rest and current rotations may differ, so each keeps
  // its own step.
  PieceStepMemo left, right;
  for (const auto& ref : lodJetParts)
    if (LodJetParts* parts = ref.Get()) {
      MovePiece(parts->elevatorLeft, elevatorRotation, jetAnimationData.elevatorAngle, Vector3::right(), f, left);
      MovePiece(parts->elevatorRight, elevatorRotation, jetAnimationData.elevatorAngle, Vector3::right(), f, right);
    }
}

void GameplayAircraftVisualsController::UpdateRudder(float rudderRotation) {
  const float f = Fraction(jetAnimationData);
  // One step kept per rudder of a level; rudders past these take their own.
  PieceStepMemo twins[4];
  PieceStepMemo spare;
  for (const auto& ref : lodJetParts)
    if (LodJetParts* parts = ref.Get())
      for (std::size_t i = 0; i < parts->rudders.size(); ++i) {
        // The spare is wiped at each use, so a fifth rudder (index 4) calculates afresh instead of
        // comparing with another rudder's step.
        PieceStepMemo& twin = i < std::size(twins) ? twins[i] : (spare = PieceStepMemo{});
        MovePiece(parts->rudders[i], rudderRotation, jetAnimationData.rudderAngle, Vector3::forward(), f, twin);
      }
}

// The wings sweep in mirrored directions, ten times slower than the surfaces.
void GameplayAircraftVisualsController::UpdateWingRotators(float speedIntensity) {
  // With no delay the surfaces snap, but the wings still take just a tenth of the remaining way
  // per frame.
  const float f = Fraction(jetAnimationData) * 0.1f;
  PieceStepMemo left, right;
  for (const auto& ref : lodJetParts)
    if (LodJetParts* parts = ref.Get()) {
      // Input and angle are the same on both sides; the opposite axes alone make the sweep
      // mirrored.
      MovePiece(parts->wingRotatorLeft, speedIntensity, jetAnimationData.wingRotatorMaxAngle, Vector3::back(), f, left);
      MovePiece(parts->wingRotatorRight, speedIntensity, jetAnimationData.wingRotatorMaxAngle, Vector3::forward(), f,
                right);
    }
}

void GameplayAircraftVisualsController::UpdateAfterBurn(float intensity) {
  for (const auto& effect : afterburnerEffects)
    if (AfterburnerEffect* e = effect.Get()) e->SetAfterburnerIntensity(intensity);
  for (const auto& ref : lodJetParts) {
    LodJetParts* parts = ref.Get();
    if (!parts || !parts->turbines.enabled) continue;
    // The curve's value replaces the X and Z scale outright and is not multiplied with the
    // authored one; Y is kept.
    const float scale = parts->turbines.scaleCurve.Evaluate(intensity);
    // Without Pieces(): it builds a list every frame.
    for (const Ref<Transform>* piece : {&parts->turbines.piece1, &parts->turbines.piece2})
      if (Transform* nozzle = piece->Get()) nozzle->SetLocalScale({scale, nozzle->localScale().y, scale});
  }
}

void GameplayAircraftVisualsController::UpdateThrustChange(float currentThrust, float thrustChangeSpeed) {
  for (const auto& effect : afterburnerEffects)
    if (AfterburnerEffect* e = effect.Get()) e->SetThickSmoke(currentThrust, thrustChangeSpeed);
}

void GameplayAircraftVisualsController::UpdateBreak(bool isBreaking) {
  for (const auto& brake : breakParticles)
    if (GameObject* b = brake.Get()) b->SetActive(isBreaking);
  // Braking also switches the thin smoke of the afterburners, so a model without brake particles
  // can still show it.
  for (const auto& effect : afterburnerEffects)
    if (AfterburnerEffect* e = effect.Get()) e->SetThinSmoke(isBreaking);
}

void GameplayAircraftVisualsController::PlayFlareVfx() {
  if (ParticleSystem* flares = flareParticleSystem.Get()) flares->Play(true);
}

void GameplayAircraftVisualsController::SetTrails(const TrailGradient& gradient) {
  for (const auto& ref : trailRenderers)
    if (TrailRenderer* trail = ref.Get()) {
      trail->startColor = gradient.start;
      trail->endColor = gradient.end;
    }
}

void GameplayAircraftVisualsController::SetDamageEffectVfx(bool state) {
  if (ParticleSystem* aura = enhancementDamageEffect.Get()) aura->gameObject()->SetActive(state);
  // Damage and heal write the same trail colours, so the latest call decides what the trails show.
  SetTrails(state ? dmgTrailColour : defaultTrailColour);
}

void GameplayAircraftVisualsController::SetHealEffectVfx(bool state) {
  if (ParticleSystem* aura = enhancementHealEffect.Get()) aura->gameObject()->SetActive(state);
  SetTrails(state ? healTrailColour : defaultTrailColour);
}

void GameplayAircraftVisualsController::SetShieldEffectVfx(bool state) {
  // The shield fades instead of switching at once, and leaves the trail colours alone.
  if (VFXMeshGroupFader* shield = shieldEffect.Get()) shield->SetActiveWithFade(state);
}

void GameplayAircraftVisualsController::SetPauseParticles(bool pause) {
  for (const auto& effect : afterburnerEffects)
    if (AfterburnerEffect* e = effect.Get()) e->SetPause(pause);
}

void GameplayAircraftVisualsController::SetPaintjobData(const AircraftPaintjobData& paintjobData) {
  ApplyPaintjob(materialPropertyBlock, paintjobData);
  // All levels are tinted, not just the visible one, so the pattern stays when the level of detail
  // changes.
  for (const LOD& lod : jetLods)
    for (const auto& r : lod.renderers)
      if (Renderer* renderer = r.Get()) renderer->SetPropertyBlock(materialPropertyBlock);
}

// Templates are expected to have at least one port of each kind; one without
// gets no slot rather than a division by zero.
Transform* GameplayAircraftVisualsController::NextMissilePortTransform(std::int32_t missileCount) {
  if (missilePorts.empty()) return nullptr;
  const auto n = static_cast<std::int32_t>(missilePorts.size());
  // In C++ the remainder keeps the sign of the count, so n is added and the remainder taken again.
  // With 4 ports, 5 gives port 1 and -1 gives port 3.
  return missilePorts[static_cast<std::size_t>(((missileCount % n) + n) % n)].Get();
}

// More than a lookup: each call also fires the port's muzzle flash, so ask once per shot and keep
// the result.
Transform* GameplayAircraftVisualsController::NextGunSlotTransform(std::int32_t bulletCount) {
  if (gunPorts.empty()) return nullptr;
  const auto n = static_cast<std::int32_t>(gunPorts.size());
  const auto i = static_cast<std::size_t>(((bulletCount % n) + n) % n);
  if (i < muzzleFlashVisuals.size() && muzzleFlashVisuals[i]) muzzleFlashVisuals[i]->Flash();
  return gunPorts[i].Get();
}

void AircraftPrefabsCollection::Initialize() {
  // The lookup stores list positions; run this again after aircraftPrefabs changes.
  aircraftPrefabsDictionary_ = IndexById(aircraftPrefabs, [](const AircraftPrefabData& p) { return p.aircraftPrefabDataId; });
  random_.seed(std::random_device{}());
}

const AircraftPrefabData& AircraftPrefabsCollection::GetAircraftTypeById(std::string_view id) const {
  auto it = aircraftPrefabsDictionary_.find(std::string(id));
  // The reference points into the list or at fallbackData, so it must not be kept across a change
  // to aircraftPrefabs.
  return it == aircraftPrefabsDictionary_.end() ? fallbackData : aircraftPrefabs[it->second];
}

const AircraftPrefabData& AircraftPrefabsCollection::GetRandomAircraft() {
  // An empty list gives the fallback instead of throwing, and keeps size() - 1 below from
  // wrapping.
  if (aircraftPrefabs.empty()) return fallbackData;
  std::uniform_int_distribution<std::size_t> pick(0, aircraftPrefabs.size() - 1);
  return aircraftPrefabs[pick(random_)];
}

}  // namespace cv
