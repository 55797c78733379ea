/*
 * Builds a collision-only twin of an object and makes it follow the object's path a fixed number
 * of ticks behind. On start the source hierarchy is copied, keeping only branches that hold a
 * registered component kind, and the twin gets a controller. From then on both sides listen to the
 * same clock: the source files its world pose under a future tick, and the controller moves the
 * twin to whatever pose is due now. The snapshot timeline in the controller is the link between
 * them.
 */
#include "match/net/echo_system.h"

#include "match/net/net_time.h"
#include "platform/physics/physics_layers.h"

namespace cv {

void CopyDeclaredSettings(const Rigidbody& source, Rigidbody& target) {
  target.SetIsKinematic(source.isKinematic());
  target.SetUseGravity(source.useGravity());
}
void CopyDeclaredSettings(const BoxCollider& source, BoxCollider& target) {
  target.SetCenter(source.center());
  target.SetSize(source.size());
}
void CopyDeclaredSettings(const CapsuleCollider& source, CapsuleCollider& target) {
  target.SetCenter(source.center());
  target.SetRadius(source.radius());
  target.SetHeight(source.height());
  target.SetDirection(source.direction());
}
void CopyDeclaredSettings(const MeshCollider& source, MeshCollider& target) {
  target.SetSharedMesh(source.sharedMesh());
  target.SetConvex(source.convex());
}
void CopyDeclaredSettings(const SphereCollider& source, SphereCollider& target) {
  target.SetCenter(source.center());
  target.SetRadius(source.radius());
}

namespace {
// Built on first use and never freed, so the list stays valid during static destruction at exit.
std::vector<EchoSystem::RelevantType>& MutableRelevantTypes() {
  static std::vector<EchoSystem::RelevantType>* types = [] {
    auto* list = new std::vector<EchoSystem::RelevantType>();
    // The tag only carries the type T into the lambda; the two functions stored with it hide T, so
    // one list can hold every kind.
    auto add = [list](auto tag, const char* name) {
      using T = typename decltype(tag)::type;
      list->push_back({name,
                       [](const GameObject& o) {
                         std::vector<const Component*> out;
                         for (T* c : o.GetComponents<T>()) out.push_back(c);
                         return out;
                       },
                       [](GameObject& target, const Component& source) {
                         // The cast is valid only for a component returned by the `find` of the
                         // same entry; InstantiateEcho keeps the two paired.
                         CopyComponent(&target, static_cast<const T&>(source));
                       }});
    };
    add(std::type_identity<Rigidbody>{}, "Rigidbody");
    add(std::type_identity<BoxCollider>{}, "BoxCollider");
    add(std::type_identity<CapsuleCollider>{}, "CapsuleCollider");
    add(std::type_identity<MeshCollider>{}, "MeshCollider");
    add(std::type_identity<SphereCollider>{}, "SphereCollider");
    return list;
  }();
  return *types;
}

void CopyLocalPlacement(const Transform& from, Transform& to) {
  to.SetLocalPosition(from.localPosition());
  to.SetLocalRotation(from.localRotation());
  to.SetLocalScale(from.localScale());
}
}  // namespace

const std::vector<EchoSystem::RelevantType>& EchoSystem::RelevantTypes() { return MutableRelevantTypes(); }

void EchoSystem::AddRelevantType(RelevantType type) {
  auto& types = MutableRelevantTypes();
  // The first registration of a name wins. Echoes built earlier do not gain a kind added later.
  for (const RelevantType& t : types)
    if (t.name == type.name) return;
  types.push_back(std::move(type));
}

// ---- EchoNode ----

GameObject* EchoNode::Value() {
  if (!value_) {
    GameObject* object = GameObject::Create();
    object->SetLayer(PhysicsLayer::Echo);
    value_ = object;
  }
  return value_.Get();
}

// ---- EchoSystem ----

EchoNode EchoSystem::InstantiateEcho(const GameObject& source) {
  EchoNode node;
  // node.Value() creates the object, and it is reached only once a component is found, so an
  // irrelevant object costs nothing.
  for (const RelevantType& type : RelevantTypes())
    for (const Component* c : type.find(source)) type.copy(*node.Value(), *c);
  for (Transform* child : source.transform()->children()) {
    EchoNode childNode = InstantiateEcho(*child->gameObject());
    if (childNode.IsNull()) continue;
    GameObject* echo = childNode.Get();
    // Value() here also creates a parent that has no relevant component itself. For a root holding
    // an empty object with a box collider below it, all three levels are made, while a sibling
    // branch without colliders is skipped above.
    echo->transform()->SetParent(node.Value()->transform(), false);
    CopyLocalPlacement(*child, *echo->transform());
    echo->SetName(child->gameObject()->name());
  }
  return node;
}

void EchoSystem::Build() {
  // Set even if nothing relevant is found, so the search is not repeated.
  built_ = true;
  EchoNode node = InstantiateEcho(*gameObject());
  if (node.IsNull()) return;
  GameObject* echo = node.Get();
  // Inactive while being assembled: the controller's OnEnable then runs at the final SetActive,
  // when the clock and placement are already set.
  echo->SetActive(false);
  // A sibling of the source, not a child, since a child would be carried along with the source's
  // present movement.
  echo->transform()->SetParent(transform()->parent(), false);
  CopyLocalPlacement(*transform(), *echo->transform());
  echo->SetName("Echo " + gameObject()->name());
  auto* echoController = echo->AddComponent<EchoController>();
  echoController->Initialize(clock);
  controller_ = echoController;
  echo->SetActive(true);
}

void EchoSystem::Subscribe() {
  // Dropping the old subscription first lets OnEnable and Start both call this without recording a
  // tick twice.
  tickSubscription_.Reset();
  if (clock && isActiveAndEnabled())
    tickSubscription_ = EventSubscription<std::int32_t>(clock->OnTick, [this](std::int32_t d) { OnTick(d); });
}

void EchoSystem::OnEnable() { Subscribe(); }
// Authored references are set after the component is added, so the first
// subscription may only be possible here.
void EchoSystem::Start() {
  if (!built_) Build();
  Subscribe();
}
void EchoSystem::OnDisable() { tickSubscription_.Reset(); }

void EchoSystem::OnDestroy() {
  tickSubscription_.Reset();
  // The echo is not below this object in the hierarchy, so it has to be destroyed explicitly.
  if (EchoController* c = controller_.Get()) Destroy(c->gameObject());
}

void EchoSystem::OnTick(std::int32_t /*deltaTick*/) {
  EchoController* c = controller_.Get();
  if (!c) return;
  // The delay is applied here, by dating the pose ahead. With a Delay of 6, a pose taken at tick
  // 100 is filed under 106 and falls due when the clock gets there.
  c->AddSnapshot(NetTime::tick + Delay, {transform()->rotation(), transform()->position()});
}

// ---- EchoController ----

void EchoController::Initialize(Clock* clock) {
  clock_ = clock;
  Subscribe();
}

void EchoController::Subscribe() {
  tickSubscription_.Reset();
  if (clock_ && isActiveAndEnabled())
    tickSubscription_ = EventSubscription<std::int32_t>(clock_->OnTick, [this](std::int32_t d) { OnTick(d); });
}

void EchoController::OnEnable() { Subscribe(); }
void EchoController::OnDisable() { tickSubscription_.Reset(); }

void EchoController::OnTick(std::int32_t /*deltaTick*/) {
  // One clock event can cover several ticks, leaving gaps between snapshots. With poses filed
  // under 106 and 110, a replay at tick 108 falls between them and is blended from both.
  snapshots.LerpAndDropOlder(static_cast<float>(NetTime::tick), [&](const auto& a, const auto& b, float f) {
    transform()->SetRotation(Quaternion::Lerp(a.data.rotation, b.data.rotation, f));
    transform()->SetPosition(Vector3::Lerp(a.data.position, b.data.position, f));
  });
}

}  // namespace cv
