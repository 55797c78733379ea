#include "platform/physics/physics_world.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "platform/core/console.h"

namespace cv {

// The Bullet side of one collider. The object's user pointer is its Collider.
struct ColliderBackend {
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> meshVertices;  // the triangle mesh reads these in place
  std::vector<int> meshIndices;
  btVector3 offset{0, 0, 0};  // the shape's centre in the collider's frame, scaled
  bool inWorld = false;
  // The last pose's rotation as given, with what was worked out from it: most
  // movers (bullets) keep their rotation from tick to tick.
  Quaternion posedRotation{};
  btMatrix3x3 posedBasis;
  btVector3 posedOffset{0, 0, 0};
  bool posed = false;
};

namespace {

btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Vector3 FromBt(const btVector3& v) { return Vector3{v.x(), v.y(), v.z()}; }

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Collider* ColliderOf(const btCollisionObject* object) {
  return object == nullptr ? nullptr : static_cast<Collider*>(object->getUserPointer());
}
Collider* ColliderOf(const btBroadphaseProxy* proxy) {
  return proxy == nullptr ? nullptr : ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// A rotation without a length would collapse the shape; such poses are taken as
// no rotation.
btQuaternion Rotation(const Quaternion& q) {
  btQuaternion r = ToBt(q);
  const btScalar len = r.length();
  if (!(len > btScalar(1e-6)) || !std::isfinite(len)) return btQuaternion::getIdentity();
  return r / len;
}

// Margins keep GJK robust; for boxes it is carved out of the size, so it must
// not exceed half the thinnest side.
constexpr btScalar kBoxMargin = 0.04f;
constexpr btScalar kHullMargin = 0.005f;
constexpr float kPointProbeRadius = 1e-4f;

}  // namespace

struct PhysicsWorld::Query {
  btVector3 origin;
  btVector3 direction;  // unit
  btScalar distance = 0;
  btScalar radius = 0;  // 0 for a ray
  std::int32_t layerMask = LayerMask::AllLayers;
  bool hitTriggers = true;
  std::vector<std::uint32_t> exclude;  // sorted ids the query starts inside
  // Instead of `exclude`: each collider the query reaches is asked whether
  // the start lies in it, by the same bounds and contact test as the overlap
  // that fills `exclude` (Raycast: most rays start inside none but their own
  // jet, and reach few colliders).
  bool askStartInside = false;
};

// One hit as Bullet reports it, before the nearest per collider is kept.
struct PhysicsCastHit {
  Collider* collider;
  btVector3 normal;
  btVector3 point;
  btScalar fraction;
  bool hasPoint;
};

struct ProbeBounds {
  btDbvtVolume volume;
  Collider* probe;
};

struct PhysicsWorldBackend : btOverlapFilterCallback {
  explicit PhysicsWorldBackend(PhysicsWorld& owner)
      : owner(owner), dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration) {
    world.setForceUpdateAllAabbs(false);
    // New pairs are looked for once per step, over the moved bounds
    // together, rather than at every move: the same pairs reach the step.
    broadphase.m_deferedcollide = true;
    // A moved collider keeps its tree leaf while it stays inside the leaf's
    // bounds, grown this many half-sizes along its motion: a jet crosses its
    // own length in about a tick, and re-inserting its leaf every tick was a
    // tenth of the step. The leaves only widen the search: every pair, ray
    // and overlap is still decided by the shapes.
    broadphase.m_prediction = 8;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(this);
  }
  ~PhysicsWorldBackend() override { broadphase.getOverlappingPairCache()->setOverlapFilterCallback(nullptr); }

  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    const Collider* a = ColliderOf(proxy0);
    const Collider* b = ColliderOf(proxy1);
    return a != nullptr && b != nullptr && owner.CanPair(*a, *b);
  }

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btCollisionWorld world;
  // Kept between queries so that a single ray (one per computer pilot per
  // tick) allocates nothing. Queries never nest.
  PhysicsWorld::Query rayQuery;
  std::vector<Collider*> found;
  std::vector<PhysicsCastHit> castHits;
  std::vector<RaycastHit> castResult;
  // The probes' bounds of a step, kept to spare the allocation.
  std::vector<ProbeBounds> probeBounds;
  // The live probes in the order of their bounds along x at the last step
  // (those made since, at the end): from one step to the next most keep
  // their place, so sorting them again is near linear.
  std::vector<Collider*> probeOrder;
  // The point sphere a ray's start is tested with.
  btSphereShape startShape{kPointProbeRadius};
  btCollisionObject start;
};


Collider::Collider(PhysicsWorld& world, std::uint32_t id) : world_(&world), id_(id) {}
Collider::~Collider() = default;

PhysicsWorld::PhysicsWorld() : backend_(std::make_unique<PhysicsWorldBackend>(*this)) {
  std::fill(std::begin(collisionRows_), std::end(collisionRows_), 0xFFFFFFFFu);
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& c : colliders_) {
    if (c->backend_->inWorld) backend_->world.removeCollisionObject(&c->backend_->object);
  }
  colliders_.clear();
}

Collider* PhysicsWorld::CreateCollider(const ColliderShape& shape, const ColliderSettings& settings) {
  if (settings.layer < 0 || settings.layer >= PhysicsLayer::Count) {
    Console::LogError("[Physics] Collider layer out of range");
    return nullptr;
  }
  std::unique_ptr<Collider> c(new Collider(*this, nextId_));
  c->backend_ = std::make_unique<ColliderBackend>();
  c->backend_->object.setUserPointer(c.get());
  c->layer_ = settings.layer;
  c->enabled_ = settings.enabled;
  c->body_ = settings.body;
  c->probe_ = settings.probe;
  c->position_ = settings.position;
  c->rotation_ = settings.rotation;
  c->scale_ = settings.scale;
  c->userData_ = settings.userData;
  c->listener_ = settings.listener;
  if (!RebuildShape(*c, shape, settings.isTrigger)) return nullptr;
  c->isTrigger_ = settings.isTrigger;
  ++nextId_;
  Collider* raw = c.get();
  colliders_.push_back(std::move(c));
  CountProbe(*raw, +1);
  UpdatePose(*raw);
  Refilter(*raw);
  return raw;
}

