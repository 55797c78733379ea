/*
 * Ties scene components to colliders in a physics world. Attach builds a world collider from the
 * component's settings and its Transform, Sync and SyncPose later push what changed, and contacts
 * come back through the Relay to Deliver, which calls the handlers. A component is live while
 * physics_ and collider_ are set; Attach sets them together, and OnDisable and Detach clear them
 * together. The Rigidbody part moves only its Transform, so SweepTest syncs the colliders before
 * it asks the world.
 */
#include "platform/physics/collider_components.h"

#include "platform/scene/time.h"

#include "platform/core/console.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"

namespace cv {

// relay_ is left out of the list on purpose: its default initializer points it at the new
// component, so contacts of the copy never reach the source.
ColliderComponent::ColliderComponent(const ColliderComponent& other)
    : Component(other), isTrigger_(other.isTrigger_), isProbe_(other.isProbe_), posedByOwner_(other.posedByOwner_) {}

ColliderComponent::~ColliderComponent() { Detach(); }

// The listener's type is the test: a collider with another kind of listener, or with none, gives
// null.
ColliderComponent* ColliderComponent::Of(const Collider* collider) {
  const auto* relay = collider != nullptr ? dynamic_cast<const Relay*>(collider->Listener()) : nullptr;
  return relay != nullptr ? relay->owner : nullptr;
}

// The world is asked first, so a refusal leaves isTrigger_ matching the live collider. While not
// live the value is just stored, and Attach passes it on.
void ColliderComponent::SetIsTrigger(bool value) {
  if (collider_ != nullptr && !collider_->SetTrigger(value)) {
    Console::LogError("[Physics] A non-convex mesh collider cannot be a trigger");
    return;
  }
  isTrigger_ = value;
}

void ColliderComponent::SetIsProbe(bool value) {
  isProbe_ = value;
  if (collider_ != nullptr) collider_->SetProbe(value);
}

void ColliderComponent::SetPosedByOwner(bool value) {
  if (value == posedByOwner_) return;
  if (physics_ == nullptr) {
    posedByOwner_ = value;
    return;
  }
  // Re-registered on the walk or off it, current as it goes.
  Sync();
  // The flag must change between these two calls: Unregister still sees the value the component
  // was registered with, and Register sees the new one.
  physics_->Unregister(this);
  posedByOwner_ = value;
  physics_->Register(this);
}

// poseQueued_ keeps the component in the queue once, however often it is told. Calls while not
// live can be dropped because Attach reads the Transform itself.
void ColliderComponent::PoseChanged() {
  if (physics_ == nullptr || !posedByOwner_ || poseQueued_) return;
  poseQueued_ = true;
  physics_->queued_.push_back(this);
}

Rigidbody* ColliderComponent::attachedRigidbody() const {
  if (collider_ != nullptr) return body_.Get();
  return gameObject() != nullptr ? GetComponentInParent<Rigidbody>() : nullptr;
}

// Body 0 means none. A component that is not live needs nothing here, since Attach does its own
// lookup.
void ColliderComponent::RefreshBody() {
  if (collider_ == nullptr) return;
  body_ = GetComponentInParent<Rigidbody>();
  collider_->SetBody(body_ ? body_->BodyId() : 0);
}

void ColliderComponent::OnEnable() { Attach(); }

void ColliderComponent::Attach() {
  // Both OnEnable and ShapeChanged lead here, so a second call must not create a second collider.
  if (collider_ != nullptr) return;
  const ColliderShape shape = MakeShape();
  if (const auto* mesh = std::get_if<MeshShape>(&shape); mesh != nullptr && !mesh->mesh) return;  // none yet
  Physics* physics = Physics::Current();
  if (physics == nullptr) {
    Console::LogError("[Physics] No physics for the collider of " + name());
    return;
  }
  ColliderSettings settings;
  settings.isTrigger = isTrigger_;
  settings.probe = isProbe_;
  settings.listener = &relay_;
  settings.layer = gameObject()->layer();
  if (settings.layer < 0 || settings.layer >= PhysicsLayer::Count) settings.layer = PhysicsLayer::Default;
  settings.position = transform()->position();
  settings.rotation = transform()->rotation();
  settings.scale = transform()->lossyScale();
  // The body goes in with the settings, so the new collider never exists in the world without its
  // body.
  Rigidbody* body = GetComponentInParent<Rigidbody>();
  if (body != nullptr) settings.body = body->BodyId();
  collider_ = physics->World().CreateCollider(shape, settings);
  // physics_ is still null here, so the component counts as not live and a later ShapeChanged or
  // enable tries again.
  if (collider_ == nullptr) {
    Console::LogError("[Physics] The collider of " + name() + " was refused");
    return;
  }
  body_ = body;
  physics_ = physics;
  physics_->Register(this);
}

void ColliderComponent::OnDisable() {
  if (physics_ != nullptr) {
    // Unregister comes first, while the collider still exists. After a Detach physics_ is null,
    // and a world that is gone is not touched.
    physics_->Unregister(this);
    physics_->World().DestroyCollider(collider_);
  }
  physics_ = nullptr;
  collider_ = nullptr;
  body_ = nullptr;
}

// Unlike OnDisable, this leaves the world collider undestroyed and only drops the pointers to it.
void ColliderComponent::Detach() {
  if (physics_ != nullptr) physics_->Unregister(this);
  physics_ = nullptr;
  collider_ = nullptr;
  body_ = nullptr;
}

void ColliderComponent::ShapeChanged() {
  if (collider_ == nullptr) {
    if (isActiveAndEnabled()) Attach();  // e.g. a mesh given after the component woke
    return;
  }
  if (!collider_->SetShape(MakeShape())) Console::LogError("[Physics] The new shape of " + name() + " was refused");
}

void ColliderComponent::Sync() {
  if (collider_ == nullptr) return;
  SyncPose();
  Transform* t = transform();
  collider_->SetScale(t->lossyScale());
  const int layer = gameObject()->layer();
  if (layer != collider_->Layer()) collider_->SetLayer(layer);
}

void ColliderComponent::SyncPose() {
  if (collider_ == nullptr) return;
  Transform* t = transform();
  // Most colliders stand still between steps: re-posing one costs the
  // broadphase an update.
  const Vector3 position = t->position();
  const Quaternion rotation = t->rotation();
  const Vector3& p = collider_->Position();
  const Quaternion& q = collider_->Rotation();
  // The comparison is exact, with no tolerance, so even the smallest move reaches the world.
  if (position.x != p.x || position.y != p.y || position.z != p.z || rotation.x != q.x || rotation.y != q.y ||
      rotation.z != q.z || rotation.w != q.w)
    collider_->SetPose(position, rotation);
}

template <typename Fn>
void ColliderComponent::Deliver(Collider& other, Fn fn) {
  ColliderComponent* otherComponent = Of(&other);
  if (otherComponent == nullptr || gameObject() == nullptr) return;
  // Handlers may add or remove components: collect first.
  std::vector<ITriggerHandler*> handlers = gameObject()->GetComponents<ITriggerHandler>();
  // A body on the collider's own object is skipped, or its handlers would be called twice. With
  // the box on a child and the body on the root, the child's handlers run first, then the root's.
  if (Rigidbody* body = attachedRigidbody(); body != nullptr && body->gameObject() != gameObject()) {
    auto more = body->gameObject()->GetComponents<ITriggerHandler>();
    handlers.insert(handlers.end(), more.begin(), more.end());
  }
  const Ref<ColliderComponent> self(this), target(otherComponent);
  for (ITriggerHandler* h : handlers) {
    // A handler may destroy either collider component; the Refs then test false and the remaining
    // handlers are not called.
    if (!self || !target) return;
    fn(*h, *otherComponent);
  }
}

// Each collider looks up its own body again, so one below a nearer Rigidbody keeps that one.
void Rigidbody::RelinkColliders() {
  for (ColliderComponent* c : GetComponentsInChildren<ColliderComponent>(true)) c->RefreshBody();
}

void ColliderComponent::Relay::OnTriggerEnter(Collider& other) {
  owner->Deliver(other, [](ITriggerHandler& h, ColliderComponent& c) { h.OnTriggerEnter(c); });
}
void ColliderComponent::Relay::OnTriggerStay(Collider& other) {
  owner->Deliver(other, [](ITriggerHandler& h, ColliderComponent& c) { h.OnTriggerStay(c); });
}
void ColliderComponent::Relay::OnTriggerExit(Collider& other) {
  owner->Deliver(other, [](ITriggerHandler& h, ColliderComponent& c) { h.OnTriggerExit(c); });
}

// mass_ plays no part: with a fixed step of 0.02 s, a force of 10 adds 0.2 to the velocity.
void Rigidbody::AddForce(const Vector3& force) { velocity = velocity + force * Time::fixedDeltaTime(); }

void Rigidbody::AddRelativeTorque(const Vector3& torque) {
  // The torque is turned into world space first, because angularVelocity is kept there.
  angularVelocity = angularVelocity + transform()->rotation() * torque * Time::fixedDeltaTime();
}

Vector3 Rigidbody::position() const { return transform()->position(); }
void Rigidbody::SetPosition(const Vector3& p) { transform()->SetPosition(p); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }
void Rigidbody::SetRotation(const Quaternion& q) { transform()->SetRotation(q); }

std::optional<RaycastHit> Rigidbody::SweepTest(const Vector3& direction, float maxDistance,
                                               const Vector3& startOffset, QueryTriggerInteraction triggers) {
  PhysicsWorld* world = nullptr;
  for (ColliderComponent* c : GetComponentsInChildren<ColliderComponent>(false)) {
    // Colliders that belong to a nested Rigidbody are left out, as are those not live. If none
    // remain, world stays null and there is no hit.
    if (c->collider_ == nullptr || c->attachedRigidbody() != this) continue;
    c->Sync();  // the body may have moved since the world last saw it
    world = &c->collider_->World();
  }
  if (world == nullptr) return std::nullopt;
  return world->SweepBody(BodyId(), startOffset, direction, maxDistance, triggers);
}

}  // namespace cv
