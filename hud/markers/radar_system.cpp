/*
 * Draws the HUD radar: it keeps one pooled pin for each known RadarEntity and zooms so that the
 * nearest followed objects stay inside. Setup picks the mask and the map and belongs before Start,
 * which makes the pool and subscribes to new entities. HandleCreated pairs an entity with a pin
 * and ReleasePin undoes that, both through entities and tokens_, which share the pin as key.
 * Update centres the display, moves the pins and then settles the scale that the next Update will
 * place them with.
 */
#include "hud/markers/radar_system.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "shell/log/logger.h"
#include "platform/math/mathf.h"
#include "platform/render/camera.h"
#include "platform/scene/time.h"

namespace cv {

namespace {
Quaternion AboutNormal(float degrees) { return Quaternion::Euler(0.0f, 0.0f, degrees); }
float CameraYaw(const Camera* camera) { return camera->transform()->eulerAngles().y; }
}  // namespace

void RadarPin::Setup(Team teamType, RadarEntity* entity, float scale, bool follow) {
  followPin = follow;
  UpdatePin(entity, scale);
  if (Image* picture = image.Get()) {
    picture->SetSprite(entity->GetSprite(teamType));
    picture->SetNativeSize();
  }
}

// World x and z become radar x and y, so height is dropped: an object at (100, 50, 200) with scale
// 0.1 gets its pin at (10, 20, 0).
void RadarPin::UpdatePin(const RadarEntity* entity, float scale) {
  const Vector3 p = entity->transform()->position();
  transform()->SetLocalPosition(Vector3(p.x, p.z, 0.0f) * scale);
  if (entity->directional) {
    const Quaternion heading = entity->transform()->rotation();
    // The flag covers the first call, when headingFrom_ holds no object's rotation yet. A pin
    // reused from the pool may still carry an earlier object's pair, which stays right because the
    // turn depends on the rotation alone.
    if (!headingKnown_ || std::memcmp(&heading, &headingFrom_, sizeof heading) != 0) {
      headingKnown_ = true;
      headingFrom_ = heading;
      headingTurn_ = AboutNormal(-heading.eulerAngles().y);
    }
    transform()->SetLocalRotation(headingTurn_);
  } else {
    // World rotation, not local as above, keeps this icon upright however the nodes over it turn.
    transform()->SetRotation(Quaternion::identity());
  }
}

void RadarSystem::Setup(TeamComponent* playerTeam, Camera* camera, RadarType type, const std::string& mapTextureId) {
  playerTeamComponent = playerTeam;
  playerCamera = camera;
  radarType = type;
  scale = data ? data->Scale().Max : 1.0f;

  RadarMask* masks[] = {dynamicOrientationMask.Get(), fixedOrientationMask.Get(), fullMapMask.Get()};
  const RadarMaskSetting* settings[] = {&dynamicMaskSetting, &fixedMaskSetting, &fullMapSetting};
  // The type is the index, so both tables must follow the order of RadarType's values; a value
  // outside 0 to 2 takes the nearest end.
  const int current = std::clamp(static_cast<int>(type), 0, 2);
  for (int k = 0; k < 3; ++k)
    if (masks[k]) masks[k]->gameObject()->SetActive(k == current);
  radarMask = masks[current];
  radarMaskSetting = settings[current];
  if (Image* frame = radarMaskImage.Get()) {
    frame->SetSprite(radarMaskSetting->maskTexture);
    frame->SetColor(radarMaskSetting->maskColor);
  }

  // Dropped before the lookup so that an unknown id leaves no map from an earlier Setup. The mask,
  // team and camera have already been replaced when the throw comes.
  mapData.reset();
  if (mapTexturesData) {
    const auto& maps = mapTexturesData->MapTexturesDictionary();
    if (auto found = maps.find(mapTextureId); found != maps.end()) mapData = found->second;
  }
  // The id comes from the screen's code, never from outside: a wrong one is
  // the caller's fault.
  if (!mapData) throw std::invalid_argument("[RadarSystem] Unknown map " + mapTextureId);
  if (RadarMask* mask = radarMask.Get()) {
    if (RectTransform* map = mask->backgroundMap.Get()) map->SetSizeDelta({mapData->Size, mapData->Size});
    if (Image* picture = mask->backgroundMapImage.Get()) {
      picture->transform()->SetLocalPosition({mapData->Offset.x, mapData->Offset.y, 0.0f});
      picture->SetSprite(mapData->MapTexture);
    }
    const RectTransform* rect = mask->GetComponent<RectTransform>();
    // Fits the whole map into the mask's width: 200 wide over a Size of 4000 gives 0.05. A missing
    // rect or a Size of zero gives 1.
    fixedScale = rect && mapData->Size > 0.0f ? rect->rect().width / mapData->Size : 1.0f;
  }
}

void RadarSystem::Start() {
  started_ = true;
  // The pool comes first because HandleCreated does nothing without it. Subscribing and then
  // walking the existing entities may name one twice, and HandleCreated ignores the repeat.
  pinPool = std::make_shared<PoolFactory::Pool<RadarPin>>(PoolFactory::TemplatePool<RadarPin>(pinPrefab.Get(), PinPoolSize));
  createToken_ = RadarEntity::OnCreate().Add([this](RadarEntity* entity) { HandleCreated(entity); });
  for (RadarEntity* entity : ComponentsContainer<RadarEntity>::Iterate())
    if (entity->initialized) HandleCreated(entity);
}

void RadarSystem::OnEnable() {
  if (Button* b = button.Get()) clickToken_ = b->onClick.AddListener([this] { OnClick.Raise(); });
}

void RadarSystem::OnDisable() {
  if (Button* b = button.Get(); b && clickToken_) b->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

void RadarSystem::HandleCreated(RadarEntity* entity) {
  if (!entity || !pinPool) return;
  for (const auto& [pin, known] : entities)
    if (known.Get() == entity) return;
  Ref<RadarPin> pinRef = pinPool->Get();
  RadarPin* pin = pinRef.Get();
  if (!pin) return;
  if (RadarMask* mask = radarMask.Get(); mask && mask->display)
    pin->transform()->SetParent(mask->display->transform(), false);
  pin->transform()->SetLocalScale({entity->scale, entity->scale, 0.0f});
  pin->gameObject()->SetActive(entity->isActiveAndEnabled());
  pin->Setup(ViewerTeam(), entity, scale, entity->follow);

  Ref<RadarPin> weakPin(pin);
  EntityTokens t;
  t.entity = entity;
  t.show = entity->OnShow.Add([weakPin] {
    if (RadarPin* p = weakPin.Get()) p->Show();
  });
  t.hide = entity->OnHide.Add([weakPin] {
    if (RadarPin* p = weakPin.Get()) p->Hide();
  });
  t.remove = entity->OnRemove.Add([this, pin] { ReleasePin(pin); });
  tokens_[pin] = t;
  entities[pin] = entity;
}

// The lookup makes a second release of the same pin a no-op, so the pool never gets it twice. The
// handlers must go before the pin returns to the pool, or the old object would show and hide a pin
// that now serves another.
void RadarSystem::ReleasePin(RadarPin* pin) {
  auto found = entities.find(pin);
  if (found == entities.end()) return;
  entities.erase(found);
  if (auto t = tokens_.find(pin); t != tokens_.end()) {
    if (RadarEntity* e = t->second.entity.Get()) {
      e->OnShow.Remove(t->second.show);
      e->OnHide.Remove(t->second.hide);
      e->OnRemove.Remove(t->second.remove);
    }
    tokens_.erase(t);
  }
  if (pinPool) pinPool->Release(Ref<RadarPin>(pin));
}

void RadarSystem::Update() {
  Camera* camera = playerCamera.Get();
  RadarMask* mask = radarMask.Get();
  if (!camera || !mask) return;
  const Vector3 eye = camera->transform()->position();
  Vector2 c{eye.x, eye.z};
  if (radarType == RadarType::FullMap && mapData) c = mapData->Offset;
  const float yaw = CameraYaw(camera);

  if (RectTransform* d = mask->display.Get()) d->transform()->SetLocalPosition(Vector3(-c.x, -c.y, 0.0f) * scale);
  if (radarType == RadarType::DynamicOrientation)
    if (RectTransform* pivot = mask->maskPivot.Get()) pivot->SetLocalRotation(AboutNormal(yaw));
  if (RectTransform* arrow = mask->playerPivot.Get()) {
    arrow->SetLocalRotation(AboutNormal(-yaw));
    arrow->transform()->SetLocalPosition(Vector3(eye.x, eye.z, 0.0f) * scale);
  }

  distances.clear();
  for (auto& [pin, entityRef] : entities) {
    const RadarEntity* entity = entityRef.Get();
    if (!entity) continue;
    const Vector3 p = entity->transform()->position();
    if (pin->followPin) distances.push_back((Vector2(p.x, p.z) - c).magnitude());
    pin->UpdatePin(entity, scale);
  }
  std::sort(distances.begin(), distances.end());
  const FloatRange range = data ? data->Scale() : FloatRange{1.0f, 1.0f};
  // Index of the last object to keep inside. With PinsDesired 3 and distances 100, 200, 300 and
  // 900, k is 2 and reach is 300, so the target below is 200 / 600. With fewer objects the
  // farthest counts; with none, reach is infinite and the target falls to range.Min.
  const int k = std::min<int>(data ? data->PinsDesired() : 0, static_cast<int>(distances.size())) - 1;
  const float reach = k < 0 ? std::numeric_limits<float>::infinity() : distances[static_cast<std::size_t>(k)];

  if (RectTransform* grid = mask->grid.Get()) {
    const float g = Mathf::Lerp(gridScaleMin, gridScaleMax, Mathf::InverseLerp(range.Min, range.Max, scale));
    grid->SetLocalScale({g, g, 1.0f});
  }

  const float target = Mathf::Clamp(radarSize / (2.0f * reach), range.Min, range.Max);
  const float delay = data ? data->Delay() : 0.0f;
  // Each frame closes a share of the remaining gap: 0.02 s with a delay of 0.5 closes 4 percent. A
  // delay of zero jumps at once.
  const float fraction = delay > 0.0f ? Mathf::Clamp01(Time::deltaTime() / delay) : 1.0f;
  scale = radarType == RadarType::FullMap ? fixedScale : Mathf::Lerp(scale, target, fraction);

  const float f = camera->fieldOfView;
  if (Image* cone = mask->viewBackground.Get()) {
    cone->SetFillAmount(f / 90.0f);
    cone->transform()->SetLocalRotation(AboutNormal(90.0f - f));
  }
  if (RectTransform* right = mask->viewBoundRight.Get()) right->SetLocalRotation(AboutNormal(f));
  if (RectTransform* left = mask->viewBoundLeft.Get()) left->SetLocalRotation(AboutNormal(-f));

  if (mapData) {
    if (Image* picture = mask->backgroundMapImage.Get())
      picture->transform()->SetLocalPosition(Vector3(mapData->Offset.x, mapData->Offset.y, 0.0f) * scale);
    if (RectTransform* map = mask->backgroundMap.Get()) map->SetLocalScale({scale, scale, scale});
  }
}

void RadarSystem::OnDestroy() {
  // ReleasePin erases from entities, so the keys are copied first.
  std::vector<RadarPin*> pins;
  for (const auto& [pin, entity] : entities) pins.push_back(pin);
  for (RadarPin* pin : pins) ReleasePin(pin);
  if (pinPool) pinPool->Clear();
  if (createToken_) RadarEntity::OnCreate().Remove(createToken_);
  createToken_ = 0;
}

}  // namespace cv