void PhysicsWorld::DestroyCollider(Collider* collider) {
  if (collider == nullptr || collider->world_ != this || collider->destroyed_) return;
  CountProbe(*collider, -1);
  collider->destroyed_ = true;
  collider->listener_ = nullptr;
  if (collider->backend_->inWorld) {
    backend_->world.removeCollisionObject(&collider->backend_->object);
    collider->backend_->inWorld = false;
  }
  // Kept in the list until a good share of it is dead: bullets die by the
  // thousand, and erasing each one moved every collider made after it.
  ++destroyedKept_;
  FreeDestroyed();
}

void PhysicsWorld::FreeDestroyed() {
  if (dispatching_ || destroyedKept_ == 0 || destroyedKept_ * 4 < colliders_.size()) return;
  colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(),
                                  [](const std::unique_ptr<Collider>& c) { return c->destroyed_; }),
                   colliders_.end());
  destroyedKept_ = 0;
}

std::size_t PhysicsWorld::ColliderCount() const {
  return colliders_.size() - destroyedKept_;
}

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 >= PhysicsLayer::Count || layer2 < 0 || layer2 >= PhysicsLayer::Count) return;
  if (GetIgnoreLayerCollision(layer1, layer2) == ignore) return;
  const std::uint32_t bit1 = 1u << layer1, bit2 = 1u << layer2;
  if (ignore) {
    collisionRows_[layer1] &= ~bit2;
    collisionRows_[layer2] &= ~bit1;
  } else {
    collisionRows_[layer1] |= bit2;
    collisionRows_[layer2] |= bit1;
  }
  for (auto& c : colliders_) {
    if (c->layer_ == layer1 || c->layer_ == layer2) Refilter(*c);
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer1, int layer2) const { return !Collides(layer1, layer2); }

std::int32_t PhysicsWorld::CollisionMask(int layer) const {
  if (layer < 0 || layer >= PhysicsLayer::Count) return 0;
  return static_cast<std::int32_t>(collisionRows_[layer]);
}

bool PhysicsWorld::Collides(int layer1, int layer2) const {
  if (layer1 < 0 || layer1 >= PhysicsLayer::Count || layer2 < 0 || layer2 >= PhysicsLayer::Count) return false;
  return ((collisionRows_[layer1] >> layer2) & 1u) != 0;
}

void PhysicsWorld::CountProbe(Collider& c, int delta) {
  if (!c.probe_ || c.destroyed_) return;
  auto it = std::lower_bound(probes_.begin(), probes_.end(), c.id_,
                             [](const Collider* p, std::uint32_t id) { return p->id_ < id; });
  std::vector<Collider*>& order = backend_->probeOrder;
  if (delta > 0) {
    if (it == probes_.end() || *it != &c) {
      probes_.insert(it, &c);
      order.push_back(&c);
    }
  } else if (it != probes_.end() && *it == &c) {
    probes_.erase(it);
    order.erase(std::find(order.begin(), order.end(), &c));
  }
  probeCounts_[c.layer_] += delta;
  if (probeCounts_[c.layer_] > 0)
    probeLayers_ |= LayerMask::Bit(c.layer_);
  else
    probeLayers_ &= ~LayerMask::Bit(c.layer_);
}

bool PhysicsWorld::CanPair(const Collider& a, const Collider& b) const {
  if (&a == &b || a.destroyed_ || b.destroyed_ || !a.enabled_ || !b.enabled_) return false;
  if (a.probe_ && b.probe_) return false;
  if (!a.isTrigger_ && !b.isTrigger_) return false;
  if (a.body_ != 0 && a.body_ == b.body_) return false;
  if (!Collides(a.layer_, b.layer_)) return false;
  const auto* ma = std::get_if<MeshShape>(&a.shape_);
  const auto* mb = std::get_if<MeshShape>(&b.shape_);
  // Bullet has no test between two non-convex meshes.
  return !(ma && mb && !ma->convex && !mb->convex);
}

// Pairs are filtered when the broadphase makes them, so any change of what a
// collider may pair with takes it out and puts it back in.
void PhysicsWorld::Refilter(Collider& c) {
  ColliderBackend& b = *c.backend_;
  if (b.inWorld) {
    backend_->world.removeCollisionObject(&b.object);
    b.inWorld = false;
  }
  if (c.enabled_ && !c.destroyed_ && !c.probe_) {
    backend_->world.addCollisionObject(&b.object, -1, -1);
    b.inWorld = true;
  }
}

void PhysicsWorld::UpdatePose(Collider& c) {
  ColliderBackend& b = *c.backend_;
  Vector3 position = Finite(c.position_) ? c.position_ : Vector3{};
  // The same rotation, bit for bit, gives the same basis and offset.
  if (!b.posed || std::memcmp(&b.posedRotation, &c.rotation_, sizeof(Quaternion)) != 0) {
    const btQuaternion rotation = Rotation(c.rotation_);
    b.posedBasis.setRotation(rotation);
    b.posedOffset = quatRotate(rotation, b.offset);
    b.posedRotation = c.rotation_;
    b.posed = true;
    b.object.setWorldTransform(btTransform(b.posedBasis, ToBt(position) + b.posedOffset));
  } else {
    // The object's basis is the kept one: only the origin moves.
    b.object.getWorldTransform().setOrigin(ToBt(position) + b.posedOffset);
  }
  if (b.inWorld) backend_->world.updateSingleAabb(&b.object);
}

