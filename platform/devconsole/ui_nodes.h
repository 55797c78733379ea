#pragma once
// The console's own small node builders: it sits under app/, so it cannot
// use the screens' template helpers.
#include <string>

#include "platform/math/color.h"
#include "platform/math/vector2.h"

namespace cv {

class Button;
class InputField;
class RectTransform;
class Text;
class Toggle;
class Transform;

namespace devconsole {

inline const Color kPanelColour(0.05f, 0.07f, 0.1f, 0.92f);
inline const Color kRowColour(1.0f, 1.0f, 1.0f, 0.08f);
inline const Color kControlColour(0.25f, 0.3f, 0.38f, 1.0f);
inline const Color kTextColour(0.92f, 0.95f, 1.0f, 1.0f);

// A node at `position` from the top-left corner of its parent.
RectTransform* TopLeftNode(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
// A node filling its parent, inset by `inset` on every side.
RectTransform* FillNode(const std::string& name, Transform* parent, float inset = 0.0f);
Text* Label(const std::string& name, Transform* parent, const std::string& text, Vector2 position, Vector2 size,
            bool richText);
Button* ButtonNode(const std::string& name, Transform* parent, const std::string& label, Vector2 position,
                   Vector2 size, bool richText);
InputField* FieldNode(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
Toggle* ToggleNode(const std::string& name, Transform* parent, Vector2 position, Vector2 size);

}  // namespace devconsole
}  // namespace cv
