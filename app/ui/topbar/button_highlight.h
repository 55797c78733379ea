#pragma once
// A highlight the first-run guide shows over a button: a text with a moving
// arrow when the text is not empty, neither when it is.
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/text.h"

namespace cv {

class ButtonHighlight : public Component {
 public:
  Ref<Text> text;
  // The arrow's object; it bobs while shown (animated with the view).
  Ref<GameObject> arrow;

  void Setup(const std::string& message);
  // Shows or hides the whole highlight.
  void SetActive(bool active);
};

}  // namespace cv