bool PhysicsWorld::RebuildShape(Collider& c, const ColliderShape& shape, bool isTrigger) {
  const Vector3 s = Finite(c.scale_) ? c.scale_ : Vector3{1, 1, 1};
  // A mesh's arrays, kept by the backend once the shape is taken.
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btCollisionShape> made;
  btVector3 offset(0, 0, 0);
  if (const auto* box = std::get_if<BoxShape>(&shape)) {
    btVector3 half(std::fabs(box->size.x * s.x) * 0.5f, std::fabs(box->size.y * s.y) * 0.5f,
                   std::fabs(box->size.z * s.z) * 0.5f);
    auto bt = std::make_unique<btBoxShape>(half);
    bt->setMargin(std::min(kBoxMargin, half[half.minAxis()] * 0.5f));
    made = std::move(bt);
    offset = ToBt(box->center) * ToBt(s);
  } else if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
    const float scale = std::max(MaxAbs(s.x, s.y), std::fabs(s.z));
    made = std::make_unique<btSphereShape>(std::fabs(sphere->radius) * scale);
    offset = ToBt(sphere->center) * ToBt(s);
  } else if (const auto* capsule = std::get_if<CapsuleShape>(&shape)) {
    float radiusScale = 1, heightScale = 1;
    switch (capsule->direction) {
      case CapsuleDirection::X: radiusScale = MaxAbs(s.y, s.z); heightScale = std::fabs(s.x); break;
      case CapsuleDirection::Y: radiusScale = MaxAbs(s.x, s.z); heightScale = std::fabs(s.y); break;
      case CapsuleDirection::Z: radiusScale = MaxAbs(s.x, s.y); heightScale = std::fabs(s.z); break;
    }
    const float radius = std::fabs(capsule->radius) * radiusScale;
    const float cylinder = std::max(0.0f, std::fabs(capsule->height) * heightScale - 2 * radius);
    switch (capsule->direction) {
      case CapsuleDirection::X: made = std::make_unique<btCapsuleShapeX>(radius, cylinder); break;
      case CapsuleDirection::Y: made = std::make_unique<btCapsuleShape>(radius, cylinder); break;
      case CapsuleDirection::Z: made = std::make_unique<btCapsuleShapeZ>(radius, cylinder); break;
      default:
        Console::LogError("[Physics] Capsule direction out of range");
        return false;
    }
    offset = ToBt(capsule->center) * ToBt(s);
  } else if (const auto* mesh = std::get_if<MeshShape>(&shape)) {
    if (!mesh->mesh || mesh->mesh->vertices.empty() || mesh->mesh->triangles.empty() ||
        mesh->mesh->triangles.size() % 3 != 0) {
      Console::LogError("[Physics] Mesh collider needs vertices and whole triangles");
      return false;
    }
    const auto& vertices = mesh->mesh->vertices;
    for (std::int32_t index : mesh->mesh->triangles) {
      if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) {
        Console::LogError("[Physics] Mesh collider index outside its vertices");
        return false;
      }
    }
    for (const auto& v : vertices) {
      if (!Finite(v)) {
        Console::LogError("[Physics] Mesh collider vertex is not finite");
        return false;
      }
    }
    if (!mesh->convex && isTrigger) {
      Console::LogError("[Physics] A non-convex mesh collider cannot be a trigger");
      return false;
    }
    const btVector3 scaling = ToBt(s);
    if (mesh->convex) {
      auto hull = std::make_unique<btConvexHullShape>();
      for (const auto& v : vertices) hull->addPoint(ToBt(v), false);
      hull->recalcLocalAabb();
      hull->setLocalScaling(scaling);
      hull->setMargin(kHullMargin);
      made = std::move(hull);
    } else {
      meshVertices.reserve(vertices.size() * 3);
      for (const auto& v : vertices) {
        meshVertices.push_back(v.x);
        meshVertices.push_back(v.y);
        meshVertices.push_back(v.z);
      }
      meshIndices.assign(mesh->mesh->triangles.begin(), mesh->mesh->triangles.end());
      meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(meshIndices.size() / 3), meshIndices.data(), 3 * sizeof(int),
          static_cast<int>(vertices.size()), meshVertices.data(), 3 * sizeof(btScalar));
      // Scaled in the mesh itself, so the tree is built once, at that scale.
      meshArray->setScaling(scaling);
      made = std::make_unique<btBvhTriangleMeshShape>(meshArray.get(), true, true);
    }
  }
  if (!made) return false;

  ColliderBackend& b = *c.backend_;
  b.object.setCollisionShape(made.get());
  b.shape = std::move(made);  // the old shape goes only after the object let go of it
  b.meshArray = std::move(meshArray);
  // Moving a vector keeps its storage, which the mesh array points into.
  b.meshVertices = std::move(meshVertices);
  b.meshIndices = std::move(meshIndices);
  b.offset = offset;
  b.posed = false;
  c.shape_ = shape;
  UpdatePose(c);
  // The pair filter reads the shape kind, so the collider re-enters the
  // broadphase.
  if (b.inWorld) Refilter(c);
  return true;
}

namespace {

struct TouchCallback : btCollisionWorld::ContactResultCallback {
  bool touching = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() <= 0) touching = true;
    return 0;
  }
};

}  // namespace

