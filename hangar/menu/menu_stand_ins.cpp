#include "hangar/menu/menu_stand_ins.h"

namespace cv {

void QuestsWidgetView::OnEnable() {
  if (button) token_ = button->onClick.AddListener([this] { OnWidgetClicked.Raise(); });
}

void QuestsWidgetView::OnDisable() {
  if (button) button->onClick.RemoveListener(token_);
}

}  // namespace cv
