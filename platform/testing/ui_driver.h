#pragma once
// Test helpers that drive a UI the way a player would: find a node by path
// ("Canvas/Panel/Button": a root object's name, then child names) and press,
// drag or type into it through the event system.
#include <string>
#include <string_view>

#include "platform/math/vector2.h"

namespace cv {

class GameObject;
class EventSystem;

class UiDriver {
 public:
  // Searches the roots of every loaded scene; null when absent.
  static GameObject* Find(std::string_view path);
  // The event system, made on a new object when there is none.
  static EventSystem& Events();
  // The centre of the node's rectangle in screen pixels.
  static Vector2 ScreenCenter(const GameObject* node);

  // A press and release at the node's centre. Returns whether the node (or a
  // child of it) was the front-most hit, i.e. whether it could receive it.
  static bool Click(std::string_view path);
  static bool Click(GameObject* node);
  // Press at the centre, move by `delta` in `steps` moves, release.
  static bool Drag(std::string_view path, const Vector2& delta, int steps = 5);
  static bool Drag(GameObject* node, const Vector2& delta, int steps = 5);
  // Clicks the field to focus it, then types; `submit` presses return.
  static bool Type(std::string_view path, std::string_view text, bool submit = false);
  static bool Type(GameObject* node, std::string_view text, bool submit = false);
  // Whether a press at the node's centre would reach it.
  static bool IsHittable(const GameObject* node);
};

}  // namespace cv