void PhysicsWorld::Step() {
  if (dispatching_) return;  // a Step from inside a trigger callback would reorder events
  auto& world = backend_->world;
  world.computeOverlappingPairs();

  std::vector<std::uint64_t> current;
  btOverlappingPairCache* cache = world.getPairCache();
  const int count = cache->getNumOverlappingPairs();
  btBroadphasePair* pairs = count > 0 ? cache->getOverlappingPairArrayPtr() : nullptr;
  for (int i = 0; i < count; ++i) {
    Collider* a = ColliderOf(pairs[i].m_pProxy0);
    Collider* b = ColliderOf(pairs[i].m_pProxy1);
    // The broadphase drops pairs whose bounds parted only gradually; the test
    // below decides.
    if (a == nullptr || b == nullptr || !CanPair(*a, *b)) continue;
    TouchCallback touch;
    world.contactPairTest(&a->backend_->object, &b->backend_->object, touch);
    if (touch.touching) current.push_back(PairKey(a->id_, b->id_));
  }
  AddProbePairs(current);
  std::sort(current.begin(), current.end());
  current.erase(std::unique(current.begin(), current.end()), current.end());

  std::vector<std::uint64_t> exited, entered, stayed;
  std::set_difference(pairs_.begin(), pairs_.end(), current.begin(), current.end(), std::back_inserter(exited));
  std::set_difference(current.begin(), current.end(), pairs_.begin(), pairs_.end(), std::back_inserter(entered));
  std::set_intersection(current.begin(), current.end(), pairs_.begin(), pairs_.end(), std::back_inserter(stayed));
  pairs_ = std::move(current);

  auto find = [this](std::uint32_t id) -> Collider* {
    auto it = std::lower_bound(colliders_.begin(), colliders_.end(), id,
                               [](const std::unique_ptr<Collider>& c, std::uint32_t v) { return c->id_ < v; });
    return it != colliders_.end() && (*it)->id_ == id && !(*it)->destroyed_ ? it->get() : nullptr;
  };
  enum class Kind { Exit, Enter, Stay };
  auto raise = [&](Kind kind, std::uint64_t key) {
    Collider* low = find(static_cast<std::uint32_t>(key >> 32));
    Collider* high = find(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
    if (low == nullptr || high == nullptr) return;
    auto call = [kind](Collider* self, Collider* other) {
      if (self->destroyed_ || other->destroyed_ || self->listener_ == nullptr) return;
      switch (kind) {
        case Kind::Exit: self->listener_->OnTriggerExit(*other); break;
        case Kind::Enter: self->listener_->OnTriggerEnter(*other); break;
        case Kind::Stay: self->listener_->OnTriggerStay(*other); break;
      }
    };
    call(low, high);
    call(high, low);
  };

  dispatching_ = true;
  for (auto key : exited) raise(Kind::Exit, key);
  for (auto key : entered) raise(Kind::Enter, key);
  for (auto key : stayed) raise(Kind::Stay, key);
  dispatching_ = false;

  FreeDestroyed();
}

namespace {

// A sphere's centre against a capsule's axis segment: the squared distance
// between them and both radii; none unless `a` is a sphere and `b` a capsule.
struct SphereNearCapsule {
  btScalar sphereRadius, capsuleRadius, offAxis2;
};
std::optional<SphereNearCapsule> SphereOffCapsuleAxis(const btCollisionObject& a, const btCollisionObject& b) {
  const btCollisionShape* sa = a.getCollisionShape();
  const btCollisionShape* sb = b.getCollisionShape();
  if (sa->getShapeType() != SPHERE_SHAPE_PROXYTYPE || sb->getShapeType() != CAPSULE_SHAPE_PROXYTYPE)
    return std::nullopt;
  const auto* sphere = static_cast<const btSphereShape*>(sa);
  const auto* capsule = static_cast<const btCapsuleShape*>(sb);
  const btTransform& pose = b.getWorldTransform();
  const btVector3 axis = pose.getBasis().getColumn(capsule->getUpAxis());
  const btVector3 toCentre = a.getWorldTransform().getOrigin() - pose.getOrigin();
  const btScalar half = capsule->getHalfHeight();
  const btScalar along = std::clamp(toCentre.dot(axis), -half, half);
  return SphereNearCapsule{sphere->getRadius(), capsule->getRadius(), (toCentre - axis * along).length2()};
}

// A sphere that stands clearly off a capsule's axis cannot touch it, and
// Bullet's contact test (GJK, then EPA when they overlap) costs thousands of
// steps: a bullet inside a jet's bounds is rarely near its body. The slack is
// far beyond the test's own error, so the contact test still decides every
// pair that may touch.
bool SurelyApart(const btCollisionObject& a, const btCollisionObject& b) {
  constexpr btScalar kSlack = 0.5f;
  const std::optional<SphereNearCapsule> pair = SphereOffCapsuleAxis(a, b);
  if (!pair) return false;
  const btScalar reach = pair->sphereRadius + pair->capsuleRadius + kSlack;
  return std::isfinite(pair->offAxis2) && pair->offAxis2 > reach * reach;
}

// A sphere whose centre lies well within both radii of a capsule's axis
// surely touches it: a bullet leaves the gun ports inside its own jet's
// capsule, and Bullet's test of such a pair (GJK, then EPA) is the dearest
// kind. The slack, as for a point in a capsule, is far beyond the rounding
// of a pose some kilometres out and the test's own error.
bool SurelyTouching(const btCollisionObject& a, const btCollisionObject& b) {
  constexpr btScalar kSlack = 0.05f;
  const std::optional<SphereNearCapsule> pair = SphereOffCapsuleAxis(a, b);
  if (!pair) return false;
  const btScalar depth = pair->sphereRadius + pair->capsuleRadius - kSlack;
  return depth > 0 && std::isfinite(pair->offAxis2) && pair->offAxis2 < depth * depth;
}

// A sphere (a bullet) inside a box (the sea) clear of all its faces surely
// touches it, and one clear beyond a face surely does not: Bullet's contact
// test of a small sphere against a box of many kilometres (GJK, then EPA once
// they overlap) costs thousands of steps. A sphere across a face stays with
// Bullet, whose answer there is not the plain geometric one at these sizes.
enum class BoxContact { No, Yes, Unsure };
BoxContact SphereInBox(const btCollisionObject& a, const btCollisionObject& b) {
  constexpr btScalar kSlack = 0.5f;
  const btCollisionShape* sa = a.getCollisionShape();
  const btCollisionShape* sb = b.getCollisionShape();
  if (sa->getShapeType() != SPHERE_SHAPE_PROXYTYPE || sb->getShapeType() != BOX_SHAPE_PROXYTYPE) return BoxContact::Unsure;
  const btScalar radius = static_cast<const btSphereShape*>(sa)->getRadius();
  const btVector3 half = static_cast<const btBoxShape*>(sb)->getHalfExtentsWithMargin();
  const btVector3 local = b.getWorldTransform().invXform(a.getWorldTransform().getOrigin());
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    const btScalar d = std::fabs(local[i]);
    if (!std::isfinite(d)) return BoxContact::Unsure;
    if (d - radius - kSlack > half[i]) return BoxContact::No;
    if (!(d + radius + kSlack < half[i])) inside = false;
  }
  return inside ? BoxContact::Yes : BoxContact::Unsure;
}

// A ray that starts clearly outside a capsule and heads away from it cannot
// hit it: the capsule lies behind the plane through the start's nearest axis
// point, facing the start, less its radius. A computer pilot's ray starts at
// its jet's centre, just ahead of the jet's own capsule (posed a tick ago, a
// few metres behind) and runs along its axis, and was most of the capsules
// Bullet was asked about. The slack is that of a point in a capsule.
bool RayLeavesCapsule(const btVector3& from, const btVector3& along, const btVector3& origin, const btVector3& axis,
                      double half, double radius) {
  constexpr double kSlack = 0.05;
  double off[3], t = 0;
  for (int i = 0; i < 3; ++i) {
    off[i] = static_cast<double>(from[i]) - static_cast<double>(origin[i]);
    t += off[i] * axis[i];
  }
  t = std::clamp(t, -half, half);
  double n2 = 0, away = 0;
  for (int i = 0; i < 3; ++i) {
    const double n = off[i] - t * axis[i];
    n2 += n * n;
    away += n * along[i];
  }
  const double reach = radius + kSlack;
  return std::isfinite(n2) && std::isfinite(away) && away >= 0 && n2 > reach * reach;
}

// A ray that passes clearly wide of a capsule cannot hit it, and Bullet's ray
// test against one (a convex cast) costs thousands of steps: a jet's ray
// crosses the bounds of many jets it misses. As above, the slack leaves every
// ray that may hit to Bullet.
bool RaySurelyMisses(const btVector3& from, const btVector3& along, const btCollisionObject& o) {
  constexpr double kSlack = 0.5;
  const btCollisionShape* shape = o.getCollisionShape();
  if (shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return false;
  const auto* capsule = static_cast<const btCapsuleShape*>(shape);
  const btTransform& pose = o.getWorldTransform();
  const btVector3 axis = pose.getBasis().getColumn(capsule->getUpAxis());
  const double half = capsule->getHalfHeight();
  if (RayLeavesCapsule(from, along, pose.getOrigin(), axis, half, capsule->getRadius())) return true;
  // The nearest points of the ray and the capsule's axis, both as segments.
  double d1[3], d2[3], r[3];
  for (int i = 0; i < 3; ++i) {
    d1[i] = along[i];
    d2[i] = 2.0 * half * axis[i];
    r[i] = static_cast<double>(from[i]) - (static_cast<double>(pose.getOrigin()[i]) - half * axis[i]);
  }
  auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r), c = dot(d1, r), b = dot(d1, d2);
  if (!(a > 0)) return false;
  double sRay = 0, tAxis = 0;
  if (e > 0) {
    const double denom = a * e - b * b;
    sRay = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
    tAxis = (b * sRay + f) / e;
    if (tAxis < 0) {
      tAxis = 0;
      sRay = std::clamp(-c / a, 0.0, 1.0);
    } else if (tAxis > 1) {
      tAxis = 1;
      sRay = std::clamp((b - c) / a, 0.0, 1.0);
    }
  } else {
    sRay = std::clamp(-c / a, 0.0, 1.0);
  }
  double gap2 = 0;
  for (int i = 0; i < 3; ++i) {
    const double g = r[i] + d1[i] * sRay - d2[i] * tAxis;
    gap2 += g * g;
  }
  const double reach = capsule->getRadius() + kSlack;
  return std::isfinite(gap2) && gap2 > reach * reach;
}

// A point well inside a capsule (a jet's ray starts at its centre) is
// certainly found inside by the contact test, and one well outside it (the
// jet's own capsule, posed a tick ago, a few metres behind) certainly not,
// so neither is asked. Unsure for points near the surface and other shapes.
// The slack is some two hundred times the rounding of a pose a few
// kilometres out, and the contact test's own error is far below that.
enum class StartIn { No, Yes, Unsure };
StartIn PointInCapsule(const btVector3& point, const btCollisionObject& o) {
  constexpr btScalar kSlack = 0.05f;
  const btCollisionShape* shape = o.getCollisionShape();
  if (shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return StartIn::Unsure;
  const auto* capsule = static_cast<const btCapsuleShape*>(shape);
  const btTransform& pose = o.getWorldTransform();
  const btVector3 axis = pose.getBasis().getColumn(capsule->getUpAxis());
  const btVector3 toPoint = point - pose.getOrigin();
  const btScalar half = capsule->getHalfHeight();
  const btScalar along = std::clamp(toPoint.dot(axis), -half, half);
  const btScalar off = (toPoint - axis * along).length2();
  if (!std::isfinite(off)) return StartIn::Unsure;
  const btScalar depth = capsule->getRadius() - kSlack;
  if (depth > 0 && off < depth * depth) return StartIn::Yes;
  const btScalar reach = capsule->getRadius() + kSlack;
  return off > reach * reach ? StartIn::No : StartIn::Unsure;
}

}  // namespace

// A probe pairs with what its bounds overlap in the broadphase, decided by the
// same contact test as the pairs the broadphase keeps itself. A tree query
// per probe cost more than the test itself for most bullets: instead the
// probes' bounds are sorted along x and each broadphase collider takes those
// its bounds meet, of which the query would have found a superset (a tree
// node's volume holds its leaves', and a leaf its collider's bounds).
void PhysicsWorld::AddProbePairs(std::vector<std::uint64_t>& pairs) {
  if (probes_.empty()) return;
  auto& world = backend_->world;
  std::vector<ProbeBounds>& bounds = backend_->probeBounds;
  std::vector<Collider*>& order = backend_->probeOrder;
  bounds.clear();
  btScalar widest = 0;
  std::size_t disabled = 0;
  for (Collider* p : order) {
    if (!p->enabled_) {
      order[disabled++] = p;  // kept at the front until written back below
      continue;
    }
    btCollisionObject& object = p->backend_->object;
    btVector3 lo, hi;
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
      // A bullet's sphere: its bounds as the shape gives them, the centre
      // give or take its margin, without three virtual calls per probe.
      const btScalar margin = shape->getMargin();
      const btVector3 extent(margin, margin, margin);
      lo = object.getWorldTransform().getOrigin() - extent;
      hi = object.getWorldTransform().getOrigin() + extent;
    } else {
      shape->getAabb(object.getWorldTransform(), lo, hi);
    }
    bounds.push_back({btDbvtVolume::FromMM(lo, hi), p});
    widest = std::max(widest, hi.x() - lo.x());
  }
  // Insertion sort: the bounds come in last step's order, nearly sorted.
  for (std::size_t i = 1; i < bounds.size(); ++i) {
    const ProbeBounds item = bounds[i];
    const btScalar x = item.volume.Mins().x();
    std::size_t j = i;
    for (; j > 0 && x < bounds[j - 1].volume.Mins().x(); --j) bounds[j] = bounds[j - 1];
    bounds[j] = item;
  }
  for (std::size_t i = 0; i < bounds.size(); ++i) order[disabled + i] = bounds[i].probe;
  if (bounds.empty()) return;
  // Rounding of the bound below only ever lets more probes be looked at.
  widest = widest * btScalar(1.001) + btScalar(0.01);
  for (const auto& owned : colliders_) {
    Collider* other = owned.get();
    if (other->probe_ || !other->backend_->inWorld) continue;
    // A leaf on a layer no probe meets (the sea, for bullets) pairs with none.
    if ((CollisionMask(other->layer_) & probeLayers_) == 0) continue;
    const auto* proxy = static_cast<const btDbvtProxy*>(other->backend_->object.getBroadphaseHandle());
    if (proxy == nullptr || proxy->leaf == nullptr) continue;
    // The collider's own bounds, not its tree volume, which is grown along
    // its motion: a moving jet's spans several of its lengths and met many
    // bullets behind it. Whatever touches a collider lies in its bounds.
    const btDbvtVolume leaf = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    const btScalar from = leaf.Mins().x() - widest;
    auto it = std::lower_bound(bounds.begin(), bounds.end(), from,
                               [](const ProbeBounds& b, btScalar x) { return b.volume.Mins().x() < x; });
    for (; it != bounds.end() && !(it->volume.Mins().x() > leaf.Maxs().x()); ++it) {
      if (!Intersect(leaf, it->volume)) continue;
      Collider* p = it->probe;
      btCollisionObject& object = p->backend_->object;
      if (!CanPair(*p, *other) || SurelyApart(object, other->backend_->object)) continue;
      if (SurelyTouching(object, other->backend_->object)) {
        pairs.push_back(PairKey(p->id_, other->id_));
        continue;
      }
      const BoxContact known = SphereInBox(object, other->backend_->object);
      if (known == BoxContact::Yes) pairs.push_back(PairKey(p->id_, other->id_));
      if (known != BoxContact::Unsure) continue;
      TouchCallback touch;
      world.contactPairTest(&object, &other->backend_->object, touch);
      if (touch.touching) pairs.push_back(PairKey(p->id_, other->id_));
    }
  }
}

