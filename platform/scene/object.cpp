/*
 * Gives each scene object its life record and id, and handles requests to destroy or keep it. Refs
 * share the life record, so the back pointer set in the constructor is what makes them read as
 * alive. Destroy only queues a request, which Runtime::Frame carries out, while DestroyImmediate
 * acts before returning.
 */
#include "platform/scene/object.h"

#include <atomic>

#include "platform/core/console.h"
#include "platform/scene/internal.h"

namespace cv {
namespace detail {
constinit thread_local CloneRefs* tCloneRefs = nullptr;
}

namespace {
std::uint64_t NextInstanceId() {
  // Ids start at 1, and the atomic counter keeps them distinct across threads.
  static std::atomic<std::uint64_t> next{0};
  return ++next;
}
}  // namespace

Object::Object() : life_(std::make_shared<detail::ObjectLife>()), instanceId_(NextInstanceId()) {
  life_->object = this;
}

Object::Object(std::string name) : Object() { name_ = std::move(name); }

Object::Object(const Object& other) : Object() { name_ = other.name_; }

void Destroy(Object* object, float delaySeconds) {
  if (!object || !object->IsAlive()) return;
  auto* state = SceneInternals::TryState();
  if (!state) {
    Console::LogError("[Scene] Destroy needs a running runtime");
    return;
  }
  // The queue holds a Ref, so an entry whose object dies earlier is dropped. At time 2.0 a delay
  // of 1.5 is due at 3.5.
  state->pendingDestroy.push_back({Ref<Object>(object), state->time + (delaySeconds > 0.0f ? delaySeconds : 0.0f)});
}

void DestroyImmediate(Object* object) {
  if (!object || !object->IsAlive()) return;
  SceneInternals::DestroyNow(object);
}

void DontDestroyOnLoad(Object* object) {
  if (!object || !object->IsAlive()) return;
  GameObject* go = dynamic_cast<GameObject*>(object);
  if (!go) {
    if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
  }
  if (!go) return;
  auto& state = SceneInternals::State();
  GameObject* root = go->transform()->root()->gameObject();
  if (root->scene() == state.persistent) return;
  if (root->scene() == state.templates) {
    Console::LogWarning("[Scene] DontDestroyOnLoad ignored for a template");
    return;
  }
  SceneInternals::Detach(root);
  SceneInternals::AttachRoot(root, state.persistent);
  SceneInternals::SetSceneTree(root, state.persistent);
}

}  // namespace cv
