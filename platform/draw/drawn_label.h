#pragma once
// A label as the last drawn frame showed it, for tests that check what a
// screen shows from the drawing itself (texts that do not fit or overlap).
// Pixels of the frame, x from the left, y from the bottom.
#include <vector>

#include "platform/math/rect.h"

namespace cv {
class Text;
}

namespace cv::draw {

struct DrawnLabel {
  const Text* label = nullptr;  // alive until the scene changes
  Rect box;                     // the label's rectangle
  std::vector<Rect> ink;        // each glyph and inline icon, clipped as drawn
  bool fits = true;             // the whole text inside the box (TextEngine::Layout)
  int order = 0;                // in the frame's drawing order, shared with the panels
};

// A picture drawn (nearly) opaque: what it covers of what was drawn before
// does not show.
struct DrawnPanel {
  Rect box;  // clipped as drawn
  int order = 0;
};

}  // namespace cv::draw