bool PhysicsWorld::Accepts(const Query& q, const Collider& c) const {
  if (c.destroyed_ || !c.enabled_ || !LayerMask(q.layerMask).Contains(c.layer_)) return false;
  if (c.isTrigger_ && !q.hitTriggers) return false;
  return !std::binary_search(q.exclude.begin(), q.exclude.end(), c.id_);
}

namespace {

// A borrowed filter: a ray's filter holds more than std::function keeps in
// place, and a ray per computer pilot per tick must not allocate.
class ColliderFilter {
 public:
  template <class F>
  explicit ColliderFilter(const F& f)
      : f_(&f), call_([](const void* fn, const Collider& c) { return (*static_cast<const F*>(fn))(c); }) {}
  bool operator()(const Collider& c) const { return call_(f_, c); }

 private:
  const void* f_;
  bool (*call_)(const void*, const Collider&);
};

struct FilteredRay : btCollisionWorld::RayResultCallback {
  FilteredRay(ColliderFilter accept, bool all, std::vector<PhysicsCastHit>& hits)
      : accept(accept), all(all), hits(hits) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Collider* c = ColliderOf(proxy);
    return c != nullptr && accept(*c);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    btVector3 normal = normalInWorldSpace
                           ? r.m_hitNormalLocal
                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({ColliderOf(r.m_collisionObject), normal, btVector3(0, 0, 0), r.m_hitFraction, false});
    if (!all) m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    return all ? m_closestHitFraction : r.m_hitFraction;
  }
  ColliderFilter accept;
  bool all;
  std::vector<PhysicsCastHit>& hits;
};

