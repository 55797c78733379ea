#include "combat/visuals/gameplay_aircraft_visuals.h"

#include <stdexcept>

#include "platform/scene/templates.h"
#include "platform/scene/time.h"

namespace cv {

namespace {
std::vector<Ref<Transform>> Slots(const Ref<GameplayAircraftVisualContainer>& container) {
  std::vector<Ref<Transform>> out;
  if (container)
    for (Transform* t : container->GetChildrenTransforms()) out.emplace_back(t);
  return out;
}
}  // namespace

void MuzzleFlashVisual::Flash() {
  Vector3 euler = transform()->eulerAngles();
  euler.z += 30.0f;
  transform()->SetEulerAngles(euler);
  flashTimer = FlashDuration;
  gameObject()->SetActive(true);
}

void MuzzleFlashVisual::Update() {
  flashTimer -= Time::deltaTime();
  if (flashTimer <= 0.0f) gameObject()->SetActive(false);
}

void GameplayAircraftVisualsController::Setup(GameObject* collisionEntity) {
  if (jetCollisionReference) jetCollisionReference->owner = collisionEntity;
  missilePorts = Slots(missilePortsContainer);
  afterburners = Slots(afterburnerContainer);
  gunPorts = Slots(gunPortsContainer);
  breakTransforms = Slots(breakParticlesContainer);
  muzzleFlashVisuals.clear();
  for (const Ref<Transform>& port : gunPorts) {
    MuzzleFlashVisual* flash = nullptr;
    if (!muzzleFlashParticlePrefab.empty()) flash = Templates::Instantiate<MuzzleFlashVisual>(muzzleFlashParticlePrefab, port.Get());
    if (!flash) flash = GameObject::Create("MuzzleFlash", port.Get())->AddComponent<MuzzleFlashVisual>();
    flash->gameObject()->SetActive(false);
    muzzleFlashVisuals.emplace_back(flash);
  }
}

// Templates are expected to have at least one port of each kind; one without
// gets no slot rather than a division by zero.
Transform* GameplayAircraftVisualsController::NextMissilePortTransform(std::int32_t missileCount) {
  if (missilePorts.empty()) return nullptr;
  const auto n = static_cast<std::int32_t>(missilePorts.size());
  return missilePorts[static_cast<std::size_t>(((missileCount % n) + n) % n)].Get();
}

Transform* GameplayAircraftVisualsController::NextGunSlotTransform(std::int32_t bulletCount) {
  if (gunPorts.empty()) return nullptr;
  const auto n = static_cast<std::int32_t>(gunPorts.size());
  const auto i = static_cast<std::size_t>(((bulletCount % n) + n) % n);
  if (i < muzzleFlashVisuals.size() && muzzleFlashVisuals[i]) muzzleFlashVisuals[i]->Flash();
  return gunPorts[i].Get();
}

void AircraftPrefabsCollection::Initialize() {
  std::unordered_map<std::string, std::size_t> dictionary;
  for (std::size_t i = 0; i < aircraftPrefabs.size(); ++i) {
    if (!dictionary.emplace(aircraftPrefabs[i].aircraftPrefabDataId, i).second)
      throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                  aircraftPrefabs[i].aircraftPrefabDataId);
  }
  aircraftPrefabsDictionary_ = std::move(dictionary);
  random_.seed(std::random_device{}());
}

const AircraftPrefabData& AircraftPrefabsCollection::GetAircraftTypeById(std::string_view id) const {
  auto it = aircraftPrefabsDictionary_.find(std::string(id));
  return it == aircraftPrefabsDictionary_.end() ? fallbackData : aircraftPrefabs[it->second];
}

const AircraftPrefabData& AircraftPrefabsCollection::GetRandomAircraft() {
  if (aircraftPrefabs.empty()) return fallbackData;
  std::uniform_int_distribution<std::size_t> pick(0, aircraftPrefabs.size() - 1);
  return aircraftPrefabs[pick(random_)];
}

}  // namespace cv
