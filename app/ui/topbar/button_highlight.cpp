/*
 * Writes the message and shows text and arrow together, or hides both when it is empty; either may
 * be absent.
 */
#include "app/ui/topbar/button_highlight.h"

#include "platform/scene/game_object.h"

namespace cv {

void ButtonHighlight::Setup(const std::string& message) {
  bool show = !message.empty();
  if (text) {
    text->SetText(message);
    text->gameObject()->SetActive(show);
  }
  if (arrow) arrow->SetActive(show);
}

void ButtonHighlight::SetActive(bool active) { gameObject()->SetActive(active); }

}  // namespace cv