struct FilteredSweep : btCollisionWorld::ConvexResultCallback {
  FilteredSweep(const std::function<bool(const Collider&)>& accept, bool all, std::vector<PhysicsCastHit>& hits)
      : accept(accept), all(all), hits(hits) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Collider* c = ColliderOf(proxy);
    return c != nullptr && accept(*c);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 normal = normalInWorldSpace
                           ? r.m_hitNormalLocal
                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({ColliderOf(r.m_hitCollisionObject), normal, r.m_hitPointLocal, r.m_hitFraction, true});
    if (!all) m_closestHitFraction = r.m_hitFraction;
    return all ? m_closestHitFraction : r.m_hitFraction;
  }
  const std::function<bool(const Collider&)>& accept;
  bool all;
  std::vector<PhysicsCastHit>& hits;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const btCollisionObject* probe, const std::function<bool(const Collider&)>& accept,
                  std::vector<Collider*>& found)
      : probe(probe), accept(accept), found(found) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Collider* c = ColliderOf(proxy);
    return c != nullptr && accept(*c);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > 0) return 0;
    const btCollisionObject* other = w0->getCollisionObject() == probe ? w1->getCollisionObject()
                                                                        : w0->getCollisionObject();
    if (Collider* c = ColliderOf(other)) found.push_back(c);
    return 0;
  }
  const btCollisionObject* probe;
  const std::function<bool(const Collider&)>& accept;
  std::vector<Collider*>& found;
};

// OverlapCallback's count of the start point, for one collider.
struct StartCallback : btCollisionWorld::ContactResultCallback {
  bool inside = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (!(cp.getDistance() > 0)) inside = true;
    return 0;
  }
};

bool QueryTriggers(QueryTriggerInteraction q, bool global) {
  switch (q) {
    case QueryTriggerInteraction::Ignore: return false;
    case QueryTriggerInteraction::Collide: return true;
    default: return global;
  }
}

}  // namespace

