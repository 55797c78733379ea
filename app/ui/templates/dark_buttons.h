#pragma once
// The small buttons of the dark screens (back, close, a step, a plain
// choice): the hub's dark panel under a light mark, in place of the plain
// light button and a typed "<" or "X".
#include <string>

#include "platform/math/vector2.h"
#include "platform/render/sprite.h"
#include "platform/ui/selectable.h"

namespace cv {

class Transform;

struct DarkButtons {
  // The hub's dark panel, sliced: the one behind these buttons and under the
  // dark screens' cards and popups.
  static const SpritePtr& Panel();
  // The dark panel under the button's own label, made light.
  static void Dress(Button& button);
  // The button's own label in the light ink of the dark screens (for a
  // coloured button, whose default dark label cannot be read).
  static void LightenLabel(Button& button);
  // The button in `colour` with its label light.
  static void Tint(Button& button, Color colour);
  // The green of the screens' buys, claims and joins, its label light.
  static void DressGreen(Button& button);
  // A light arrow pointing back (or on, for `back` false) in place of the label.
  static Button* AddArrow(const std::string& name, Transform* parent, Vector2 position, Vector2 size, bool back = true);
  static void DressArrow(Button& button, bool back);
  // A light cross in place of the label.
  static Button* AddClose(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
};

}  // namespace cv
