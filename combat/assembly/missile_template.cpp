/*
 * Registers under a name the function that builds a missile: a trigger sphere, its components and
 * systems, and a small tree of effect nodes. The function runs when the template is built and not
 * inside Register, so it carries what it needs with it. A separate call sets which layers missiles
 * pass through.
 */
#include "combat/assembly/missile_template.h"

#include "combat/jets/jet_components.h"
#include "combat/sync/missile_component_sync.h"
#include "combat/sync/missile_sync.h"
#include "combat/weapons/missile_animation_system.h"
#include "combat/weapons/missile_component.h"
#include "combat/weapons/missile_movement_system.h"
#include "platform/physics/collider_components.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/templates.h"

namespace cv {

// The three data pointers are captured as they are, so the records must outlive the registration.
// The list of explosion names is moved into the function, which then owns it.
void MissileTemplate::Register(const char* name, const FlareData* flareData, MissilePrefabData* prefabData,
                               std::vector<std::string> explosionPrefabs, const MissileData* missileData) {
  // Each arena registers it with its own records: replace the copy built for the last one.
  Templates::Replace(name, [flareData, prefabData, explosions = std::move(explosionPrefabs), missileData](GameObject& root) {
    root.SetLayer(PhysicsLayer::Missile);
    auto* sphere = root.AddComponent<SphereCollider>();
    sphere->SetIsTrigger(true);
    sphere->SetRadius(ColliderRadius);
    root.AddComponent<TeamComponent>();
    root.AddComponent<MissileComponent>();
    auto* movement = root.AddComponent<MissileMovementSystem>();
    movement->flareData = flareData;
    movement->SetEnabled(false);
    auto* effects = GameObject::Create("Effects", root.transform());
    auto* animation = root.AddComponent<MissileAnimationSystem>();
    animation->missilePrefabData = prefabData;
    // Copied rather than moved, so the function still has its list if it runs again.
    animation->explosionPrefabs = explosions;
    animation->effects = effects;
    // Trail hangs under Effects, so moving or hiding that one node takes the trail with it.
    animation->trail = GameObject::Create("Trail", effects->transform());
    animation->SetEnabled(false);
    auto* synced = root.AddComponent<SyncedMissileComponent>();
    // Without missileData the lookup stays unset. With it, the record is fetched by id at the time
    // of the call.
    if (missileData) synced->missileTypes = [missileData](const std::string& id) { return missileData->Get(id); };
    root.AddComponent<MissileSyncSystem>()->SetEnabled(false);
    root.AddComponent<MissileRemoteSystem>()->SetEnabled(false);
  });
}

void MissileTemplate::ConfigureLayers(Physics& physics) {
  physics.IgnoreLayerCollision(PhysicsLayer::Missile, PhysicsLayer::Bullet);
  // With a radius of 1, two unscaled missiles less than 2 units apart would otherwise trigger each
  // other.
  physics.IgnoreLayerCollision(PhysicsLayer::Missile, PhysicsLayer::Missile);
  // The server's lag-compensation echoes are for bullets only.
  physics.IgnoreLayerCollision(PhysicsLayer::Missile, PhysicsLayer::Echo);
}

}  // namespace cv