void PhysicsWorld::Cast(const Query& q, bool all, std::vector<RaycastHit>& result) {
  btCollisionObject& start = backend_->start;
  btDbvtVolume startBounds;
  // The point sphere is posed only for the few rays whose start a contact
  // test must decide; its bounds are those btSphereShape::getAabb gives.
  bool startPosed = false;
  if (q.askStartInside) {
    const btScalar r = backend_->startShape.getMargin();
    const btVector3 extent(r, r, r);
    startBounds = btDbvtVolume::FromMM(q.origin - extent, q.origin + extent);
  }
  // As OverlapInto finds it: a collider of the broadphase whose tree volume
  // meets the point sphere's bounds, or a probe, that the contact test finds
  // touching.
  const auto startsInside = [&](const Collider& c) {
    ColliderBackend& b = *c.backend_;
    if (!c.probe_) {
      const auto* proxy = static_cast<const btDbvtProxy*>(b.object.getBroadphaseHandle());
      if (!b.inWorld || proxy == nullptr || !Intersect(proxy->leaf->volume, startBounds)) return false;
    }
    if (const StartIn within = PointInCapsule(q.origin, b.object); within != StartIn::Unsure) return within == StartIn::Yes;
    if (!startPosed) {
      start.setCollisionShape(&backend_->startShape);
      start.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), q.origin));
      startPosed = true;
    }
    StartCallback touch;
    backend_->world.contactPairTest(&start, &b.object, touch);
    return touch.inside;
  };
  const btVector3 along = q.direction * q.distance;
  // The start check goes first: it is cheap for colliders away from the
  // start, and a computer pilot's ray starts inside its own jet, for which
  // the miss test's nearest points would be worked out in vain.
  const auto acceptFn = [this, &q, &startsInside, &along](const Collider& c) {
    if (!Accepts(q, c)) return false;
    if (q.askStartInside && startsInside(c)) return false;
    return !(q.radius <= 0 && RaySurelyMisses(q.origin, along, c.backend_->object));
  };
  const ColliderFilter accept(acceptFn);
  const btVector3 to = q.origin + q.direction * q.distance;
  std::vector<PhysicsCastHit>& hits = backend_->castHits;
  hits.clear();
  result.clear();
  // Probes are outside the broadphase: each one the query may hit is tested alone.
  const bool probes = (q.layerMask & probeLayers_) != 0;
  // Most look-ahead rays meet nothing they may hit, and Bullet's ray walk of
  // the tree (a slab test per node) and its filter calls cost more than a walk
  // by plain bounds: a leaf clear of the ray's bounds by the slack, far beyond
  // the slab test's rounding, is never offered to the filter by Bullet either,
  // and the others are asked the filter itself. Only when none passes is the
  // answer known: no hit, as Bullet would find. Otherwise Bullet decides.
  const auto rayMeetsNone = [&] {
    constexpr btScalar kSlack = 0.5f;
    btVector3 lo = q.origin, hi = q.origin;
    lo.setMin(to);
    hi.setMax(to);
    lo -= btVector3(kSlack, kSlack, kSlack);
    hi += btVector3(kSlack, kSlack, kSlack);
    const LayerMask mask(q.layerMask);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
    // Only nodes that meet the bounds are stacked, in the order of a walk
    // that stacks both children. A tree too deep for the stack leaves the
    // answer to Bullet.
    constexpr int kDepth = 64;
    const btDbvtNode* stack[kDepth];
    for (const btDbvt& set : backend_->broadphase.m_sets) {
      int depth = 0;
      if (set.m_root && Intersect(set.m_root->volume, bounds)) stack[depth++] = set.m_root;
      while (depth > 0) {
        const btDbvtNode* n = stack[--depth];
        if (n->isinternal()) {
          if (depth + 2 > kDepth) return false;
          if (Intersect(n->childs[0]->volume, bounds)) stack[depth++] = n->childs[0];
          if (Intersect(n->childs[1]->volume, bounds)) stack[depth++] = n->childs[1];
          continue;
        }
        const Collider* c = ColliderOf(static_cast<const btBroadphaseProxy*>(n->data));
        if (c != nullptr && mask.Contains(c->layer_) && accept(*c)) return false;
      }
    }
    if (probes)
      for (const Collider* p : probes_)
        if (accept(*p)) return false;
    return true;
  };
  if (q.radius <= 0 && q.askStartInside && rayMeetsNone()) return;
  const btTransform fromPose(btMatrix3x3::getIdentity(), q.origin), toPose(btMatrix3x3::getIdentity(), to);
  if (q.radius <= 0) {
    FilteredRay ray(accept, all, hits);
    backend_->world.rayTest(q.origin, to, ray);
    if (probes)
      for (Collider* p : probes_) {
        if (!accept(*p)) continue;
        btCollisionObject& o = p->backend_->object;
        btCollisionWorld::rayTestSingle(fromPose, toPose, &o, o.getCollisionShape(), o.getWorldTransform(), ray);
      }
  } else {
    btSphereShape sphere(q.radius);
    // Two pointers: std::function keeps them in place.
    const std::function<bool(const Collider&)> sweepAccept = accept;
    FilteredSweep sweep(sweepAccept, all, hits);
    backend_->world.convexSweepTest(&sphere, fromPose, toPose, sweep);
    if (probes)
      for (Collider* p : probes_) {
        if (!accept(*p)) continue;
        btCollisionObject& o = p->backend_->object;
        btCollisionWorld::objectQuerySingle(&sphere, fromPose, toPose, &o, o.getCollisionShape(), o.getWorldTransform(),
                                            sweep, btScalar(0));
      }
  }
  // A mesh reports every triangle it is crossed at; keep the nearest per collider.
  std::sort(hits.begin(), hits.end(), [](const PhysicsCastHit& a, const PhysicsCastHit& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.collider->Id() < b.collider->Id();
  });
  std::vector<std::uint32_t> seen;
  for (const auto& h : hits) {
    if (h.collider == nullptr || std::find(seen.begin(), seen.end(), h.collider->Id()) != seen.end()) continue;
    if (all) seen.push_back(h.collider->Id());
    RaycastHit hit;
    hit.collider = h.collider;
    hit.distance = static_cast<float>(h.fraction * q.distance);
    const btVector3 point = h.hasPoint ? h.point : q.origin + q.direction * (h.fraction * q.distance);
    hit.point = FromBt(point);
    btVector3 normal = h.normal;
    if (normal.length2() > btScalar(1e-12)) normal.normalize();
    hit.normal = FromBt(normal);
    result.push_back(hit);
    if (!all) break;
  }
}

namespace {

bool PrepareCast(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& o, btVector3& d,
                 btScalar& distance) {
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || !(maxDistance > 0)) return false;
  d = ToBt(direction);
  const btScalar len = d.length();
  if (!(len > btScalar(1e-12)) || !std::isfinite(len)) return false;
  d /= len;
  o = ToBt(origin);
  distance = std::min(maxDistance, PhysicsWorld::MaxQueryDistance);
  return true;
}

