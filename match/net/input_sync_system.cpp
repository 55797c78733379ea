/*
 * Forwards one jet's input from its InputComponent to the router. OnEnable subscribes to five
 * events, whose handlers send on the route names that Initialize builds. Snapshots go through
 * HandleFlush, which resends the recent ones along with the new, while actions are sent once.
 * Awake must have found the InputComponent before OnEnable, or nothing is subscribed.
 */
#include "match/net/input_sync_system.h"

#include "match/net/input_sync_args.h"
#include "match/net/match_routes.h"
#include "match/net/models.h"

namespace cv {

void InputSyncSystem::Initialize(std::int32_t id) {
  routeSync = routes::ObjectRoute(routes::InputSync, id);
  routeAutoDestruct = routes::ObjectRoute(routes::InputAutoDestruct, id);
  routeShootMissile = routes::ObjectRoute(routes::InputShootMissile, id);
  routeUseFlare = routes::ObjectRoute(routes::InputUseFlare, id);
  routeUseEnhancement = routes::ObjectRoute(routes::InputUseEnhancement, id);
}

void InputSyncSystem::Awake() { component_ = GetComponent<InputComponent>(); }

void InputSyncSystem::OnEnable() {
  InputComponent* input = component_.Get();
  if (!input) return;
  flush_ = {input->OnFlush, [this](const InputComponent::Snapshot& s) { HandleFlush(s); }};
  autoDestruct_ = {input->OnAutoDestructPushed, [this] {
                     // The router is looked up when the event fires, so it may be set after
                     // OnEnable; an action pushed while it is null is not sent.
                     if (router) router->SendEvent(routeAutoDestruct);
                   }};
  shootMissile_ = {input->OnShootMissilePushed, [this](std::int32_t slot, std::int32_t shot) {
                     if (router) router->SendEvent(routeShootMissile, InputShootMissileArgs{slot, shot});
                   }};
  useFlare_ = {input->OnUseFlarePushed, [this] {
                 if (router) router->SendEvent(routeUseFlare);
               }};
  useEnhancement_ = {input->OnUseEnhancementPushed, [this](const std::string& id) {
                       if (router) router->SendEvent(routeUseEnhancement, Models::String(id));
                     }};
}

void InputSyncSystem::OnDisable() {
  flush_.Reset();
  autoDestruct_.Reset();
  shootMissile_.Reset();
  useFlare_.Reset();
  useEnhancement_.Reset();
}

void InputSyncSystem::HandleFlush(const InputComponent::Snapshot& snapshot) {
  // Appending keeps the buffer oldest first, and a fifth entry pushes out the first. The receiver
  // skips ticks below its nextTick, so a newer entry in front would shut out the older ones.
  buffer.emplace_back(InputSyncArgs::From(snapshot));
  while (buffer.size() > BufferSize) buffer.pop_front();
  if (router) router->Send(routeSync, buffer);
}

}  // namespace cv
