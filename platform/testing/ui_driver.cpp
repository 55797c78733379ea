/*
 * Simulates a player by turning a node into a screen point and sending pointer events there
 * through the event system. The path overloads resolve the node with Find and share the node
 * overloads, and Type builds on Click. Events are sent even when something covers the node; the
 * returned flag tells whether the node was in front.
 */
#include "platform/testing/ui_driver.h"

#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/internal.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace cv {

GameObject* UiDriver::Find(std::string_view path) {
  // "Canvas/Panel/Button" splits into "Canvas" and "Panel/Button"; a path without a slash is all
  // root name and leaves rest empty.
  std::string_view rootName = path.substr(0, path.find('/'));
  std::string_view rest = rootName.size() < path.size() ? path.substr(rootName.size() + 1) : std::string_view();
  std::vector<Scene*> scenes;
  for (int i = 0; i < SceneManager::sceneCount(); ++i) scenes.push_back(SceneManager::GetSceneAt(i));
  // Objects kept across loads (the development console) count too.
  scenes.push_back(SceneInternals::State().persistent);
  for (Scene* scene : scenes) {
    if (!scene) continue;
    for (GameObject* root : scene->GetRootGameObjects()) {
      if (root->name() != rootName) continue;
      if (rest.empty()) return root;
      // A miss below this root does not end the search, since another root may have the same name.
      if (Transform* t = root->transform()->Find(rest)) return t->gameObject();
    }
  }
  return nullptr;
}

EventSystem& UiDriver::Events() {
  if (EventSystem* es = EventSystem::current()) return *es;
  GameObject* go = GameObject::Create("EventSystem");
  return *go->AddComponent<EventSystem>();
}

Vector2 UiDriver::ScreenCenter(const GameObject* node) {
  // Brings the canvases up to date before the corners are read, so the point reflects recent
  // changes to the UI.
  Canvas::ForceUpdateCanvases();
  auto* rt = node ? node->GetComponent<RectTransform>() : nullptr;
  if (!rt) return Vector2::zero();
  auto c = rt->GetWorldCorners();
  // The midpoint of two opposite corners: (0,0) and (100,40) give (50,20).
  Vector3 center = (c[0] + c[2]) * 0.5f;
  Canvas* canvas = node->GetComponentInParent<Canvas>();
  return RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, center);
}

bool UiDriver::IsHittable(const GameObject* node) {
  if (!node) return false;
  auto hits = Events().RaycastAll(ScreenCenter(node));
  if (hits.empty()) return false;
  // Climbs from the front-most hit through its parents, so a label on a button counts as the
  // button, while a sibling lying over it does not.
  for (Transform* t = hits.front().gameObject->transform(); t; t = t->parent())
    if (t->gameObject() == node) return true;
  return false;
}

bool UiDriver::Click(std::string_view path) { return Click(Find(path)); }

bool UiDriver::Click(GameObject* node) {
  if (!node) return false;
  EventSystem& es = Events();
  // Asked before the press, because a click handler may hide, move or destroy the node.
  bool hit = IsHittable(node);
  Vector2 p = ScreenCenter(node);
  es.PointerDown(p);
  es.PointerUp(p);
  return hit;
}

bool UiDriver::Drag(std::string_view path, const Vector2& delta, int steps) { return Drag(Find(path), delta, steps); }

bool UiDriver::Drag(GameObject* node, const Vector2& delta, int steps) {
  if (!node) return false;
  EventSystem& es = Events();
  bool hit = IsHittable(node);
  Vector2 start = ScreenCenter(node);
  // At least one step keeps the division below valid. A delta of (100,0) in 5 steps moves to
  // offsets 20, 40, 60, 80 and 100, so the release happens where the last move ended.
  if (steps < 1) steps = 1;
  es.PointerDown(start);
  for (int i = 1; i <= steps; ++i) es.PointerMove(start + delta * (static_cast<float>(i) / static_cast<float>(steps)));
  es.PointerUp(start + delta);
  return hit;
}

bool UiDriver::Type(std::string_view path, std::string_view text, bool submit) { return Type(Find(path), text, submit); }

bool UiDriver::Type(GameObject* node, std::string_view text, bool submit) {
  // Text goes through the event system rather than to a given node, so nothing is typed when the
  // node was covered or null. The press has still been sent if the node was covered.
  if (!Click(node)) return false;
  EventSystem& es = Events();
  es.TypeText(text);
  if (submit) es.Submit();
  return true;
}

}  // namespace cv