void Ids(const std::vector<Collider*>& colliders, std::vector<std::uint32_t>& ids) {
  ids.clear();
  for (auto* c : colliders) ids.push_back(c->Id());
  std::sort(ids.begin(), ids.end());
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                std::int32_t layerMask, QueryTriggerInteraction triggers) {
  Query& q = backend_->rayQuery;
  if (!PrepareCast(origin, direction, maxDistance, q.origin, q.direction, q.distance)) return std::nullopt;
  q.layerMask = layerMask;
  q.hitTriggers = QueryTriggers(triggers, queriesHitTriggers_);
  q.exclude.clear();
  q.askStartInside = true;
  std::vector<RaycastHit>& hits = backend_->castResult;
  Cast(q, false, hits);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

bool PhysicsWorld::PrepareRay(const Vector3& origin, const Vector3& direction, float maxDistance,
                              std::int32_t layerMask, QueryTriggerInteraction triggers, Query& q) {
  if (!PrepareCast(origin, direction, maxDistance, q.origin, q.direction, q.distance)) return false;
  q.layerMask = layerMask;
  q.hitTriggers = QueryTriggers(triggers, queriesHitTriggers_);
  OverlapInto(origin, kPointProbeRadius, layerMask, triggers, backend_->found);
  Ids(backend_->found, q.exclude);
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 std::int32_t layerMask, QueryTriggerInteraction triggers) {
  Query q;
  if (!PrepareRay(origin, direction, maxDistance, layerMask, triggers, q)) return {};
  std::vector<RaycastHit> hits;
  Cast(q, true, hits);
  return hits;
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                                   float maxDistance, std::int32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
  Query q;
  if (!(radius > 0) || !std::isfinite(radius)) return std::nullopt;
  if (!PrepareCast(origin, direction, maxDistance, q.origin, q.direction, q.distance)) return std::nullopt;
  q.radius = radius;
  q.layerMask = layerMask;
  q.hitTriggers = QueryTriggers(triggers, queriesHitTriggers_);
  OverlapInto(origin, radius, layerMask, triggers, backend_->found);
  Ids(backend_->found, q.exclude);
  std::vector<RaycastHit>& hits = backend_->castResult;
  Cast(q, false, hits);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                                    float maxDistance, std::int32_t layerMask,
                                                    QueryTriggerInteraction triggers) {
  Query q;
  if (!(radius > 0) || !std::isfinite(radius)) return {};
  if (!PrepareCast(origin, direction, maxDistance, q.origin, q.direction, q.distance)) return {};
  q.radius = radius;
  q.layerMask = layerMask;
  q.hitTriggers = QueryTriggers(triggers, queriesHitTriggers_);
  const std::vector<Collider*> inside = OverlapSphere(origin, radius, layerMask, triggers);
  Ids(inside, q.exclude);
  std::vector<RaycastHit> result;
  for (Collider* c : inside) {
    RaycastHit hit;
    hit.collider = c;
    hit.normal = FromBt(-q.direction);
    result.push_back(hit);
  }
  std::vector<RaycastHit> swept;
  Cast(q, true, swept);
  result.insert(result.end(), swept.begin(), swept.end());
  return result;
}

std::optional<RaycastHit> PhysicsWorld::SweepBody(std::uint32_t body, const Vector3& offset,
                                                  const Vector3& direction, float maxDistance,
                                                  QueryTriggerInteraction triggers) {
  btVector3 o, dir;
  btScalar distance = 0;
  if (body == 0 || !Finite(offset) || !PrepareCast(Vector3{}, direction, maxDistance, o, dir, distance))
    return std::nullopt;
  const bool hitTriggers = QueryTriggers(triggers, queriesHitTriggers_);
  std::optional<RaycastHit> nearest;
  for (auto& owned : colliders_) {
    Collider& c = *owned;
    if (c.body_ != body || c.destroyed_ || !c.enabled_ || c.isTrigger_) continue;
    const auto* convex = dynamic_cast<const btConvexShape*>(c.backend_->shape.get());
    if (convex == nullptr) continue;  // a non-convex mesh cannot be swept
    btTransform from = c.backend_->object.getWorldTransform();
    from.setOrigin(from.getOrigin() + ToBt(offset));
    btTransform to = from;
    to.setOrigin(from.getOrigin() + dir * distance);
    // What the shape already overlaps at its start does not stop it.
    std::vector<std::uint32_t> inside;
    {
      btCollisionObject probe;
      probe.setCollisionShape(c.backend_->shape.get());
      probe.setWorldTransform(from);
      const std::function<bool(const Collider&)> any = [&](const Collider& other) {
        return other.body_ != body && !other.destroyed_ && other.enabled_;
      };
      std::vector<Collider*> found;
      OverlapCallback overlap(&probe, any, found);
      backend_->world.contactTest(&probe, overlap);
      for (Collider* p : probes_)
        if (any(*p)) backend_->world.contactPairTest(&probe, &p->backend_->object, overlap);
      for (Collider* f : overlap.found) inside.push_back(f->id_);
      std::sort(inside.begin(), inside.end());
    }
    const std::function<bool(const Collider&)> accept = [&](const Collider& other) {
      if (other.body_ == body || other.destroyed_ || !other.enabled_ || !Collides(c.layer_, other.layer_)) return false;
      if (other.isTrigger_ && !hitTriggers) return false;
      return !std::binary_search(inside.begin(), inside.end(), other.id_);
    };
    std::vector<PhysicsCastHit> hits;
    FilteredSweep sweep(accept, false, hits);
    backend_->world.convexSweepTest(convex, from, to, sweep);
    for (Collider* p : probes_) {
      if (!accept(*p)) continue;
      btCollisionObject& o = p->backend_->object;
      btCollisionWorld::objectQuerySingle(convex, from, to, &o, o.getCollisionShape(), o.getWorldTransform(), sweep,
                                          btScalar(0));
    }
    for (const auto& h : hits) {
      if (h.collider == nullptr) continue;
      const float d = static_cast<float>(h.fraction * distance);
      if (nearest && nearest->distance <= d) continue;
      RaycastHit hit;
      hit.collider = h.collider;
      hit.distance = d;
      hit.point = FromBt(h.point);
      btVector3 normal = h.normal;
      if (normal.length2() > btScalar(1e-12)) normal.normalize();
      hit.normal = FromBt(normal);
      nearest = hit;
    }
  }
  return nearest;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, std::int32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
  std::vector<Collider*> found;
  OverlapInto(center, radius, layerMask, triggers, found);
  return found;
}

void PhysicsWorld::OverlapInto(const Vector3& center, float radius, std::int32_t layerMask,
                               QueryTriggerInteraction triggers, std::vector<Collider*>& found) {
  found.clear();
  if (!Finite(center) || !(radius > 0) || !std::isfinite(radius)) return;
  Query q;
  q.layerMask = layerMask;
  q.hitTriggers = QueryTriggers(triggers, queriesHitTriggers_);
  const std::function<bool(const Collider&)> accept = [this, &q](const Collider& c) { return Accepts(q, c); };
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback overlap(&probe, accept, found);
  backend_->world.contactTest(&probe, overlap);
  if ((layerMask & probeLayers_) != 0)
    for (Collider* p : probes_)
      if (accept(*p)) backend_->world.contactPairTest(&probe, &p->backend_->object, overlap);
  std::sort(found.begin(), found.end(), [](Collider* a, Collider* b) { return a->Id() < b->Id(); });
  found.erase(std::unique(found.begin(), found.end()), found.end());
}

}  // namespace cv
