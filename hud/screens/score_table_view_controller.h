#pragma once
// The scoreboard's controller: the match screen drives the view directly,
// so presenting and dismissing have nothing to do.
#include "app/ui/view_controller_implementation.h"
#include "hud/screens/score_table_view.h"

namespace cv {

class ScoreTableViewController : public ViewControllerImplementation<ScoreTableView> {
 public:
  explicit ScoreTableViewController(const ScoreTableView* viewTemplate) : ViewControllerImplementation(viewTemplate) {}

 protected:
  void Present() override {}
  void Dismiss() override {}
};

}  // namespace cv
